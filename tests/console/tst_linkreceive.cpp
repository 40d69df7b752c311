/*
 * Drives the receive buffer directly, without a socket or a timer. Bytes go in through append(),
 * which cuts them into packets and keeps an unfinished rest; dispatchAll(), dispatch() and take()
 * bring the packets out in order of arrival. The tests check this order when handlers throw, start
 * another dispatch or append more, and they check the limits on unfinished bytes and on queued
 * packets. Failures are counted in the text of the debug window, so debug mode has to be on before
 * the first test. The last test covers NullRemove, which strips bytes 0 from both ends of a text.
 */
#include "common/commandpacket.h"
#include "common/debugform.h"
#include "common/trace.h"
#include "console/link/receivebuffer.h"

#include <QPlainTextEdit>
#include <QTest>

#include <stdexcept>

// The receive buffer of the server link: what a tick hands to the handlers, and how it copes
// with handlers that fail or start another tick, and with a server that never ends a packet.

namespace {
QByteArray wireOf(quint8 cmd, QByteArray buffer = {}, quint8 line = 255)
{
    CommandPacket packet;
    packet.CMD = cmd;
    packet.LineNo = line;
    packet.GroupNo = 1;
    packet.Buffer = std::move(buffer);
    return BuildPacket(packet);
}

// Counts over all the text the window holds, so callers compare the count before and after.
// Without a window the count is 0.
int traceCount(const QString &text)
{
    DebugForm *window = DebugWindow();
    return window ? int(window->Text1->toPlainText().count(text)) : 0;
}

// Reduces a packet to kind and Buffer, such as "127|F00F01", so that whole sequences can be
// compared as lists.
QByteArray describe(const CutPacket &cut)
{
    return QByteArray::number(cut.packet.CMD) + '|' + cut.packet.Buffer;
}
} // namespace

using ByteList = QList<QByteArray>;

class TestLinkReceive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dispatch_data();
    void dispatch();
    void nestedTickReturnsAtOnceAndTheRunningLoopHandlesTheRest();
    void packetArrivingDuringAHandlerIsHandledInTheSameTick();
    void bytesWithoutAnEndMarkAreCapped();
    void clearDropsTheBrokenPacketOfTheOldConnection();
    void roomAndTurnsOfABacklog();
    void nullRemove_data();
    void nullRemove();
};

// Qt Test runs this once, before the other tests. The trace counts in dispatch() depend on it.
void TestLinkReceive::initTestCase()
{
    SetTraceModule(QStringLiteral("TextWrit"));
    SetDebugMode(true);
}

void TestLinkReceive::dispatch_data()
{
    QTest::addColumn<ByteList>("arrivals");
    // Kinds for which the handler throws, each time a packet of that kind comes.
    QTest::addColumn<QList<int>>("failingKinds");
    // Per arrival, the packets its tick handled.
    QTest::addColumn<QList<ByteList>>("handled");
    QTest::addColumn<int>("traces");

    const QByteArray table = wireOf(127, "F00F01");
    const QByteArray push = wireOf(134, "U05");
    QTest::newRow("joined arrivals, one tick") << ByteList{table + push} << QList<int>{}
                                               << QList<ByteList>{{"127|F00F01", "134|U05"}} << 0;
    // The cut after 9 bytes falls inside the 10-byte header, between the two bytes of Size. The
    // first tick must handle only the complete packet and keep the piece for the second arrival.
    QTest::newRow("split arrival waits for its end mark")
        << ByteList{table + push.left(9), push.mid(9)} << QList<int>{}
        << QList<ByteList>{{"127|F00F01"}, {"134|U05"}} << 0;
    QTest::newRow("unknown kinds reach the dispatcher, which drops them")
        << ByteList{wireOf(138) + wireOf(0, "x") + wireOf(200, "yz") + push} << QList<int>{}
        << QList<ByteList>{{"138|", "0|x", "200|yz", "134|U05"}} << 0;
    // Kind 127 comes once in each arrival and fails both times, which makes two traces; packet 134
    // behind the first failure is still handled.
    QTest::newRow("a failing handler is traced and the next packet handled")
        << ByteList{table + push, wireOf(127, "F00")} << QList<int>{127}
        << QList<ByteList>{{"127|F00F01", "134|U05"}, {"127|F00"}} << 2;
}

