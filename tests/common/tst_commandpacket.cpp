/*
 * Checks how a CommandPacket is framed for the wire and recovered from a byte stream. The usual
 * path is packetOf() to BuildPacket() to append() on a PacketReceiver, with drain() collecting
 * what comes out. A frame is 04 04, six header bytes, a two-byte Size with the high byte first,
 * the Buffer, a 255 pad where one is due, and 05 05: 12 bytes around the data. The receiver keeps
 * unread bytes between calls, so the order of append(), next() and cut() matters in the tests that
 * split or join reads.
 */
#include "common/commandpacket.h"

#include <QTest>

#include <vector>

namespace {
// Line, group and alt default to 255. Console and Bank are not set here and keep the defaults of
// CommandPacket, which emptyBuffer() shows going out as FF.
CommandPacket packetOf(PacketKind kind, QByteArray buffer, quint8 line = 255, quint8 group = 255,
                       quint8 alt = 255)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.LineNo = line;
    packet.GroupNo = group;
    packet.AltInfo = alt;
    packet.Buffer = std::move(buffer);
    return packet;
}

// Calls next() until it returns an empty optional, so packets come out in wire order and an
// incomplete tail stays in the receiver for a later append().
std::vector<CommandPacket> drain(PacketReceiver &receiver)
{
    std::vector<CommandPacket> packets;
    while (std::optional<CommandPacket> packet = receiver.next())
        packets.push_back(*packet);
    return packets;
}

// Buffer is not compared, so a test checks it separately; realTrailing255() shows that it can come
// back shorter than it was sent.
bool sameHeader(const CommandPacket &a, const CommandPacket &b)
{
    return a.CMD == b.CMD && a.LineNo == b.LineNo && a.GroupNo == b.GroupNo &&
           a.AltInfo == b.AltInfo && a.Console == b.Console && a.Bank == b.Bank;
}
} // namespace

class TestCommandPacket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyBuffer();
    void oddBufferIsPadded();
    // Qt Test pairs a table with its test by the _data suffix, so the two must be renamed together
    // or the test runs without its rows.
    void noPadKinds_data();
    void noPadKinds();
    void roundTrip_data();
    void roundTrip();
    void headerEndMarkIsPassedOver();
    void splitAcrossReads();
    void twoPacketsInOneRead();
    void realTrailing255();
    void noiseIsDiscarded();
    void shortBodyHasNoBuffer();
    void longestBuffer();
    void cutKeepsTheRawBody();
    void sizeAgreesWithTheCut_data();
    void sizeAgreesWithTheCut();
};

void TestCommandPacket::emptyBuffer()
{
    const QByteArray wire = BuildPacket(packetOf(PacketKind::StudioRegister, {}, 255, 3, 7));
    // The length 12 is given because Size is zero here, and a QByteArray made from a plain C
    // string would stop at the first zero byte.
    QCOMPARE(wire, QByteArray("\x04\x04\x02\xFF\x03\x07\xFF\xFF\x00\x00\x05\x05", 12));
}

void TestCommandPacket::oddBufferIsPadded()
{
    const QByteArray wire = BuildPacket(packetOf(PacketKind::CallerDataPost, "abcde", 4, 1));
    // Five data bytes make 12 + 5 + 1 = 18. The pad evens out the data, yet Size stays 5, so the
    // pad is not counted.
    QCOMPARE(wire.size(), 18);
    QCOMPARE(wire.mid(8, 2), QByteArray("\x00\x05", 2));
    QCOMPARE(wire.mid(10, 6), QByteArray("abcde\xFF"));
    QVERIFY(wire.endsWith("\x05\x05"));

    PacketReceiver receiver;
    receiver.append(wire);
    const std::vector<CommandPacket> got = drain(receiver);
    // A failed QCOMPARE leaves the test method, so this check keeps got[0] below from indexing an
    // empty vector.
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer, QByteArray("abcde"));
    QCOMPARE(got[0].kind(), PacketKind::CallerDataPost);
    QCOMPARE(int(got[0].LineNo), 4);
    QCOMPARE(int(got[0].GroupNo), 1);
}

