/*
 * Checks the arithmetic behind the console's clocks and line times: text is read into seconds
 * since midnight, written back as twelve-hour text, and two times of day are turned into the time
 * between them. The tests are mostly table-driven: Qt Test runs a slot once for each row its _data
 * partner adds. Expected times are built as plain seconds, so the functions under test are not
 * used to work out their own results. The last test joins the pieces, taking both the start text
 * and the later time from one clock.
 */
#include "common/datetimetext.h"
#include "console/clocks/clocksource.h"
#include "console/clocks/linetimes.h"
#include "console/clocks/timeofday.h"

#include <QTest>

namespace {

// Does no range check, so a caller may add to the result and pass the end of the day: at(23, 59,
// 50) + 15 is 86405.
int at(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

} // namespace

class TestTimeOfDay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parserReadsTimesOfDay_data();
    void parserReadsTimesOfDay();
    void parserTakesBytesToo();
    void clockTextIsTwelveHourWithoutAmPm_data();
    void clockTextIsTwelveHourWithoutAmPm();
    void timePlacedOnAirHasAmPm_data();
    void timePlacedOnAirHasAmPm();
    void durationsOfHoldAndAir_data();
    void durationsOfHoldAndAir();
    void unreadableStartGivesNoDuration();
    void runningTimes_data();
    void runningTimes();
    void settableClockIsTheOneSource();
};

void TestTimeOfDay::parserReadsTimesOfDay_data()
{
    QTest::addColumn<QString>("text");
    // Accepted times run from 0 to 86399, so -1 cannot be mistaken for one; midnight in particular
    // is a valid 0.
    QTest::addColumn<int>("seconds"); // -1: refused

    QTest::newRow("hh:mm:ss") << "10:15:30" << at(10, 15, 30);
    QTest::newRow("h:mm") << "9:05" << at(9, 5, 0);
    QTest::newRow("midnight") << "0:00" << 0;
    QTest::newRow("last second") << "23:59:59" << at(23, 59, 59);
    QTest::newRow("blanks around") << "  08:30:00   " << at(8, 30, 0);
    QTest::newRow("PM") << "09:20:08 PM" << at(21, 20, 8);
    QTest::newRow("pm without blank") << "9:20:08pm" << at(21, 20, 8);
    // Hour 12 counts as 0 before AM is applied: the result is 300 seconds, not 43500.
    QTest::newRow("12 AM is midnight") << "12:05:00 AM" << at(0, 5, 0);
    QTest::newRow("12 PM is noon") << "12:00 PM" << at(12, 0, 0);
    QTest::newRow("AM") << "10:17:45 AM" << at(10, 17, 45);
    QTest::newRow("date ignored") << "12/14/2026 8:32:05 AM" << at(8, 32, 5);
    QTest::newRow("ISO date ignored") << "2026-12-14 20:32:05" << at(20, 32, 5);

    // From here on the rows must be refused outright, not read in part or rounded to a near time.
    QTest::newRow("minutes one digit") << "12:3" << -1;
    QTest::newRow("no minutes") << "12:" << -1;
    QTest::newRow("trailing colon") << "12:30:" << -1;
    QTest::newRow("seconds one digit") << "12:30:5" << -1;
    QTest::newRow("hour alone") << "1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blanks") << "     " << -1;
    QTest::newRow("hour 24") << "24:00:00" << -1;
    QTest::newRow("minute 60") << "12:60" << -1;
    QTest::newRow("second 60") << "12:30:60" << -1;
    // Hour 13 is fine on the 24-hour clock but not together with AM or PM.
    QTest::newRow("13 PM") << "13:00 PM" << -1;
    QTest::newRow("three hour digits") << "123:00" << -1;
    QTest::newRow("hourly form") << "xx:15:00" << -1;
    QTest::newRow("four parts") << "12:30:00:00" << -1;
    // A date is skipped only in front of a time; alone it does not stand for midnight.
    QTest::newRow("date alone") << "12/14/2026" << -1;
    QTest::newRow("letters") << "ab:cd" << -1;
    QTest::newRow("other half") << "12:30 XM" << -1;
    QTest::newRow("blank inside") << "1 2:30" << -1;
    // Blanks at the ends are dropped but a tab is not, so trimming with QString::trimmed() would
    // break this row.
    QTest::newRow("tab") << "12:30\t" << -1;
    QTest::newRow("words after") << "12:30 PM today" << -1;
}

void TestTimeOfDay::parserReadsTimesOfDay()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const std::optional<int> parsed = parseTimeOfDay(text);
    QCOMPARE(parsed.value_or(-1), seconds);
}

void TestTimeOfDay::parserTakesBytesToo()
{
    // Both byte texts are padded with blanks to eleven characters; the padding must neither spoil
    // a good time nor complete a bad one.
    QCOMPARE(parseTimeOfDay(QByteArray("10:20:00   ")).value_or(-1), at(10, 20, 0));
    QVERIFY(!parseTimeOfDay(QByteArray("12:3       ")));
}

void TestTimeOfDay::clockTextIsTwelveHourWithoutAmPm_data()
{
    QTest::addColumn<qint64>("timeOfDay");
    QTest::addColumn<QString>("text");
    QTest::newRow("afternoon") << qint64(at(13, 5, 9)) << "01:05:09";
    QTest::newRow("morning") << qint64(at(9, 0, 0)) << "09:00:00";
    QTest::newRow("after midnight") << qint64(at(0, 0, 5)) << "12:00:05";
    QTest::newRow("noon") << qint64(at(12, 0, 0)) << "12:00:00";
    // 86390 + 15 = 86405, and less the day's 86400 that leaves 5 seconds, shown with hour 0 as 12.
    QTest::newRow("offset over midnight") << qint64(at(23, 59, 50) + 15) << "12:00:05";
}