void TestLinkReceive::dispatch()
{
    QFETCH(ByteList, arrivals);
    QFETCH(QList<int>, failingKinds);
    QFETCH(QList<ByteList>, handled);
    QFETCH(int, traces);

    const QString failure =
        QStringLiteral("Cuebird_WinsTimer_Timer Error - Subscript out of range");
    // The window keeps the traces of earlier rows, so only the difference counts for this one.
    const int tracedBefore = traceCount(failure);
    ReceiveBuffer buffer;
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        QVERIFY(buffer.append(arrivals.at(i)));
        ByteList seen;
        buffer.dispatchAll("Cuebird_WinsTimer_Timer", [&](const CutPacket &cut) {
            // Noted before the throw, so a packet whose handler fails still appears in the list of
            // handled ones.
            seen.append(describe(cut));
            if (failingKinds.contains(cut.packet.CMD))
                throw std::runtime_error("Subscript out of range");
        });
        QCOMPARE(seen, handled.at(i));
        // A failed packet must not stay queued, or the next tick would hand it over again.
        QCOMPARE(buffer.packetsWaiting(), 0);
    }
    QCOMPARE(traceCount(failure) - tracedBefore, traces);
}

// The inner call returns without taking a packet, so the three packets keep their order and none
// is handled inside the handler of another.
void TestLinkReceive::nestedTickReturnsAtOnceAndTheRunningLoopHandlesTheRest()
{
    ReceiveBuffer buffer;
    QVERIFY(buffer.append(wireOf(139, "XX") + wireOf(129, "1\x03") + wireOf(130, "\x03")));
    ByteList outer;
    ByteList nested;
    buffer.dispatchAll("Cuebird_WinsTimer_Timer", [&](const CutPacket &cut) {
        outer.append(describe(cut));
        // A handler that waits lets a tick run inside it: it must handle nothing.
        buffer.dispatchAll("Cuebird_WinsTimer_Timer",
                           [&](const CutPacket &inner) { nested.append(describe(inner)); });
    });
    QCOMPARE(outer, (ByteList{"139|XX", "129|1\x03", "130|\x03"}));
    QVERIFY(nested.isEmpty());
    // The mark of a running loop has to be cleared at the end; while it is set, further ticks
    // handle nothing.
    QVERIFY(!buffer.dispatching());
}

void TestLinkReceive::packetArrivingDuringAHandlerIsHandledInTheSameTick()
{
    ReceiveBuffer buffer;
    QVERIFY(buffer.append(wireOf(139, "XX")));
    ByteList seen;
    buffer.dispatchAll("Cuebird_WinsTimer_Timer", [&](const CutPacket &cut) {
        seen.append(describe(cut));
        // Only the first packet adds another. If the handler did so for 131 as well, the loop
        // would find a new packet each time and never end.
        if (cut.packet.CMD == 139)
            QVERIFY(buffer.append(wireOf(131, "1")));
    });
    QCOMPARE(seen, (ByteList{"139|XX", "131|1"}));
}

void TestLinkReceive::bytesWithoutAnEndMarkAreCapped()
{
    ReceiveBuffer buffer;
    // A complete 10-byte header, but no end mark follows, so these bytes can only wait. The fill
    // in the next line brings them to exactly MaxWaiting, which is still accepted.
    const QByteArray start = QByteArray::fromHex("04048CFF01FFFFFF") + QByteArray(2, '\0');
    QVERIFY(buffer.append(start + QByteArray(ReceiveBuffer::MaxWaiting - start.size(), 'a')));
    QCOMPARE(buffer.bytesWaiting(), ReceiveBuffer::MaxWaiting);
    // One byte more than may wait: all of it goes.
    QVERIFY(!buffer.append("a"));
    QCOMPARE(buffer.bytesWaiting(), 0);
    // The link goes on with the next packet.
    QVERIFY(buffer.append(QByteArray("tail of the dropped packet\x05\x05") + wireOf(131, "1")));
    // The tail has no start mark and is skipped up to the next packet, so the first one taken is
    // 131.
    std::optional<CutPacket> next = buffer.take();
    QVERIFY(next);
    QCOMPARE(describe(*next), QByteArray("131|1"));

    // Complete packets never count against the cap, however many arrive at once.
    QByteArray many;
    // More than twice the cap arrives in one call, but in finished packets. bytesWaiting() counts
    // only the unfinished rest, which is 0 here.
    while (many.size() <= 2 * ReceiveBuffer::MaxWaiting)
        many += wireOf(127, QByteArray(60, 'F'));
    QVERIFY(buffer.append(many));
    QCOMPARE(buffer.bytesWaiting(), 0);
}