void TestCommandPacket::noPadKinds_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<bool>("noPad");
    const int noPad[] = {24, 25, 126, 133, 139};
    for (int cmd = 0; cmd < 256; ++cmd) {
        const bool expected = std::find(std::begin(noPad), std::end(noPad), cmd) != std::end(noPad);
        QTest::addRow("%d", cmd) << cmd << expected;
    }
}

void TestCommandPacket::noPadKinds()
{
    QFETCH(int, cmd);
    QFETCH(bool, noPad);
    QCOMPARE(IsNoPadKind(quint8(cmd)), noPad);

    CommandPacket packet;
    // CMD is set as a raw byte so that all 256 values can be tried. At CMD 4 the wire begins 04 04
    // 04, and the first two must be taken as the mark, or the Buffer would come out shifted by one
    // byte.
    packet.CMD = quint8(cmd);
    packet.Buffer = "XYZ";
    const QByteArray wire = BuildPacket(packet);
    QCOMPARE(wire.size(), noPad ? 15 : 16);
    QCOMPARE(wire.mid(8, 2), QByteArray("\x00\x03", 2));
    PacketReceiver receiver;
    receiver.append(wire);
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer, QByteArray("XYZ"));
}

void TestCommandPacket::roundTrip_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("alt");
    QTest::addColumn<QByteArray>("buffer");
    QTest::newRow("pod command") << int(PacketKind::PodCommandPost) << 4 << 1 << 0
                                 << QByteArray("N");
    QTest::newRow("next call none")
        << int(PacketKind::NextCallPush) << 255 << 2 << 255 << QByteArray();
    QTest::newRow("login") << int(PacketKind::PasswordBRequest) << 255 << 1 << 255
                           << QByteArray("\x41\x92\x03\x42\x99");
    QTest::newRow("accepted login reply")
        << int(PacketKind::PasswordAReply) << 255 << 1 << int('F') << QByteArray("XX");
    QTest::newRow("status string") << int(PacketKind::LineStatusPush) << 255 << 1 << 255
                                   << QByteArray("F00F01F02F03F04F05F06F07F08F09");
    QTest::newRow("lone 05 in data") << int(PacketKind::FlashMessagePost) << 255 << 1 << 255
                                     << QByteArray("16777215\x02"
                                                   "0\x02Bob\x03hi\x05there");
    // Once a packet has begun, 04 04 is data and must not start a new one. The literal is split
    // because the b would otherwise be read as another hex digit of the escape before it.
    QTest::newRow("04 04 in data") << int(PacketKind::CallerDataPost) << 0 << 1 << 255
                                   << QByteArray("a\x04\x04"
                                                 "b\x02");
}

void TestCommandPacket::roundTrip()
{
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, group);
    QFETCH(int, alt);
    QFETCH(QByteArray, buffer);
    const CommandPacket sent =
        packetOf(PacketKind(kind), buffer, quint8(line), quint8(group), quint8(alt));
    PacketReceiver receiver;
    receiver.append(BuildPacket(sent));
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY(sameHeader(got[0], sent));
    QCOMPARE(got[0].Buffer, buffer);
    QCOMPARE(receiver.pending(), 0);
}

void TestCommandPacket::headerEndMarkIsPassedOver()
{
    // Line index 5 in studio group 5 puts 05 05 right behind CMD.
    const CommandPacket sent = packetOf(PacketKind::PodCommandPost, "N", 5, 5, 0);
    const QByteArray wire = BuildPacket(sent);
    // Offsets 3 and 4 are LineNo and GroupNo. A search for 05 05 that began right behind the start
    // mark would end the packet here, with CMD as its whole body.
    QCOMPARE(wire.mid(3, 2), QByteArray("\x05\x05"));
    PacketReceiver receiver;
    receiver.append(wire);
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY(sameHeader(got[0], sent));
    QCOMPARE(got[0].Buffer, QByteArray("N"));
}

