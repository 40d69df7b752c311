/*
 * Feeds hand-made and built wire bytes into a PacketReceiver and checks which packets come out,
 * which bytes each body holds and how ReceivedPacketDump writes such a body. On the wire a packet
 * is 04 04, then the body, then 05 05; the body is CMD, LineNo, GroupNo, AltInfo, Console, Bank,
 * two Size bytes, high first, and the data, which a pad byte of 255 may follow. Bytes go in with
 * append() and cut() is then called until it returns nothing, while pending() tells how many bytes
 * still wait. The dump tests take a body, either cut from a receiver or written out in hex, and
 * compare window lines and log text separately.
 */
#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "console/link/packetdump.h"

#include <QTest>

// The console's receive side: bytes as they arrive on the socket, cut into packets by the
// shared receiver, each with the body its dump is written from.

namespace {
// Console and Bank are not set here, so they keep CommandPacket's own values, which the expected
// texts show as 255. The default line, group and alt give the "255 1 255" seen in most rows.
QByteArray wireOf(quint8 cmd, QByteArray buffer, quint8 line = 255, quint8 group = 1,
                  quint8 alt = 255)
{
    CommandPacket packet;
    packet.CMD = cmd;
    packet.LineNo = line;
    packet.GroupNo = group;
    packet.AltInfo = alt;
    packet.Buffer = std::move(buffer);
    return BuildPacket(packet);
}

// One packet as the handlers see it: "cmd line group alt console bank|buffer".
QByteArray describe(const CommandPacket &packet)
{
    // Size is left out of the text, so a wrong Size in a packet does not show here. The buffer is
    // appended raw, which lets a lost or surplus 255 at its end fail the comparison.
    QByteArray text;
    for (quint8 field :
         {packet.CMD, packet.LineNo, packet.GroupNo, packet.AltInfo, packet.Console, packet.Bank})
        text += QByteArray::number(field) + ' ';
    text.chop(1);
    return text + '|' + packet.Buffer;
}

const QByteArray Status30 = "F00F01F02F03F04F05F06F07F08F09";
} // namespace

using ByteList = QList<QByteArray>;

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row, so
// the two names must change together.
class TestLinkFraming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrivals_data();
    void arrivals();
    void bodyOfEachPacket_data();
    void bodyOfEachPacket();
    void receivedDumpOfLineStatusTable();
    void receivedDumpOfSevenByteBody();
    void receivedDumpHidesCredentials();
};

