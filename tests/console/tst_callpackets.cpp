// The line command packets byte for byte: every form of command over TCP, the next-call
// request and the phone system's call actions.
#include "common/commandpacket.h"
#include "console/link/requestpackets.h"
#include "platform/errors.h"

#include <QTest>

// Checks packets against literal hex, with no console, server or connection involved. Line
// commands start as a letter and a two-digit number, pass through wireOf with a context from
// tenRows(), and are compared by lineCommands(); the other builders are turned into bytes inside
// their data functions, so their tests only compare two arrays. The rows read in this order: 04
// 04, kind, LineNo, group, AltInfo, Console, Bank, two Size bytes, Buffer with its FF pad, 05 05.
// Each test builds its own values, so the tests can run in any order or alone.
Q_DECLARE_METATYPE(LineCommandContext)

namespace {

// fromHex skips characters that are not hex digits, which lets the rows group bytes with spaces.
// It also skips a mistyped letter without an error, so a typo shows up only as a failed
// comparison.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Studio group 2, console 0, ten rows: row 3 on the main hybrid, 4 on the conference hybrid,
// 5 on phone 1, 6 on phone 2, 7 in use elsewhere, the rest free.
LineCommandContext tenRows()
{
    LineCommandContext c;
    c.group = 2;
    c.console = 0;
    c.podType = 1;
    c.numLines = 10;
    // Rows count from 0, one letter each, so "F03" meets the N at index 3. The string must stay as
    // long as numLines, and changing a letter changes the AltInfo expected by the rows that look a
    // status up.
    c.lineStatusChar = "FFFNCPOEFF";
    return c;
}

// A command that yields no packet comes back as an empty array, so a row expecting bytes fails
// instead of reading an empty optional.
QByteArray wireOf(const QByteArray &cmd, int hybrid, const LineCommandContext &context)
{
    const std::optional<CommandPacket> packet = LineCommandPacket(cmd, hybrid, context);
    return packet ? LineCommandWire(*packet) : QByteArray();
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data" and runs it once per row, so
// renaming one of a pair means renaming both.
class TestCallPackets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineCommands_data();
    void lineCommands();
    void nothingToSend_data();
    void nothingToSend();
    void numbersOutsideOneByteThrow();
    void phoneFunction_data();
    void phoneFunction();
    void nextCallPost_data();
    void nextCallPost();
    void orbitCallAction_data();
    void orbitCallAction();
};

void TestCallPackets::lineCommands_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<int>("hybrid");
    QTest::addColumn<LineCommandContext>("context");
    QTest::addColumn<QByteArray>("expected");

    const LineCommandContext c = tenRows();
    QTest::newRow("N04, selector 0")
        << QByteArray("N04") << 0 << c << hex("0404 04 04 02 00 00 00 0001 4E FF 0505");
    // N and C share the letter N on the wire, and AltInfo tells them apart: 0 for N, 1 for C. The
    // number is decimal in the command and one byte in the packet, so 12 becomes 0C.
    QTest::newRow("C12, selector 1: Buffer N, AltInfo 1")
        << QByteArray("C12") << 1 << c << hex("0404 04 0C 02 01 00 01 0001 4E FF 0505");
    QTest::newRow("X: LineNo 255, AltInfo 255, Bank 0")
        << QByteArray("X") << 255 << c << hex("0404 04 FF 02 FF 00 00 0001 58 FF 0505");
    QTest::newRow("R") << QByteArray("R") << 255 << c
                       << hex("0404 04 FF 02 FF 00 00 0001 52 FF 0505");
    QTest::newRow("U12 goes back as its letter and line")
        << QByteArray("U12") << 255 << c << hex("0404 04 0C 02 FF 00 00 0001 55 FF 0505");
    QTest::newRow("L03, a lock") << QByteArray("L03") << 0 << c
                                 << hex("0404 04 03 02 FF 00 00 0001 4C FF 0505");
    QTest::newRow("T05, a digit on the hybrid")
        << QByteArray("T05") << 0 << c << hex("0404 04 05 02 FF 00 00 0001 54 FF 0505");
    // From here AltInfo depends on the row's status letter: P gives 0, O gives 1, N gives 65 (41
    // hex) and C gives 66 (42 hex).
    QTest::newRow("F05 over P: AltInfo 0")
        << QByteArray("F05") << 0 << c << hex("0404 04 05 02 00 00 00 0001 46 FF 0505");
    QTest::newRow("F06 over O: AltInfo 1")
        << QByteArray("F06") << 0 << c << hex("0404 04 06 02 01 00 00 0001 46 FF 0505");
    QTest::newRow("F03 over N: AltInfo 65")
        << QByteArray("F03") << 0 << c << hex("0404 04 03 02 41 00 00 0001 46 FF 0505");
    QTest::newRow("H04 over C: AltInfo 66, selector 1")
        << QByteArray("H04") << 1 << c << hex("0404 04 04 02 42 00 01 0001 48 FF 0505");
    // E has no code of its own, so it gives the same 255 as a row that does not exist.
    QTest::newRow("F07 over E: AltInfo 255")
        << QByteArray("F07") << 0 << c << hex("0404 04 07 02 FF 00 00 0001 46 FF 0505");
    QTest::newRow("S05 over P: AltInfo 0, selector 255")
        << QByteArray("S05") << 255 << c << hex("0404 04 05 02 00 00 FF 0001 53 FF 0505");
    // Index 15 lies beyond the ten status letters; the lookup must answer 255 rather than read
    // past the string.
    QTest::newRow("F15 past the rows: AltInfo 255")
        << QByteArray("F15") << 0 << c << hex("0404 04 0F 02 FF 00 00 0001 46 FF 0505");
    QTest::newRow("V02") << QByteArray("V02") << 0 << c
                         << hex("0404 04 02 02 FF 00 00 0001 56 FF 0505");
    // Row 3 holds N in the context, yet AltInfo is 0: for P and O it follows the command's letter,
    // not the line's status.
    QTest::newRow("P03 on phone 1: Buffer P, AltInfo 0")
        << QByteArray("P03") << 255 << c << hex("0404 04 03 02 00 00 FF 0001 50 FF 0505");
    QTest::newRow("O03 on phone 2: Buffer P, AltInfo 1")
        << QByteArray("O03") << 0 << c << hex("0404 04 03 02 01 00 00 0001 50 FF 0505");
    QTest::newRow("P15 on ten rows: LineNo 15, nothing looked up")
        << QByteArray("P15") << 1 << c << hex("0404 04 0F 02 00 00 01 0001 50 FF 0505");

