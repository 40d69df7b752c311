/*
 * Table-driven tests pin down how the start of a text is read as a number, how a double is rounded
 * into 16 or 32 bits, and which device a COM port number leads to. Each _data slot fills a table,
 * and Qt Test runs the slot of the same name once per row, fetching the columns by name. The
 * 16-bit table also takes values from leadingNumber, so text too large for a double is followed
 * into the conversion. The device test works through the process environment.
 */
#include "platform/numbers.h"
#include "platform/serialnaming.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leadingNumberReadsTheNumberAtTheStart_data();
    void leadingNumberReadsTheNumberAtTheStart();
    void toInt16RoundsHalvesToEven_data();
    void toInt16RoundsHalvesToEven();
    void toInt32Overflows();
    void serialDeviceName_data();
    void serialDeviceName();
};

void TestNumbers::leadingNumberReadsTheNumberAtTheStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("digits then word") << "  12ab" << 12.0;
    // Blanks are skipped even between digits, so the 1 and the 2 join into 12 instead of ending
    // the number at 1.
    QTest::newRow("blank between digits") << "1 2" << 12.0;
    QTest::newRow("tab and line feed skipped") << "\t3\n4" << 34.0;
    QTest::newRow("negative decimal") << "-3.5x" << -3.5;
    QTest::newRow("sign then blank") << "- 7" << -7.0;
    QTest::newRow("plus") << "+8" << 8.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // The blank before the exponent letter is skipped too: 25 times ten to the power -1 is 2.5.
    QTest::newRow("signed exponent with blank") << "25 E-1" << 2.5;
    QTest::newRow("D exponent") << "2d2" << 200.0;
    // An exponent counts only when digits follow it. Here and in the next row the letter, and the
    // sign after it, are dropped and 7 remains.
    QTest::newRow("exponent letter without digits") << "7e" << 7.0;
    QTest::newRow("exponent sign without digits") << "7e+x" << 7.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("word") << "abc" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("double sign") << "--3" << 0.0;
    QTest::newRow("comma is not a point") << "2,5" << 2.0;
    QTest::newRow("port answer") << "2002" << 2002.0;
    QTest::newRow("underflow") << "1e-999" << 0.0;
    // Text beyond the range of a double becomes a signed infinity, not an error; the 16-bit table
    // below relies on this to test huge exponents.
    QTest::newRow("overflow") << "1e999" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << "-1e999" << -std::numeric_limits<double>::infinity();
}

void TestNumbers::leadingNumberReadsTheNumberAtTheStart()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(leadingNumber(text), expected);
}

void TestNumbers::toInt16RoundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    // Where this is false, the expected number is only a filler and is not compared.
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5") << 2.5 << true << 2;
    QTest::newRow("3.5") << 3.5 << true << 4;
    QTest::newRow("-2.5") << -2.5 << true << -2;
    QTest::newRow("-3.5") << -3.5 << true << -4;
    QTest::newRow("2.6") << 2.6 << true << 3;
    QTest::newRow("-2.4") << -2.4 << true << -2;
    QTest::newRow("0.5") << 0.5 << true << 0;
    QTest::newRow("max") << 32767.0 << true << 32767;
    // 32767.5 lies halfway between 32767 and 32768. The even one is 32768, which no longer fits,
    // so the range has to be judged after rounding.
    QTest::newRow("max plus a half rounds up and overflows") << 32767.5 << false << 0;
    QTest::newRow("min") << -32768.0 << true << -32768;
    // The same tie at the lower end goes to the even -32768, which still fits.
    QTest::newRow("min minus a half rounds to even") << -32768.5 << true << -32768;
    QTest::newRow("above range") << 40000.0 << false << 0;
    QTest::newRow("below range") << -32769.0 << false << 0;
    QTest::newRow("not a number") << std::nan("") << false << 0;
    QTest::newRow("huge exponent") << leadingNumber("1e999") << false << 0;
    QTest::newRow("huge negative exponent") << leadingNumber("-1e999") << false << 0;
}

void TestNumbers::toInt16RoundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(int, expected);
    const std::optional<qint16> result = toInt16(value);
    QCOMPARE(result.has_value(), fits);
    // An empty optional must not be dereferenced, so the number is read only in rows that have
    // one.
    if (fits)
        QCOMPARE(int(*result), expected);
}

void TestNumbers::toInt32Overflows()
{
    QCOMPARE(toInt32(65536.5), std::optional<qint32>(65536));
    QCOMPARE(toInt32(2147483647.0), std::optional<qint32>(2147483647));
    // A double holds this value exactly, and the tie goes to the even 2147483648, one above the
    // largest qint32.
    QVERIFY(!toInt32(2147483647.5));
    QVERIFY(!toInt32(-2147483649.0));
}

void TestNumbers::serialDeviceName_data()
{
    QTest::addColumn<int>("port");
    // A null array stands for an unset variable, an empty but non-null one for a variable set to
    // nothing.
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("expected");
    // Without a variable, port n leads to ttyS with n - 1, so COM1 is ttyS0.
    QTest::newRow("COM1 unset") << 1 << QByteArray() << "/dev/ttyS0";
    QTest::newRow("COM4 unset") << 4 << QByteArray() << "/dev/ttyS3";
    QTest::newRow("COM3 set") << 3 << QByteArray("/dev/pts/5") << "/dev/pts/5";
    QTest::newRow("COM98 set") << 98 << QByteArray("/dev/pts/7") << "/dev/pts/7";
    QTest::newRow("COM2 set empty") << 2 << QByteArray("") << "/dev/ttyS1";
    QTest::newRow("COM0 unset names nothing") << 0 << QByteArray() << "";
}

void TestNumbers::serialDeviceName()
{
    QFETCH(int, port);
    QFETCH(QByteArray, environment);
    QFETCH(QString, expected);
    const QByteArray variable = "COM" + QByteArray::number(port);
    // isNull, not isEmpty, keeps the unset rows apart from the COM2 row, whose variable is set but
    // empty.
    if (environment.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), environment);
    // The leading :: is needed because this slot has the same name and would hide the free
    // function.
    QCOMPARE(::serialDeviceName(port), expected);
    qunsetenv(variable.constData());
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