void TestCommandPacket::splitAcrossReads()
{
    const QByteArray wire = BuildPacket(packetOf(PacketKind::TimesReply, "12/14/2026\x03", 255, 1));
    PacketReceiver receiver;
    // Stops one byte short, when the wire still ends in a lone 05. Until then next() must give
    // nothing and discard nothing, so pending() grows by one with each append.
    for (qsizetype i = 0; i < wire.size() - 1; ++i) {
        receiver.append(wire.mid(i, 1));
        QVERIFY(!receiver.next().has_value());
        QCOMPARE(receiver.pending(), int(i + 1));
    }
    receiver.append(wire.right(1));
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer, QByteArray("12/14/2026\x03"));
    QCOMPARE(receiver.pending(), 0);
}

void TestCommandPacket::twoPacketsInOneRead()
{
    const QByteArray first = BuildPacket(packetOf(PacketKind::LineStatusPush, "U05", 255, 1));
    const QByteArray second = BuildPacket(packetOf(PacketKind::NextCallPush, {}, 3, 1));
    const QByteArray third = BuildPacket(packetOf(PacketKind::StudioNamesReply, "A\x03"));
    PacketReceiver receiver;
    // Seven bytes of the third packet are its start mark and five header bytes, so Bank, Size and
    // the data arrive with the later append.
    receiver.append(first + second + third.left(7));
    std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0].kind(), PacketKind::LineStatusPush);
    QCOMPARE(got[0].Buffer, QByteArray("U05"));
    QCOMPARE(got[1].kind(), PacketKind::NextCallPush);
    QCOMPARE(int(got[1].LineNo), 3);
    QCOMPARE(receiver.pending(), 7);

    receiver.append(third.mid(7));
    got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer, QByteArray("A\x03"));
}

void TestCommandPacket::realTrailing255()
{
    PacketReceiver receiver;
    // Three data bytes get a pad, and the receiver takes off that one 255 and leaves the real one.
    receiver.append(BuildPacket(packetOf(PacketKind::CallerDataPost, "ab\xFF", 0, 1)));
    // Two data bytes get no pad, but the receiver drops a closing 255 of this kind all the same,
    // although Size says 2. The last byte sent is therefore lost.
    receiver.append(BuildPacket(packetOf(PacketKind::CallerDataPost, "a\xFF", 0, 1)));
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0].Buffer, QByteArray("ab\xFF"));
    QCOMPARE(got[1].Buffer, QByteArray("a"));
}

void TestCommandPacket::noiseIsDiscarded()
{
    const CommandPacket sent = packetOf(PacketKind::StudioStatusReply, "x\x03", 255, 2);
    PacketReceiver receiver;
    // The noise holds an end mark with no packet before it and a lone 04, and neither may start a
    // packet. The 05 05 behind the packet is thrown away as well, which leaves pending() at 0.
    receiver.append(QByteArray("\x05\x05junk\x04!") + BuildPacket(sent) + QByteArray("\x05\x05"));
    std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY(sameHeader(got[0], sent));
    QCOMPARE(got[0].Buffer, QByteArray("x\x03"));
    QCOMPARE(receiver.pending(), 0);

    // Noise alone is not kept, except a byte that may begin a start mark.
    receiver.append("garbage\x04");
    QVERIFY(!receiver.next().has_value());
    QCOMPARE(receiver.pending(), 1);
    // The 04 that was kept is the first half of a start mark. Leaving out the packet's own first
    // byte makes the receiver join the mark across two reads.
    receiver.append(BuildPacket(sent).mid(1));
    got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer, QByteArray("x\x03"));
}

void TestCommandPacket::shortBodyHasNoBuffer()
{
    // Seven body bytes are the least a packet can have; it is cut without a Buffer.
    PacketReceiver receiver;
    // The body is 0A 01 02 03 04 05 00: six header bytes, with Bank last, and a single byte where
    // Size needs two.
    receiver.append(QByteArray("\x04\x04\x0A\x01\x02\x03\x04\x05\x00\x05\x05", 11));
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].kind(), PacketKind::StudioStatusRequest);
    QCOMPARE(int(got[0].Bank), 5);
    QVERIFY(got[0].Buffer.isEmpty());
}