    // Z commands take LineNo from the context, since their own number is the key: 0B in "Z11"
    // turns into the character #, while 3 comes from dialTakenLine.
    LineCommandContext dial = c;
    dial.dialTakenLine = 3;
    QTest::newRow("Z11 with dial-pad line 3: kind 14, #")
        << QByteArray("Z11") << 0 << dial << hex("0404 0E 03 02 00 00 00 0001 23 FF 0505");
    QTest::newRow("Z10: *") << QByteArray("Z10") << 0 << dial
                            << hex("0404 0E 03 02 00 00 00 0001 2A FF 0505");
    QTest::newRow("Z07: the digit")
        << QByteArray("Z07") << 1 << dial << hex("0404 0E 03 02 00 00 01 0001 37 FF 0505");
    // Number 12 matches no key. Size stays 00 01 although no Buffer byte follows, unlike the
    // next-call packets below, whose empty Buffer goes with Size 00 00.
    QTest::newRow("Z12: empty Buffer, Size still 00 01, no pad")
        << QByteArray("Z12") << 0 << dial << hex("0404 0E 03 02 00 00 00 0001 0505");
    // dialTakenLine keeps its default here, so the preset line supplies LineNo.
    LineCommandContext preset = c;
    preset.dialPresetLine = 6;
    QTest::newRow("Z01 with only a preset line 6")
        << QByteArray("Z01") << 0 << preset << hex("0404 0E 06 02 00 00 00 0001 31 FF 0505");

    // Pod type 4 selects the phone system's rules. Console 2 differs from the 0 and 1 that P and O
    // otherwise put in AltInfo, so the row shows which source was used.
    LineCommandContext orbit = c;
    orbit.podType = 4;
    orbit.console = 2;
    QTest::newRow("P03 on the phone system: AltInfo and Console the console, Bank 0")
        << QByteArray("P03") << 1 << orbit << hex("0404 04 03 02 02 02 00 0001 50 FF 0505");
    QTest::newRow("N04 on the phone system, talent: as on a Pod")
        << QByteArray("N04") << 0 << orbit << hex("0404 04 04 02 00 02 00 0001 4E FF 0505");
    // The copy keeps pod type 4 and console 2; only the producer flag differs from the talent row
    // above, where AltInfo stayed 0.
    LineCommandContext orbitProducer = orbit;
    orbitProducer.producer = true;
    QTest::newRow("N04 on the phone system, producer: AltInfo the console")
        << QByteArray("N04") << 1 << orbitProducer << hex("0404 04 04 02 02 02 01 0001 4E FF 0505");
    // Selector 255 reaches Bank as FF here, while the same X on a Pod sends Bank 0.
    QTest::newRow("X on the phone system, producer: Bank the selector")
        << QByteArray("X") << 255 << orbitProducer << hex("0404 04 FF 02 02 02 FF 0001 58 FF 0505");
    // The producer flag alone changes nothing: with pod type 1, F05 gives the same bytes as the
    // earlier F05 row.
    LineCommandContext producer = c;
    producer.producer = true;
    QTest::newRow("F05 on a Pod, producer: unchanged")
        << QByteArray("F05") << 0 << producer << hex("0404 04 05 02 00 00 00 0001 46 FF 0505");
}