void TestLinkFraming::arrivals_data()
{
    QTest::addColumn<ByteList>("arrivals");
    // Per arrival, the packets that became complete with it.
    QTest::addColumn<QList<ByteList>>("packets");
    // Counts the start mark too: the row "incomplete packet waits" holds 2 mark bytes, 8 header
    // bytes and 10 bytes of data, hence 20.
    QTest::addColumn<int>("pendingAfter");

    const QByteArray table = wireOf(127, Status30);
    const QByteArray push = wireOf(134, "U05");
    const QByteArray next = wireOf(136, {}, 3);
    const QByteArray tableSeen = "127 255 1 255 255 255|" + Status30;
    const QByteArray pushSeen = "134 255 1 255 255 255|U05";
    const QByteArray nextSeen = "136 3 1 255 255 255|";

    QTest::newRow("one packet") << ByteList{table} << QList<ByteList>{{tableSeen}} << 0;
    QTest::newRow("three joined in one arrival")
        << ByteList{table + push + next} << QList<ByteList>{{tableSeen, pushSeen, nextSeen}} << 0;
    // The push is 16 bytes long with its pad and marks. Its first 7 are the start mark and the
    // header up to Console, so the break falls inside the header.
    QTest::newRow("complete packet and the first half of another")
        << ByteList{table + push.left(7), push.mid(7)} << QList<ByteList>{{tableSeen}, {pushSeen}}
        << 0;
    QTest::newRow("end mark in the second arrival")
        << ByteList{push.chopped(2), push.right(2)} << QList<ByteList>{{}, {pushSeen}} << 0;
    QTest::newRow("end mark split between arrivals")
        << ByteList{push.chopped(1), push.right(1)} << QList<ByteList>{{}, {pushSeen}} << 0;
    QTest::newRow("a byte at a time") <<
        [&] {
            ByteList bytes;
            for (char byte : next)
                bytes.append(QByteArray(1, byte));
            return bytes;
        }() <<
        [&] {
            // One empty list per arrival; only the last byte, the second 05 of the end mark, may
            // complete the packet.
            QList<ByteList> seen(next.size());
            seen.last() = {nextSeen};
            return seen;
        }() << 0;
    // Bytes ahead of 04 04 are skipped, and a 05 05 among them must not close an empty packet. The
    // length 5 counts the 05 and the four letters.
    QTest::newRow("leftover end-mark byte and noise before the start mark")
        << ByteList{QByteArray("\x05junk", 5) + push, QByteArray("\x05\x05\x05") + next}
        << QList<ByteList>{{pushSeen}, {nextSeen}} << 0;
    // The header itself holds 05 05 here: 86 05 05 FF. An end-mark search starting at the first
    // body byte would cut the packet down to its CMD.
    QTest::newRow("LineNo and GroupNo 5")
        << ByteList{wireOf(134, "F00", 5, 5)} << QList<ByteList>{{"134 5 5 255 255 255|F00"}} << 0;
    QTest::newRow("LineNo, GroupNo and AltInfo 5")
        << ByteList{wireOf(140, "Notice", 5, 5, 5)} << QList<ByteList>{{"140 5 5 5 255 255|Notice"}}
        << 0;
    // The end mark follows the seventh body byte directly, so the search for it must not wait for
    // a complete 8-byte header.
    QTest::newRow("7-byte body") << ByteList{QByteArray::fromHex("04048CFF01FFFFFF000505")}
                                 << QList<ByteList>{{"140 255 1 255 255 255|"}} << 0;
    QTest::newRow("8-byte body") << ByteList{QByteArray::fromHex("04048CFF01FFFFFF00000505")}
                                 << QList<ByteList>{{"140 255 1 255 255 255|"}} << 0;
    // The literal is split because a hex escape takes every hex digit that follows: "\x020" or
    // "\x02A" would be read as one character.
    QTest::newRow("pad byte dropped") << ByteList{wireOf(135, "255\x02"
                                                              "0\x02"
                                                              "Al\x03hi")}
                                      << QList<ByteList>{{"135 255 1 255 255 255|255\x02"
                                                          "0\x02"
                                                          "Al\x03hi"}}
                                      << 0;
    // One trailing 255 is taken for the pad. This data goes out without a pad of its own, so its
    // last byte is dropped in the pad's place.
    QTest::newRow("data ending in 255 without a pad loses it")
        << ByteList{wireOf(133, "ab\xFF", 0)} << QList<ByteList>{{"133 0 1 255 255 255|ab"}} << 0;
    QTest::newRow("data ending in two 255 keeps one")
        << ByteList{wireOf(133, "a\xFF\xFF", 0)} << QList<ByteList>{{"133 0 1 255 255 255|a\xFF"}}
        << 0;
    // The data's 05 and the end mark make 05 05 05. The first pair closes the packet, leaving
    // "ab", and the third 05 is skipped as noise before the next start mark.
    QTest::newRow("data ending in 5 is cut one short and the next packet still comes")
        << ByteList{wireOf(133, "ab\x05", 2) + next}
        << QList<ByteList>{{"133 2 1 255 255 255|ab", nextSeen}} << 0;
    // Size says 0x63, which is 99, but one byte of data follows. The end mark alone decides where
    // the packet ends; waiting for 99 bytes would stall the link.
    QTest::newRow("Size that disagrees with the data")
        << ByteList{QByteArray::fromHex("040482FF01FFFFFF0063") + "2" + QByteArray::fromHex("0505")}
        << QList<ByteList>{{"130 255 1 255 255 255|2"}} << 0;
    QTest::newRow("unknown kinds are cut like any other")
        << ByteList{wireOf(138, {}) + wireOf(0, "x") + wireOf(200, "yz")}
        << QList<ByteList>{{"138 255 1 255 255 255|", "0 255 1 255 255 255|x",
                            "200 255 1 255 255 255|yz"}}
        << 0;
    QTest::newRow("incomplete packet waits")
        << ByteList{table.left(20)} << QList<ByteList>{{}} << 20;
}

void TestLinkFraming::arrivals()
{
    QFETCH(ByteList, arrivals);
    QFETCH(QList<ByteList>, packets);
    QFETCH(int, pendingAfter);
    // Guards packets.at(i) below: a row needs one expected list per arrival, even if that list is
    // empty.
    QCOMPARE(arrivals.size(), packets.size());

    PacketReceiver receiver;
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        receiver.append(arrivals.at(i));
        ByteList seen;
        // Drained after every arrival, since one arrival can complete several packets; a single
        // cut() would credit the later ones to the wrong arrival.
        while (std::optional<CutPacket> cut = receiver.cut())
            seen.append(describe(cut->packet));
        QCOMPARE(seen, packets.at(i));
    }
    QCOMPARE(receiver.pending(), pendingAfter);
}

void TestLinkFraming::bodyOfEachPacket_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("body");
    // The body is what lies between the marks, with Size (00 03) and the pad still in it, whereas
    // the packet's buffer has lost the pad.
    QTest::newRow("padded") << wireOf(134, "U05")
                            << QByteArray::fromHex("86FF01FFFFFF0003") + "U05\xFF";
    QTest::newRow("header 05 05") << wireOf(134, "F00", 5, 5)
                                  << QByteArray::fromHex("860505FFFFFF0003") + "F00\xFF";
    QTest::newRow("7 bytes") << QByteArray::fromHex("04048CFF01FFFFFF000505")
                             << QByteArray::fromHex("8CFF01FFFFFF00");
    // Size still says 3 although only two data bytes are left, because the body is kept as it came
    // and not corrected.
    QTest::newRow("data ending in 5") << wireOf(133, "ab\x05", 2)
                                      << QByteArray::fromHex("8502"
                                                             "01FFFFFF0003") +
                                             "ab";
}