void TestCommandPacket::longestBuffer()
{
    CommandPacket packet = packetOf(PacketKind::LineNumbersReply, QByteArray(MaxBufferSize, 'a'));
    const QByteArray wire = BuildPacket(packet);
    // Size 7F FF is 32767, the largest signed 16-bit number. It is odd, hence the one pad byte in
    // the expected length.
    QCOMPARE(wire.size(), 12 + MaxBufferSize + 1);
    QCOMPARE(wire.mid(8, 2), QByteArray("\x7F\xFF"));
    PacketReceiver receiver;
    receiver.append(wire);
    const std::vector<CommandPacket> got = drain(receiver);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].Buffer.size(), qsizetype(MaxBufferSize));

    packet.Buffer.append('b');
    // With 32768 bytes the packet is refused as a whole: the result is empty, not a shortened
    // packet.
    QCOMPARE(BuildPacket(packet), QByteArray());
}

void TestCommandPacket::cutKeepsTheRawBody()
{
    // The body is everything between the marks, Size and pad included; the fields are those
    // next() gives.
    const CommandPacket sent = packetOf(PacketKind::LineStatusPush, "U05", 255, 2);
    PacketReceiver receiver;
    // The stray 05 in front must be skipped and not show up in the body. cut() then takes one
    // packet only, so next() still finds the second.
    receiver.append(QByteArray("\x05") + BuildPacket(sent) + BuildPacket(sent));
    const std::optional<CutPacket> cut = receiver.cut();
    QVERIFY(cut);
    QCOMPARE(cut->body, QByteArray("\x86\xFF\x02\xFF\xFF\xFF\x00\x03U05\xFF", 12));
    QVERIFY(sameHeader(cut->packet, sent));
    QCOMPARE(cut->packet.Buffer, QByteArray("U05"));
    const std::optional<CommandPacket> second = receiver.next();
    QVERIFY(second);
    QVERIFY(sameHeader(*second, sent));
    QCOMPARE(receiver.pending(), 0);
}


void TestCommandPacket::sizeAgreesWithTheCut_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("agrees");
    const auto built = [](PacketKind kind, const QByteArray &buffer) {
        return BuildPacket(packetOf(kind, buffer, 4, 1));
    };
    QTest::newRow("empty") << built(PacketKind::StudioRegister, {}) << true;
    QTest::newRow("even") << built(PacketKind::CallerDataPost, "abcd") << true;
    QTest::newRow("odd with its pad") << built(PacketKind::CallerDataPost, "abcde") << true;
    QTest::newRow("odd of a kind without pad") << built(PacketKind::CallerDataPush, "abcde")
                                               << true;
    // Size says 4 and the Buffer comes back with 3 bytes, but the body does hold four bytes behind
    // Size, and sizeAgrees() accepts that.
    QTest::newRow("a real 255 last, lost as the pad")
        << built(PacketKind::CallerDataPost, "abc\xFF") << true;
    // Size says 9, but the first 05 05 ends the body after Ann, so only 3 bytes are there.
    QTest::newRow("cut at an end mark inside its text")
        << built(PacketKind::CallerDataPost, "Ann\x05\x05rest") << false;
    // Written by hand because BuildPacket() would put in the true length: Size says 2 while four
    // data bytes follow.
    QTest::newRow("longer than its Size")
        << QByteArray("\x04\x04\x06\x00\x01\xFF\xFF\xFF\x00\x02" "abcd\x05\x05", 16) << false;
    // The 05 05 in the header is passed over, which leaves a body of seven bytes with half a Size;
    // that counts as no agreement.
    QTest::newRow("no Size") << QByteArray("\x04\x04\x06\x05\x05\xFF\xFF\xFF\x00\x05\x05", 11)
                             << false;
}

void TestCommandPacket::sizeAgreesWithTheCut()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, agrees);
    PacketReceiver receiver;
    receiver.append(wire);
    const std::optional<CutPacket> piece = receiver.cut();
    QVERIFY(piece);
    QCOMPARE(piece->sizeAgrees(), agrees);
}

QTEST_MAIN(TestCommandPacket)
#include "tst_commandpacket.moc"