void TestCallPackets::lineCommands()
{
    QFETCH(QByteArray, cmd);
    QFETCH(int, hybrid);
    QFETCH(LineCommandContext, context);
    QFETCH(QByteArray, expected);
    // Both sides are compared as spaced hex text so that a failure prints readable bytes.
    QCOMPARE(wireOf(cmd, hybrid, context).toHex(' '), expected.toHex(' '));
}

void TestCallPackets::nothingToSend_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::newRow("Z11 without a dial-pad line") << QByteArray("Z11");
    QTest::newRow("an empty command") << QByteArray();
}

void TestCallPackets::nothingToSend()
{
    QFETCH(QByteArray, cmd);
    // tenRows() sets neither dial line, so a Z command has no line to name and must give no
    // packet, not one with a made-up LineNo.
    QVERIFY(!LineCommandPacket(cmd, 0, tenRows()).has_value());
}

void TestCallPackets::numbersOutsideOneByteThrow()
{
    // 256 is the first value that does not fit a byte; it must throw rather than wrap to 0 and
    // address another group, selector or row. The selector 255 used in the rows above still fits.
    LineCommandContext c = tenRows();
    c.group = 256;
    QVERIFY_THROWS_EXCEPTION(PlatformError, LineCommandPacket("N04", 0, c));
    QVERIFY_THROWS_EXCEPTION(PlatformError, LineCommandPacket("N04", 256, tenRows()));
    QVERIFY_THROWS_EXCEPTION(PlatformError, NextCallPostPacket(256, 1, 0));
}

void TestCallPackets::phoneFunction_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("expected");
    // The arguments after the letter are phone, selector, group and console. Phones count from 1
    // but AltInfo counts from 0, so phone 2 gives 01; LineNo is 255 because no line is named.
    QTest::newRow("ready on phone 1") << BuildPacket(PhoneFunctionPacket('S', 1, 1, 2, 0))
                                      << hex("0404 04 FF 02 00 00 01 0001 53 FF 0505");
    QTest::newRow("ready on phone 2") << BuildPacket(PhoneFunctionPacket('S', 2, 1, 2, 0))
                                      << hex("0404 04 FF 02 01 00 01 0001 53 FF 0505");
}

void TestCallPackets::phoneFunction()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire.toHex(' '), expected.toHex(' '));
}

void TestCallPackets::nextCallPost_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("row 3, group 1, console 0")
        << BuildPacket(NextCallPostPacket(3, 1, 0)) << hex("0404 08 03 01 00 00 FF 0000 0505");
    QTest::newRow("row 5, group 2")
        << BuildPacket(NextCallPostPacket(5, 2, 0)) << hex("0404 08 05 02 00 00 FF 0000 0505");
    // -1 stands for no row and becomes FF, so it is accepted although it is outside a byte's
    // range.
    QTest::newRow("none: LineNo 255")
        << BuildPacket(NextCallPostPacket(-1, 1, 0)) << hex("0404 08 FF 01 00 00 FF 0000 0505");
    // The console number appears twice, in AltInfo and in Console; with console 0 the two could
    // not be told from constant zeros.
    QTest::newRow("console 4") << BuildPacket(NextCallPostPacket(0, 1, 4))
                               << hex("0404 08 00 01 04 04 FF 0000 0505");
}

void TestCallPackets::nextCallPost()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire.toHex(' '), expected.toHex(' '));
}

void TestCallPackets::orbitCallAction_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("NEXT TO MAIN") << BuildPacket(
                                         OrbitCallActionPacket(OrbitAction::NextToMain, 3, 2))
                                  << hex("0404 0F FF 03 41 02 00 0001 4E FF 0505");
    // READY shares AltInfo 41 and Bank 0 with NEXT TO MAIN, so only the Buffer letter separates
    // them: S here, N there.
    QTest::newRow("READY, group 3, phone set 2")
        << BuildPacket(OrbitCallActionPacket(OrbitAction::Ready, 3, 2))
        << hex("0404 0F FF 03 41 02 00 0001 53 FF 0505");
    QTest::newRow("NEXT TO CONF") << BuildPacket(
                                         OrbitCallActionPacket(OrbitAction::NextToConf, 3, 2))
                                  << hex("0404 0F FF 03 42 02 01 0001 4E FF 0505");
    // Unlike the other three actions, this one carries no 41 or 42 in AltInfo, and its Bank is FF
    // instead of a hybrid's 0 or 1.
    QTest::newRow("ANSWER NEXT") << BuildPacket(
                                        OrbitCallActionPacket(OrbitAction::AnswerNext, 3, 2))
                                 << hex("0404 0F FF 03 02 02 FF 0001 41 FF 0505");
}

void TestCallPackets::orbitCallAction()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire.toHex(' '), expected.toHex(' '));
}

// The guiless main creates no GUI application, so the test needs no display; a test added here
// must not use widgets or windows.
QTEST_GUILESS_MAIN(TestCallPackets)
#include "tst_callpackets.moc"
