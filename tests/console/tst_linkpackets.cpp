/*
 * Checks the bytes of the console's requests and the debug record made of a sent packet. Data rows
 * build a packet with one of the request functions, turn it into wire bytes with BuildPacket and
 * compare them with bytes written out in hex. The dump tests pass such wire bytes on to
 * SentPacketDump and compare both of its results, the window lines and the log text. Scrambling
 * depends on the second passed in and the dump on the time passed in, so both are fixed here and
 * the expected bytes do not change from run to run.
 */
#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "console/link/packetdump.h"
#include "console/link/requestpackets.h"
#include "platform/errors.h"

#include <QTest>

// The console's requests byte for byte, and the debug record of each sent packet.

namespace {
// fromHex skips characters that are not hex digits, so the spaces in the expected strings only
// group the fields.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A fixed time makes the first line of the log text predictable: 12/14/2026 8:32:05 AM, on a
// 12-hour clock without a leading zero in the hour.
const QDateTime DumpTime(QDate(2026, 12, 14), QTime(8, 32, 5));
} // namespace

class TestLinkPackets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void registrationBurst_data();
    void registrationBurst();
    void numbersOutsideOneByteSendNothing();
    void sentDumpOfRegistration();
    void sentDumpKeepsThePad();
    void sentDumpHidesCredentials_data();
    void sentDumpHidesCredentials();
};

// The expected bytes run: 04 04, kind, line, group, alt info, console, bank, two bytes of Size,
// the Buffer, 05 05. A field that a request does not use is FF. In the credential rows, name and
// password are parted by 03, and each begins with its own key byte.
void TestLinkPackets::requests_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("expected");
    // Second 0 keys the scrambler with 33 (0x21): "a" becomes 21 82, "b" 21 83.
    QTest::newRow("PasswordB, 1-character name and password: Size 00 05, one FF")
        << BuildPacket(PasswordBPacket(1, 0, "a", "b", 0))
        << hex("0404 01 FF 01 FF 00 FF 0005 2182 03 2183 FF 0505");
    // leftJustified fills with spaces to 20 and 15 characters. The result must equal the row
    // above, so the spaces are removed before scrambling; otherwise they would be sent as part of
    // the name and password.
    QTest::newRow("PasswordB trims the stored fields")
        << BuildPacket(PasswordBPacket(1, 0, QByteArray("a").leftJustified(20),
                                       QByteArray("b").leftJustified(15), 0))
        << hex("0404 01 FF 01 FF 00 FF 0005 2182 03 2183 FF 0505");
    // F0 plus the key 21 is 111 in hex, more than a byte holds. The name then leaves nothing
    // behind, not even its key byte, and the Buffer begins with the 03.
    QTest::newRow("PasswordB, a name the scrambler refuses goes out empty")
        << BuildPacket(PasswordBPacket(1, 0, "\xF0", "b", 0))
        << hex("0404 01 FF 01 FF 00 FF 0003 03 2183 FF 0505");
    // The true flag leaves out both strings, although they are passed. With Size 0 there is
    // neither a separator nor an FF after the Buffer.
    QTest::newRow("PasswordA without credentials")
        << BuildPacket(PasswordAPacket(1, 0, true, "ignored", "ignored", 0))
        << hex("0404 15 FF 01 FF 00 FF 0000 0505");
    // The key follows the second: 10 + 33 is 43, hex 2B. Each character has the key added, so "a",
    // 61, becomes 8C. The Buffer of 7 bytes is followed by one FF that Size does not count.
    QTest::newRow("PasswordA with credentials, second 10")
        << BuildPacket(PasswordAPacket(2, 0, false, "ab", "cd", 10))
        << hex("0404 15 FF 02 FF 00 FF 0007 2B8C8D 03 2B8E8F FF 0505");
    // Nine bytes is an odd length too, yet no FF follows here, unlike the PasswordA and PasswordB
    // rows.
    QTest::newRow("AccessRightsRequest, 3-character name and password: Size 00 09, no pad")
        << BuildPacket(AccessRightsPacket(3, "abc", "xyz", 0))
        << hex("0404 18 FF 03 FF FF FF 0009 21828384 03 21999A9B 0505");
    QTest::newRow("AccessRightsRequest, 3-character name, 2-character password: Size 00 08")
        << BuildPacket(AccessRightsPacket(3, "abc", "xy", 0))
        << hex("0404 18 FF 03 FF FF FF 0008 21828384 03 21999A 0505");
    QTest::newRow("FirstUnblockedRequest, unpadded")
        << BuildPacket(FirstUnblockedPacket(1, "abc", "xyz", 0))
        << hex("0404 19 FF 01 FF FF FF 0009 21828384 03 21999A9B 0505");
    // The registration is the first packet of the burst, so it is taken from there. Its alt info
    // is 00, not the FF of the unregister row.
    QTest::newRow("StudioRegister, group 1")
        << BuildPacket(RegistrationBurst(1, 0, false, false)[0])
        << hex("0404 02 FF 01 00 00 FF 0000 0505");
    // Both flags are set here, and the first packet still has the same form as in the row above,
    // apart from the group.
    QTest::newRow("StudioRegister, group 3") << BuildPacket(RegistrationBurst(3, 0, true, true)[0])
                                             << hex("0404 02 FF 03 00 00 FF 0000 0505");
    QTest::newRow("StudioUnregister")
        << BuildPacket(StudioUnregisterPacket(1, 0)) << hex("0404 03 FF 01 FF 00 FF 0000 0505");
    QTest::newRow("OrbitPhoneListRequest")
        << BuildPacket(OrbitPhoneListPacket(1, 0)) << hex("0404 11 FF 01 FF 00 FF 0000 0505");
    QTest::newRow("caller-data clear")
        << BuildPacket(CallerDataClearPacket(4, 2, 3)) << hex("0404 06 04 02 FF 03 FF 0000 0505");
    QTest::newRow("TimeSyncRequest")
        << BuildPacket(TimeSyncPacket(1, 0)) << hex("0404 16 FF 01 FF 00 FF 0000 0505");
}