void TestTimeOfDay::clockTextIsTwelveHourWithoutAmPm()
{
    QFETCH(qint64, timeOfDay);
    QFETCH(QString, text);
    QCOMPARE(formatClockText(timeOfDay), text);
}

void TestTimeOfDay::timePlacedOnAirHasAmPm_data()
{
    QTest::addColumn<int>("timeOfDay");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("morning") << at(10, 17, 45) << QByteArray("10:17:45 AM");
    QTest::newRow("afternoon") << at(13, 5, 9) << QByteArray("01:05:09 PM");
    QTest::newRow("midnight") << 0 << QByteArray("12:00:00 AM");
    QTest::newRow("noon") << at(12, 0, 0) << QByteArray("12:00:00 PM");
}

void TestTimeOfDay::timePlacedOnAirHasAmPm()
{
    QFETCH(int, timeOfDay);
    QFETCH(QByteArray, text);
    QCOMPARE(timePlacedOnAirText(timeOfDay), text);
}

void TestTimeOfDay::durationsOfHoldAndAir_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("now");
    QTest::addColumn<QByteArray>("duration");

    const QDate day(2026, 1, 5);
    QTest::newRow("ready 10:15:30, on air 10:17:45")
        << FormatDateTime(QDateTime(day, QTime(10, 15, 30))) << at(10, 17, 45)
        << QByteArray("00:02:15");
    // The current time has no date, so a start later than it counts as the day before: 60 - 86340
    // + 86400 = 120 seconds.
    QTest::newRow("across midnight") << FormatDateTime(QDateTime(day, QTime(23, 59, 0)))
                                     << at(0, 1, 0) << QByteArray("00:02:00");
    // The start here has the form timePlacedOnAirText() writes, so that text must stay readable by
    // the parser.
    QTest::newRow("from the time placed on air")
        << QByteArray("10:17:45 AM") << at(10, 20, 0) << QByteArray("00:02:15");
    QTest::newRow("no time passed")
        << QByteArray("10:17:45 AM") << at(10, 17, 45) << QByteArray("00:00:00");
    QTest::newRow("hours") << QByteArray("1:00:00 PM") << at(15, 30, 0) << QByteArray("02:30:00");
}

void TestTimeOfDay::durationsOfHoldAndAir()
{
    QFETCH(QByteArray, start);
    QFETCH(int, now);
    QFETCH(QByteArray, duration);
    QCOMPARE(durationText(start, now).value_or("refused"), duration);
}

void TestTimeOfDay::unreadableStartGivesNoDuration()
{
    // An unreadable start gives an empty optional, which keeps it apart from a true duration of
    // 00:00:00.
    QVERIFY(!durationText(QByteArray(), at(10, 0, 0)));
    QVERIFY(!durationText(QByteArray("12:3"), at(10, 0, 0)));
}

void TestTimeOfDay::runningTimes_data()
{
    QTest::addColumn<QByteArray>("lineStart");
    QTest::addColumn<int>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("two minutes") << QByteArray("10:00:00") << at(10, 2, 15) << "0:02:15";
    // 28800 to 68523 is 39723 seconds, or 11:02:03; below ten hours the hour has one digit, unlike
    // in durationText().
    QTest::newRow("hours without leading zero")
        << QByteArray("08:00:00") << at(19, 2, 3) << "11:02:03";
    QTest::newRow("across midnight") << QByteArray("23:59:00") << at(0, 1, 0) << "0:02:00";
    QTest::newRow("server's date and time")
        << QByteArray("1/5/2026 9:58:00 AM") << at(10, 0, 0) << "0:02:00";
    QTest::newRow("blank start") << QByteArray("   ") << at(10, 0, 0) << "";
    QTest::newRow("unreadable start") << QByteArray("12:3") << at(10, 0, 0) << "";
}

void TestTimeOfDay::runningTimes()
{
    QFETCH(QByteArray, lineStart);
    QFETCH(int, now);
    QFETCH(QString, text);
    // The current time comes first here, while durationText() takes the start first; a bad start
    // gives empty text instead of an empty optional.
    QCOMPARE(runningTimeText(now, lineStart), text);
}

void TestTimeOfDay::settableClockIsTheOneSource()
{
    SettableClock clock(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 0)));
    // Reading through the base class shows that an advance made on the settable clock reaches code
    // that knows only the interface.
    const ClockSource &source = clock;
    // Must be taken before the advance, or the duration below would be zero.
    const QByteArray holdStart = FormatDateTime(source.now());
    clock.advance(120);
    QCOMPARE(source.now(), QDateTime(QDate(2026, 1, 6), QTime(0, 1, 0)));
    QCOMPARE(source.timeOfDay(), at(0, 1, 0));
    QCOMPARE(durationText(holdStart, source.timeOfDay()).value_or(""), QByteArray("00:02:00"));

    SystemClock system;
    QVERIFY(system.now().isValid());
}

QTEST_GUILESS_MAIN(TestTimeOfDay)
#include "tst_timeofday.moc"