void TestLinkFraming::bodyOfEachPacket()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, body);
    PacketReceiver receiver;
    // The stray 05 in front checks that skipped noise does not get into the body.
    receiver.append(QByteArray("\x05", 1) + wire);
    const std::optional<CutPacket> cut = receiver.cut();
    QVERIFY(cut);
    QCOMPARE(cut->body, body);
    // The server's view of the same bytes is unchanged.
    PacketReceiver server;
    // A second receiver is needed because cut() has already taken the packet out of the first one.
    server.append(QByteArray("\x05", 1) + wire);
    const std::optional<CommandPacket> packet = server.next();
    QVERIFY(packet);
    QCOMPARE(describe(*packet), describe(cut->packet));
}

void TestLinkFraming::receivedDumpOfLineStatusTable()
{
    PacketReceiver receiver;
    receiver.append(wireOf(127, Status30));
    const std::optional<CutPacket> cut = receiver.cut();
    QVERIFY(cut);
    const QDateTime when(QDate(2026, 12, 14), QTime(8, 32, 5));
    const PacketDump dump = ReceivedPacketDump(cut->body, when);

    const QString raw = QStringLiteral("\t\t\t\x7F\xFF\x01\xFF\xFF\xFF") + QChar(0) +
                        QStringLiteral("\x1E") + QString::fromLatin1(Status30);
    // The order matters to the other dump tests, which read lines by position: 0 is the raw body,
    // 8 is Size and 9 is Buffer.
    const QStringList window{raw,
                             QString(),
                             QStringLiteral("\t\t\tCMD 127"),
                             QStringLiteral("\t\t\tLineNo 255"),
                             QStringLiteral("\t\t\tGroupNo 1"),
                             QStringLiteral("\t\t\tAltInfo 255"),
                             QStringLiteral("\t\t\tConsole 255"),
                             QStringLiteral("\t\t\tBank 255"),
                             QStringLiteral("\t\t\tSize 0 30"),
                             QStringLiteral("\t\t\tBuffer ") + QString::fromLatin1(Status30),
                             QString()};
    QCOMPARE(dump.windowLines, window);

    // Unlike the window, the log opens with the time, month first and on a 12-hour clock without a
    // leading zero, and has no empty line after the raw body. Its lines end in CR LF, and the body
    // goes in byte for byte.
    const QByteArray log = "\t\t\t12/14/2026 8:32:05 AM\r\n"
                           "\t\t\t" +
                           cut->body +
                           "\r\n"
                           "\t\t\tCMD 127\r\n"
                           "\t\t\tLineNo 255\r\n"
                           "\t\t\tGroupNo 1\r\n"
                           "\t\t\tAltInfo 255\r\n"
                           "\t\t\tConsole 255\r\n"
                           "\t\t\tBank 255\r\n"
                           "\t\t\tSize 0 30\r\n"
                           "\t\t\tBuffer " +
                           Status30 +
                           "\r\n"
                           "\r\n";
    QCOMPARE(dump.logText, log);
}

void TestLinkFraming::receivedDumpOfSevenByteBody()
{
    // The body stops after the high Size byte. The dump must still write both Size values, with 32
    // for the absent one, and an empty Buffer. The time passed in is irrelevant, as only window
    // lines are compared.
    const PacketDump dump =
        ReceivedPacketDump(QByteArray::fromHex("8CFF01FFFFFF00"), QDateTime::currentDateTime());
    QCOMPARE(dump.windowLines.at(8), QStringLiteral("\t\t\tSize 0 32"));
    QCOMPARE(dump.windowLines.at(9), QStringLiteral("\t\t\tBuffer "));
}

void TestLinkFraming::receivedDumpHidesCredentials()
{
    // Nothing the server sends carries credentials, but a peer that echoes a login request
    // must not put the scramble into the log either.
    const QByteArray secret = QByteArray::fromHex("218203") + "\x21\x83";
    // CMD 1 with Size 5, the five bytes to hide, and the pad.
    const QByteArray body = QByteArray::fromHex("01FF01FF00FF0005") + secret + '\xFF';
    const PacketDump dump = ReceivedPacketDump(body, QDateTime::currentDateTime());
    QVERIFY(!dump.logText.contains(secret));
    // Looking for the first two bytes alone also catches a dump that hides only part of the data.
    QVERIFY(!dump.logText.contains("\x21\x82"));
    for (const QString &line : dump.windowLines)
        QVERIFY(!line.contains(FromAnsi(QByteArray("\x21\x82"))));
    // The eight header bytes stay readable and only the rest is replaced by its length. That is 6
    // here because the raw line counts the pad, while the Buffer line below counts 5 without it.
    QCOMPARE(dump.windowLines.at(0), QStringLiteral("\t\t\t\x01\xFF\x01\xFF") + QChar(0) +
                                         QStringLiteral("\xFF") + QChar(0) +
                                         QStringLiteral("\x05[6 bytes]"));
    QCOMPARE(dump.windowLines.at(9), QStringLiteral("\t\t\tBuffer [5 bytes]"));
}

QTEST_MAIN(TestLinkFraming)
#include "tst_linkframing.moc"