// Comparing hex text with spaces instead of raw bytes makes a failed row readable in the test
// output.
void TestLinkPackets::requests()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire.toHex(' '), expected.toHex(' '));
}

// Each expected string holds one packet per source line, in sending order. The first registration
// has seven packets. After a group change there are six: the one of kind 09, which carries FF for
// the group, is left out.
void TestLinkPackets::registrationBurst_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("console");
    QTest::addColumn<bool>("producer");
    QTest::addColumn<bool>("afterGroupChange");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("talent, first registration") << 1 << 0 << false << false
                                                << hex("0404 02 FF 01 00 00 FF 0000 0505"
                                                       "0404 09 FF FF 00 00 FF 0000 0505"
                                                       "0404 0B FF 01 00 00 FF 0000 0505"
                                                       "0404 0C FF 01 00 00 FF 0000 0505"
                                                       "0404 05 FF 01 00 00 FF 0000 0505"
                                                       "0404 0D FF 01 00 00 FF 0000 0505"
                                                       "0404 12 FF 01 00 00 FF 0000 0505");
    // The alt info is 02 in the first five packets but 01 in the last, of kind 12. In the talent
    // row it is 00 throughout.
    QTest::newRow("producer on phone set 2, after a change to group 2")
        << 2 << 2 << true << true
        << hex("0404 02 FF 02 02 02 FF 0000 0505"
               "0404 0B FF 02 02 02 FF 0000 0505"
               "0404 0C FF 02 02 02 FF 0000 0505"
               "0404 05 FF 02 02 02 FF 0000 0505"
               "0404 0D FF 02 02 02 FF 0000 0505"
               "0404 12 FF 02 01 02 FF 0000 0505");
}

// The packets are joined into one string, so a changed order, a missing packet or an extra one
// fails the row just as a wrong byte does.
void TestLinkPackets::registrationBurst()
{
    QFETCH(int, group);
    QFETCH(int, console);
    QFETCH(bool, producer);
    QFETCH(bool, afterGroupChange);
    QFETCH(QByteArray, expected);
    QByteArray wire;
    for (const CommandPacket &packet :
         RegistrationBurst(group, console, producer, afterGroupChange))
        wire += BuildPacket(packet);
    QCOMPARE(wire.toHex(' '), expected.toHex(' '));
}

// Group, line and console each have one byte on the wire, so only 0 to 255 fit. The exception
// comes while the packet is being made, before there are bytes to send; cutting 256 down to a byte
// would instead address group 0.
void TestLinkPackets::numbersOutsideOneByteSendNothing()
{
    QVERIFY_THROWS_EXCEPTION(PlatformError, AccessRightsPacket(256, "abc", "xyz", 0));
    QVERIFY_THROWS_EXCEPTION(PlatformError, FirstUnblockedPacket(-1, "abc", "xyz", 0));
    // Here the console number is the one out of range, and it is refused even though the request
    // carries no credentials.
    QVERIFY_THROWS_EXCEPTION(PlatformError, PasswordAPacket(1, 300, true, {}, {}));
    QVERIFY_THROWS_EXCEPTION(PlatformError, RegistrationBurst(5000, 0, false, false));
    QVERIFY_THROWS_EXCEPTION(PlatformError, CallerDataClearPacket(-1, 1, 0));
}

