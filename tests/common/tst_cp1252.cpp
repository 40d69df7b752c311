/*
 * Checks the conversion between Windows-1252 bytes and QString, with FromAnsi() reading and
 * ToAnsi() writing. Text that has a single-byte form is tested in both directions; text without
 * one is tested only on the way out, because the question mark put in its place cannot be turned
 * back.
 */
#include "common/cp1252.h"

#include <QTest>

class TestCp1252 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromAnsi_data();
    void fromAnsi();
    void noSingleByteForm_data();
    void noSingleByteForm();
    void everyByteComesBack();
};

void TestCp1252::fromAnsi_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Studio A") << QStringLiteral("Studio A");
    QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("quotes") << QByteArray("\x93hi\x94") << QStringLiteral("\u201Chi\u201D");
    QTest::newRow("dash and trademark") << QByteArray("\x96\x99") << QStringLiteral("\u2013\u2122");
    // Windows-1252 leaves these five codes without a character; passing them through by number
    // lets them survive the way back.
    QTest::newRow("undefined codes keep their number")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("latin-1 range")
        << QByteArray("caf\xE9 \xA0\xFF") << QStringLiteral("caf\u00E9 \u00A0\u00FF");
    QTest::newRow("separators") << QByteArray("a\x02"
                                              "b\x03")
                                << QStringLiteral("a\u0002b\u0003");
}

void TestCp1252::fromAnsi()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromAnsi(bytes), text);
    QCOMPARE(ToAnsi(text), bytes);
}

void TestCp1252::noSingleByteForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cjk") << QStringLiteral("a\u4E2Db") << QByteArray("a?b");
    // Byte 80 reads as the euro sign, so U+0080 has no byte left to stand for it.
    QTest::newRow("control code that 1252 gives a character")
        << QString(QChar(0x0080)) << QByteArray("?");
    // One character outside the basic plane is two QChars in a QString, yet it must give one
    // question mark, not two.
    QTest::newRow("outside the basic plane")
        << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y");
}

void TestCp1252::noSingleByteForm()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToAnsi(text), bytes);
}

void TestCp1252::everyByteComesBack()
{
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all.append(char(code));
    // The size check shows that the zero byte at the start does not end the text.
    QCOMPARE(FromAnsi(all).size(), 256);
    QCOMPARE(ToAnsi(FromAnsi(all)), all);
}

QTEST_MAIN(TestCp1252)
#include "tst_cp1252.moc"
