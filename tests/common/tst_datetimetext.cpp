/*
 * Checks the text form of a date and time: month first, no leading zero on month, day or hour, and
 * a 12-hour clock with AM or PM. format() runs each row both ways through FormatDateTime() and
 * ParseDateTime(); parse() adds input that is accepted or refused on reading only.
 */
#include "common/datetimetext.h"

#include <QTest>

class TestDateTimeText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void parse_data();
    void parse();
};

void TestDateTimeText::format_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("morning") << QDateTime(QDate(2026, 12, 14), QTime(8, 32, 5))
                             << QByteArray("12/14/2026 8:32:05 AM");
    // Hour 15 becomes 15 - 12 = 3, while minute 4 and second 9 keep two digits.
    QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 2), QTime(15, 4, 9))
                               << QByteArray("3/2/2026 3:04:09 PM");
    // Hour 0 is written as 12 AM and hour 12 as 12 PM, so neither follows from a plain
    // subtraction.
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))
                              << QByteArray("1/1/2026 12:00:00 AM");
    QTest::newRow("noon") << QDateTime(QDate(2026, 7, 31), QTime(12, 0, 1))
                          << QByteArray("7/31/2026 12:00:01 PM");
}

void TestDateTimeText::format()
{
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatDateTime(when), text);
    QCOMPARE(ParseDateTime(text), when);
}

void TestDateTimeText::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("when");
    QTest::newRow("date only") << QByteArray("12/14/2026")
                               << QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0));
    QTest::newRow("blanks around") << QByteArray(" 12/14/2026 8:32:05 PM ")
                                   << QDateTime(QDate(2026, 12, 14), QTime(20, 32, 5));
    // Text that holds no date gives a default QDateTime, which is invalid.
    QTest::newRow("empty") << QByteArray() << QDateTime();
    QTest::newRow("rubbish") << QByteArray("not a time") << QDateTime();
}

void TestDateTimeText::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, when);
    QCOMPARE(ParseDateTime(text), when);
}

QTEST_MAIN(TestDateTimeText)
#include "tst_datetimetext.moc"
