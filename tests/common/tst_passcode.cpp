/*
 * Checks PassEncode() and PassDecode(), which shift each byte of a text by a key and put the key
 * in front as the first byte. The key is a second from 0 to 59 plus PassKeyAddend, so the same
 * text scrambles differently from one second to the next. A failure returns an empty array and
 * writes a line under the current trace module. Each test therefore runs with debug mode on and
 * its own log file, which log() reads back.
 */
#include "common/passcode.h"
#include "common/trace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Scrambling is checked by its bytes; failures must also show in the debug log when the
// program runs in debug mode.
class TestPasscode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void keyStaysInItsLimits();
    void currentSecondIsTheKey();
    void emptyText();
    void differentSeconds();
    void codePastByteFails();
    void decodeVariants_data();
    void decodeVariants();
    void codeBelowKeyFails();

private:
    QByteArray log() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test and each data row, so a run starts with an empty log. Module
// name and debug mode are set before the log is opened.
void TestPasscode::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SetTraceModule(QStringLiteral("Module1"));
    SetDebugMode(true);
    QVERIFY(OpenDebugLog(m_dir->filePath(QStringLiteral("LHDebug.txt"))));
}

// Closes the log before the next init() replaces m_dir, whose destructor deletes the directory and
// the file in it.
void TestPasscode::cleanup()
{
    CloseDebugLog();
    SetDebugMode(false);
    DestroyDebugWindow();
}

// Called while the log is still open, so a traced line has to be in the file by then. A file that
// cannot be opened gives an empty array, the same as a log without entries.
QByteArray TestPasscode::log() const
{
    QFile file(m_dir->filePath(QStringLiteral("LHDebug.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestPasscode::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("second");
    QTest::newRow("name at 0") << QByteArray("admin") << 0;
    QTest::newRow("password at 59") << QByteArray("Pa ss~word!") << 59;
    // The key is 30 + 33 = 63, so byte C0 (192) becomes 255, the highest code that still fits.
    QTest::newRow("high ANSI at 30") << QByteArray("\xA9 caf\xC0") << 30;
}

void TestPasscode::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, second);
    const QByteArray scrambled = PassEncode(plain, second);
    QCOMPARE(scrambled.size(), plain.size() + 1);
    QCOMPARE(int(uchar(scrambled.at(0))), second + PassKeyAddend);
    for (qsizetype i = 0; i < plain.size(); ++i)
        QCOMPARE(int(uchar(scrambled.at(i + 1))), uchar(plain.at(i)) + second + PassKeyAddend);
    QCOMPARE(PassDecode(scrambled), plain);
    QCOMPARE(PassDecode(scrambled, DecodeVariant::Console), plain);
    QVERIFY(log().isEmpty());
}

void TestPasscode::keyStaysInItsLimits()
{
    // Every second gives a key above 32, and every printable ASCII character still scrambles.
    QByteArray printable;
    for (char c = ' '; c <= '~'; ++c)
        printable.append(c);
    for (int second = 0; second < 60; ++second) {
        const QByteArray scrambled = PassEncode(printable, second);
        QCOMPARE(scrambled.size(), printable.size() + 1);
        for (const char byte : scrambled)
            QVERIFY(uchar(byte) > 32);
        QCOMPARE(PassDecode(scrambled), printable);
    }
}

void TestPasscode::currentSecondIsTheKey()
{
    const QByteArray scrambled = PassEncode("x");
    QCOMPARE(scrambled.size(), 2);
    const int key = uchar(scrambled.at(0));
    // The test cannot know which second was used, so it checks the range 33 to 92 and lets
    // decoding prove the rest.
    QVERIFY(key >= PassKeyAddend && key <= 59 + PassKeyAddend);
    QCOMPARE(PassDecode(scrambled), QByteArray("x"));
}

void TestPasscode::emptyText()
{
    const QByteArray scrambled = PassEncode(QByteArray(), 7);
    QCOMPARE(scrambled, QByteArray(1, char(7 + PassKeyAddend)));
    QCOMPARE(PassDecode(scrambled), QByteArray());
    QCOMPARE(PassDecode(scrambled, DecodeVariant::Console), QByteArray());
}

void TestPasscode::differentSeconds()
{
    const QByteArray first = PassEncode("secret", 10);
    const QByteArray second = PassEncode("secret", 11);
    // The keys are 43 and 44, so the first letter s (115) becomes 158 in one and 159 in the other.
    QVERIFY(first.at(0) != second.at(0));
    QVERIFY(first.mid(1) != second.mid(1));
    QCOMPARE(PassDecode(first), QByteArray("secret"));
    QCOMPARE(PassDecode(second), QByteArray("secret"));
}

void TestPasscode::codePastByteFails()
{
    // At second 59 the key is 92: a byte of 200 would need code 292.
    QCOMPARE(PassEncode("ok\xC8", 59), QByteArray());
    QVERIFY(log().contains("  Module1_PassEncode Error - "));

    SetTraceModule(QStringLiteral("TextWrit"));
    // Even the smallest key is too much for byte 255: 255 + 33 = 288.
    QCOMPARE(PassEncode("\xFF", 0), QByteArray());
    QVERIFY(log().contains("  TextWrit_PassEncode Error - "));
}

void TestPasscode::decodeVariants_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("traced");
    const int server = int(DecodeVariant::Server);
    const int console = int(DecodeVariant::Console);
    QTest::newRow("server empty") << QByteArray() << server << QByteArray() << false;
    QTest::newRow("server spaces") << QByteArray("   ") << server << QByteArray() << false;
    // Both variants return an empty array for empty input, so the traced column is what tells them
    // apart: the console form reports an error and the server form does not.
    QTest::newRow("console empty") << QByteArray() << console << QByteArray() << true;
    // The console form takes the first space as key 32, and each of the other two becomes 32 - 32
    // = 0. The server form treats the same input as empty.
    QTest::newRow("console spaces") << QByteArray("   ") << console << QByteArray(2, '\0') << false;
}

void TestPasscode::decodeVariants()
{
    QFETCH(QByteArray, input);
    QFETCH(int, variant);
    QFETCH(QByteArray, expected);
    QFETCH(bool, traced);
    const QString module = variant == int(DecodeVariant::Server) ? QStringLiteral("Module1")
                                                                 : QStringLiteral("TextWrit");
    SetTraceModule(module);
    QCOMPARE(PassDecode(input, DecodeVariant(variant)), expected);
    QCOMPARE(log().contains(module.toLatin1() + "_PassDecode Error - "), traced);
}

void TestPasscode::codeBelowKeyFails()
{
    // Key 'd' (100); 'A' (65) lies below it.
    QCOMPARE(PassDecode("dxA"), QByteArray());
    QVERIFY(log().contains("  Module1_PassDecode Error - "));
    // A code equal to the key is still valid and gives a zero byte.
    QCOMPARE(PassDecode("dd"), QByteArray(1, '\0'));
}

QTEST_MAIN(TestPasscode)
#include "tst_passcode.moc"
