/*
 * Checks two small encoders: ZeroFill() puts zeros in front of a text up to a given width, and
 * SizeEncode() turns a number into two bytes, high byte first. Both work on values alone and keep
 * no state.
 */
#include "common/lengthcodec.h"

#include <QTest>

class TestLengthCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zeroFill_data();
    void zeroFill();
    void sizeEncode_data();
    void sizeEncode();
};

void TestLengthCodec::zeroFill_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("short") << QByteArray("7") << 2 << QByteArray("07");
    // The width is a minimum, so a longer text passes through whole.
    QTest::newRow("longer is not cut") << QByteArray("123") << 2 << QByteArray("123");
    QTest::newRow("exact") << QByteArray("12") << 2 << QByteArray("12");
    QTest::newRow("empty") << QByteArray() << 4 << QByteArray("0000");
    QTest::newRow("hex") << QByteArray("12c") << 4 << QByteArray("012c");
}

void TestLengthCodec::zeroFill()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    QCOMPARE(ZeroFill(text, width), expected);
}

void TestLengthCodec::sizeEncode_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0") << 0 << QByteArray("\x00\x00", 2);
    // 300 is 1 * 256 + 44, which gives 01 2C. The rows state the length 2 because a zero byte
    // would otherwise end the literal.
    QTest::newRow("300") << 300 << QByteArray("\x01\x2C", 2);
    QTest::newRow("255") << 255 << QByteArray("\x00\xFF", 2);
    // Negative numbers go out in two's complement, so -1 shares its bytes with 65535.
    QTest::newRow("-1") << -1 << QByteArray("\xFF\xFF", 2);
    QTest::newRow("5") << 5 << QByteArray("\x00\x05", 2);
    QTest::newRow("largest") << 32767 << QByteArray("\x7F\xFF", 2);
    QTest::newRow("smallest") << -32768 << QByteArray("\x80\x00", 2);
    // A number outside -32768 to 32767 gives an empty array instead of wrapped bytes.
    QTest::newRow("past 16 bits") << 32768 << QByteArray();
    QTest::newRow("below 16 bits") << -32769 << QByteArray();
}

void TestLengthCodec::sizeEncode()
{
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(SizeEncode(value), expected);
}

QTEST_MAIN(TestLengthCodec)
#include "tst_lengthcodec.moc"