void TestLinkPackets::sentDumpOfRegistration()
{
    const QByteArray wire = BuildPacket(RegistrationBurst(3, 0, false, false)[0]);
    const PacketDump dump = SentPacketDump(wire, DumpTime);
    const QStringList window{FromAnsi(wire),
                             QStringLiteral("CMD 2"),
                             QStringLiteral("LineNo 255"),
                             QStringLiteral("GroupNo 3"),
                             QStringLiteral("AltInfo 0"),
                             QStringLiteral("Console 0"),
                             QStringLiteral("Bank 255"),
                             QStringLiteral("Size 0 0"),
                             QStringLiteral("Buffer "),
                             QString()};
    QCOMPARE(dump.windowLines, window);
    // The log differs from the window: it starts with the time, holds the packet as raw bytes
    // instead of converted text, and ends its lines with CR LF.
    const QByteArray log = "12/14/2026 8:32:05 AM\r\n" + wire +
                           "\r\n"
                           "CMD 2\r\n"
                           "LineNo 255\r\n"
                           "GroupNo 3\r\n"
                           "AltInfo 0\r\n"
                           "Console 0\r\n"
                           "Bank 255\r\n"
                           "Size 0 0\r\n"
                           "Buffer \r\n"
                           "\r\n";
    QCOMPARE(dump.logText, log);
}

// "abc" gives Size 0 3, but BuildPacket adds an FF after it. The dump shows what lies between
// header and end mark, so the FF appears in the Buffer line: as U+00FF in the window, as the raw
// byte in the log.
void TestLinkPackets::sentDumpKeepsThePad()
{
    CommandPacket packet;
    packet.setKind(PacketKind::CallerDataPost);
    packet.LineNo = 2;
    packet.GroupNo = 1;
    packet.Console = 0;
    packet.Buffer = "abc";
    const PacketDump dump = SentPacketDump(BuildPacket(packet), DumpTime);
    QCOMPARE(dump.windowLines.at(7), QStringLiteral("Size 0 3"));
    QCOMPARE(dump.windowLines.at(8), QStringLiteral("Buffer abc\u00FF"));
    QVERIFY(dump.logText.endsWith("Size 0 3\r\nBuffer abc\xFF\r\n\r\n"));
}

// The count in brackets is of the bytes sent, including an FF after the Buffer: PasswordB has Size
// 5 but 6 bytes. The two requests without that FF show the same number in both lines.
void TestLinkPackets::sentDumpHidesCredentials_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("bufferLine");
    QTest::addColumn<QString>("sizeLine");
    QTest::newRow("PasswordBRequest")
        << BuildPacket(PasswordBPacket(1, 0, "a", "b", 0)) << QStringLiteral("Buffer [6 bytes]")
        << QStringLiteral("Size 0 5");
    QTest::newRow("PasswordARequest")
        << BuildPacket(PasswordAPacket(1, 0, false, "ab", "cd", 0))
        << QStringLiteral("Buffer [8 bytes]") << QStringLiteral("Size 0 7");
    QTest::newRow("AccessRightsRequest")
        << BuildPacket(AccessRightsPacket(3, "abc", "xyz", 0)) << QStringLiteral("Buffer [9 bytes]")
        << QStringLiteral("Size 0 9");
    QTest::newRow("FirstUnblockedRequest")
        << BuildPacket(FirstUnblockedPacket(1, "abc", "xy", 0))
        << QStringLiteral("Buffer [8 bytes]") << QStringLiteral("Size 0 8");
}

// The expected packet line is put together from the wire itself: the first 10 bytes are the start
// mark, six fields and Size, and mid(7) cuts "Buffer " off the line to leave the bracketed count.
void TestLinkPackets::sentDumpHidesCredentials()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, bufferLine);
    QFETCH(QString, sizeLine);
    const PacketDump dump = SentPacketDump(wire, DumpTime);
    QCOMPARE(dump.windowLines.size(), 10);
    QCOMPARE(dump.windowLines.at(7), sizeLine);
    QCOMPARE(dump.windowLines.at(8), bufferLine);
    // The packet line keeps the header and the marks, with the count in place of the Buffer.
    QCOMPARE(dump.windowLines.at(0),
             FromAnsi(wire.left(10)) + bufferLine.mid(7) + QStringLiteral("\x05\x05"));

    // No two scrambled bytes of the name or password anywhere: the key with the first byte.
    const QByteArray scrambled = wire.mid(10, 2);
    // For the name "a" at second 0 the two bytes looked for are 21 82. The log is searched for
    // them as raw bytes, the window lines after the same conversion that the dump uses.
    QVERIFY(!dump.logText.contains(scrambled));
    for (const QString &line : dump.windowLines)
        QVERIFY(!line.contains(FromAnsi(scrambled)));
}

QTEST_MAIN(TestLinkPackets)
#include "tst_linkpackets.moc"