void TestLinkReceive::clearDropsTheBrokenPacketOfTheOldConnection()
{
    ReceiveBuffer buffer;
    // One whole packet and the first 12 bytes of a second: its header and two bytes of Buffer.
    // clear() must drop both, or the next connection's first bytes would be joined to the old
    // piece.
    QVERIFY(buffer.append(wireOf(139, "XX") + wireOf(127, "F00F01").left(12)));
    buffer.clear();
    QCOMPARE(buffer.packetsWaiting(), 0);
    QCOMPARE(buffer.bytesWaiting(), 0);
    QVERIFY(buffer.append(wireOf(131, "2")));
    std::optional<CutPacket> next = buffer.take();
    QVERIFY(next);
    QCOMPARE(describe(*next), QByteArray("131|2"));
}

void TestLinkReceive::roomAndTurnsOfABacklog()
{
    ReceiveBuffer buffer;
    QCOMPARE(buffer.room(), ReceiveBuffer::MaxQueued);
    const QByteArray one = wireOf(135, QByteArray(40, 'm'));
    while (buffer.room() > 0)
        QVERIFY(buffer.append(one));
    // A full buffer has no room: nothing more is read until packets are handled.
    const int held = buffer.packetsWaiting();
    // The 4 bytes not counted per packet are the start and end marks, two bytes each.
    QCOMPARE(buffer.queuedBytes(), held * int(one.size() - 4));
    // room() has to come out as 0 and not below it, wherever the last packet ended.
    QCOMPARE(buffer.room(), 0);
    // A turn handles as many as it is given; the rest is left, and the room comes back.
    int handled = 0;
    // The result tells whether packets are left: true after 10 of them, false once the queue is
    // empty. The second call allows more than the held - 10 that remain, and stops when they run
    // out.
    QVERIFY(buffer.dispatch(
        "Cuebird_WinsTimer_Timer", [&](const CutPacket &) { ++handled; }, 10));
    QCOMPARE(handled, 10);
    QCOMPARE(buffer.packetsWaiting(), held - 10);
    QVERIFY(!buffer.dispatch(
        "Cuebird_WinsTimer_Timer", [&](const CutPacket &) { ++handled; }, held));
    QCOMPARE(handled, held);
    QCOMPARE(buffer.queuedBytes(), 0);
    QCOMPARE(buffer.room(), ReceiveBuffer::MaxQueued);
}

// The lengths are given because a QByteArray made from a bare literal ends at its first byte 0. In
// "inner byte 0 kept", four bytes become three: only the leading 0 goes, as the other stands
// between two letters.
void TestLinkReceive::nullRemove_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("cleaned");
    QTest::newRow("both ends") << QByteArray("\0\0ab\0", 5) << QByteArray("ab");
    QTest::newRow("only bytes 0") << QByteArray("\0\0\0", 3) << QByteArray();
    QTest::newRow("inner byte 0 kept") << QByteArray("\0a\0b", 4) << QByteArray("a\0b", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("nothing to remove") << QByteArray("Al") << QByteArray("Al");
}

void TestLinkReceive::nullRemove()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, cleaned);
    QCOMPARE(NullRemove(text), cleaned);
    // The text passed is cleaned as well.
    QCOMPARE(text, cleaned);
}

QTEST_MAIN(TestLinkReceive)
#include "tst_linkreceive.moc"
