// Consoles over TCP: what their requests do and what comes back. Line commands arriving on
// the Pod simulators, the pushes of state reports, caller data, flash messages and the next
// call, and every look-up reply byte for byte.
#include "tests/server/tcpfixture.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/userlookups.h"

#include "common/datetimetext.h"
#include "common/podprotocol.h"

#include <QDateTime>
#include <QTest>

namespace {

// A packet of the server as it must look on the wire, written out byte by byte: no line,
// AltInfo 255 unless given, Console and Bank 255, Size high byte first, the pad when asked.
QByteArray wire(quint8 cmd, quint8 group, const QByteArray &buffer, bool pad, quint8 altInfo = 0xff)
{
    QByteArray bytes("\x04\x04", 2);
    bytes += char(cmd);
    bytes += '\xff';
    bytes += char(group);
    bytes += char(altInfo);
    bytes += "\xff\xff";
    bytes += char(buffer.size() >> 8);
    bytes += char(buffer.size() & 0xff);
    bytes += buffer;
    if (pad)
        bytes += '\xff';
    return bytes + "\x05\x05";
}

// Studio B's status: the Pod port of each of its 16 lines, 0 for lines 17 to 20, then both
// hybrids and both phone sets.
QByteArray studioBStatus()
{
    QByteArray status;
    for (int j = 1; j <= 20; ++j)
        status += QByteArray::number(TcpFixture::StudioBPorts.value(j - 1, 0)) + '\x03';
    return status + "True\x03True\x03True\x03True\x03";
}

// The line names of studio B, 10 characters a studio line: Pod B's port p carries line 10 + p.
QByteArray studioBLineNames()
{
    QByteArray names;
    for (int j = 1; j <= 20; ++j) {
        const int port = TcpFixture::StudioBPorts.value(j - 1, 0);
        names += (port ? "Line " + QByteArray::number(10 + port) : QByteArray("00"))
                     .leftJustified(10, ' ');
    }
    return names;
}

// A time sent by the server: in the shared form, and now give or take a minute.
bool isServerTime(const QByteArray &text)
{
    const QDateTime when = ParseDateTime(text);
    return when.isValid() && qAbs(when.secsTo(QDateTime::currentDateTime())) < 60;
}

} // namespace

class TcpRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void stateReportReachesTheStudiosConsoles();
    void lineCommandsReachThePod_data();
    void lineCommandsReachThePod();
    void callerDataFlashAndNextCallRoundTrip();
    void lookUpRepliesByteForByte();
    void checkedLookUps();

private:
    TcpFixture fixture_;
    QByteArray served_;
};

void TcpRequestsTest::init()
{
    // One server per test function; the rows of a table share it.
    if (served_ == QTest::currentTestFunction())
        return;
    served_ = QTest::currentTestFunction();
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void TcpRequestsTest::cleanupTestCase()
{
    fixture_.stop();
}

void TcpRequestsTest::stateReportReachesTheStudiosConsoles()
{
    auto a1 = fixture_.openConsole();
    auto a2 = fixture_.openConsole();
    auto b = fixture_.openConsole();
    QVERIFY(a1 && a2 && b);
    QVERIFY(TcpFixture::registerFor(*a1, 1));
    QVERIFY(TcpFixture::registerFor(*a2, 1));
    QVERIFY(TcpFixture::registerFor(*b, 2));
    for (TcpConsole *c : {a1.get(), a2.get(), b.get()})
        c->clear();

    // Port 3 of Pod A rings: both consoles of studio A get Pod A's whole string.
    fixture_.podA().command("ring 3");
    QByteArray expected = InitialStatus(1);
    expected.replace(6, 3, "R02");
    for (TcpConsole *c : {a1.get(), a2.get()}) {
        auto push = c->take(PacketKind::LineStatusPush);
        QVERIFY(push);
        QCOMPARE(push->GroupNo, quint8(1));
        QCOMPARE(push->LineNo, PacketNone);
        QCOMPARE(push->Buffer, expected);
    }
    QVERIFY(b->sync());
    QCOMPARE(b->count(PacketKind::LineStatusPush), 0);

    // Pod B's port 5 is studio B's line 13: studio B's own string changes in its slot 13.
    fixture_.podB().command("ring 5");
    auto pushB = b->take(PacketKind::LineStatusPush);
    QVERIFY(pushB);
    QCOMPARE(pushB->GroupNo, quint8(2));
    QCOMPARE(pushB->Buffer.mid(36, 3), QByteArray("R04"));
    QVERIFY(a1->sync());
    QCOMPARE(a1->count(PacketKind::LineStatusPush), 1);

    // A key on Pod A goes to studio A's consoles as the three characters and the pad.
    a1->clear();
    fixture_.podA().command("key 05");
    auto key = a1->take(PacketKind::LineStatusPush);
    QVERIFY(key);
    QCOMPARE(key->Buffer, QByteArray("U05"));
    QVERIFY(a1->raw().contains(wire(134, 1, "U05", true)));
    QVERIFY(a2->take(PacketKind::LineStatusPush));
    QVERIFY(b->sync());
    QCOMPARE(b->count(PacketKind::LineStatusPush), 1);
}

void TcpRequestsTest::lineCommandsReachThePod_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("altInfo");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("message"); // empty: nothing reaches the Pod

    QTest::newRow("N on hybrid 1") << 1 << 4 << 0 << QByteArray("N") << QByteArray("N04");
    QTest::newRow("N on hybrid 2") << 1 << 8 << 1 << QByteArray("N") << QByteArray("C08");
    QTest::newRow("P on phone 1") << 1 << 13 << 0 << QByteArray("P") << QByteArray("P13");
    QTest::newRow("P on phone 2") << 1 << 3 << 1 << QByteArray("P") << QByteArray("O03");
    QTest::newRow("F on phone 1 drops the phone")
        << 1 << 5 << 0 << QByteArray("F") << QByteArray("P14");
    QTest::newRow("F on phone 2") << 1 << 5 << 1 << QByteArray("F") << QByteArray("O14");
    QTest::newRow("F on no phone") << 1 << 5 << 255 << QByteArray("F") << QByteArray("F05");
    QTest::newRow("H on phone 2") << 1 << 2 << 1 << QByteArray("H") << QByteArray("O13");
    QTest::newRow("H on no phone") << 1 << 2 << 66 << QByteArray("H") << QByteArray("H02");
    QTest::newRow("S on phone 1") << 1 << 2 << 0 << QByteArray("S") << QByteArray("P15");
    QTest::newRow("V as S") << 1 << 7 << 1 << QByteArray("V") << QByteArray("S07");
    QTest::newRow("X without a line") << 1 << 255 << 255 << QByteArray("X") << QByteArray("X");
    QTest::newRow("R without a line") << 1 << 255 << 255 << QByteArray("R") << QByteArray("R");
    QTest::newRow("first byte only") << 1 << 2 << 0 << QByteArray("NCX") << QByteArray("N02");
    QTest::newRow("type 2: line 13 on port 5")
        << 2 << 12 << 0 << QByteArray("N") << QByteArray("N04");
    QTest::newRow("type 2: line 2 on port 14")
        << 2 << 1 << 255 << QByteArray("H") << QByteArray("H13");
    QTest::newRow("type 2: X unchanged") << 2 << 255 << 255 << QByteArray("X") << QByteArray("X");
    // A screener phone's drop, hold and ready name the phone's function, not studio lines 14
    // to 16 (which are on ports 20 to 22 here).
    QTest::newRow("type 2: F on phone 1") << 2 << 4 << 0 << QByteArray("F") << QByteArray("P14");
    QTest::newRow("type 2: H on phone 1") << 2 << 4 << 0 << QByteArray("H") << QByteArray("P13");
    QTest::newRow("type 2: S on phone 1") << 2 << 4 << 0 << QByteArray("S") << QByteArray("P15");
    QTest::newRow("type 2: F on phone 2") << 2 << 6 << 1 << QByteArray("F") << QByteArray("O14");
    QTest::newRow("type 2: H on phone 2") << 2 << 6 << 1 << QByteArray("H") << QByteArray("O13");
    QTest::newRow("type 2: S on phone 2") << 2 << 6 << 1 << QByteArray("S") << QByteArray("O15");
    // Taking studio line 14 on screener phone 1 still takes the port of that line.
    QTest::newRow("type 2: P takes line 14")
        << 2 << 13 << 0 << QByteArray("P") << QByteArray("P19");
    QTest::newRow("type 2: P takes line 16 on phone 2")
        << 2 << 15 << 1 << QByteArray("P") << QByteArray("O21");
    QTest::newRow("P on neither phone") << 1 << 3 << 65 << QByteArray("P") << QByteArray();
    QTest::newRow("N on neither hybrid") << 1 << 3 << 255 << QByteArray("N") << QByteArray();
}

void TcpRequestsTest::lineCommandsReachThePod()
{
    QFETCH(int, group);
    QFETCH(int, line);
    QFETCH(int, altInfo);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, message);
    auto console = fixture_.openConsole();
    QVERIFY(console);
    PodsimProcess &pod = group == 1 ? fixture_.podA() : fixture_.podB();
    const QList<QByteArray> before = TcpFixture::commands(pod);

    console->send(
        request(PacketKind::PodCommandPost, quint8(group), quint8(line), quint8(altInfo), data));
    // A command that must not arrive is followed by one that must, which shows it did not.
    if (message.isEmpty())
        console->send(request(PacketKind::PodCommandPost, quint8(group), 255, 255, "R"));
    const QByteArray arriving = message.isEmpty() ? QByteArray("R") : message;
    QVERIFY(pod.waitForReceived(arriving, int(before.count(arriving)) + 1));
    QCOMPARE(TcpFixture::commands(pod).mid(before.size()), QList<QByteArray>{arriving});
}

void TcpRequestsTest::callerDataFlashAndNextCallRoundTrip()
{
    auto a1 = fixture_.openConsole();
    auto a2 = fixture_.openConsole();
    QVERIFY(a1 && a2);
    QVERIFY(TcpFixture::registerFor(*a1, 1));
    QVERIFY(TcpFixture::registerFor(*a2, 1));
    a1->clear();
    a2->clear();

    // Caller data goes to every console of the studio, the sender included, unpadded.
    const QByteArray data = " 4711\x02"
                            "Ann\x02"
                            "Leeds\x02"
                            "first time\x02";
    a1->send(request(PacketKind::CallerDataPost, 1, 2, PacketNone, data));
    for (TcpConsole *c : {a1.get(), a2.get()}) {
        QVERIFY(c->take(PacketKind::CallerDataPush));
        QVERIFY(c->raw().contains(wire(133, 1, data, false).replace(3, 1, "\x02")));
    }

    a2->send(request(PacketKind::FlashMessagePost, 1, PacketNone, PacketNone,
                     "255\x02"
                     "16777215\x02"
                     "Bob\x03"
                     "On air in 5"));
    for (TcpConsole *c : {a1.get(), a2.get()}) {
        auto flash = c->take(PacketKind::FlashMessagePush);
        QVERIFY(flash);
        QCOMPARE(flash->GroupNo, quint8(1));
        QCOMPARE(flash->Buffer, QByteArray("255\x02"
                                           "16777215\x02"
                                           "Bob\x03"
                                           "On air in 5"));
    }
    // Without separators the whole text is the message, with colours 0 and 0.
    a2->send(request(PacketKind::FlashMessagePost, 1, PacketNone, PacketNone, "Hello"));
    auto plain = a1->take(PacketKind::FlashMessagePush);
    QVERIFY(plain);
    QCOMPARE(plain->Buffer, QByteArray("0\x02"
                                       "0\x02"
                                       "Hello"));

    a1->send(request(PacketKind::NextCallPost, 1, 3));
    for (TcpConsole *c : {a1.get(), a2.get()}) {
        auto next = c->take(PacketKind::NextCallPush);
        QVERIFY(next);
        QCOMPARE(next->LineNo, quint8(3));
        QCOMPARE(next->Buffer, QByteArray());
    }
    QCOMPARE(Model().studio(1)->NextCall, qint16(4));
    a1->send(request(PacketKind::NextCallPost, 1, PacketNone));
    auto none = a2->take(PacketKind::NextCallPush);
    QVERIFY(none);
    QCOMPARE(none->LineNo, PacketNone);
    QCOMPARE(Model().studio(1)->NextCall, qint16(256));

    // A console that registers now gets all of it, the caller data without its sender.
    auto late = fixture_.openConsole();
    QVERIFY(late);
    QVERIFY(TcpFixture::registerFor(*late, 1));
    const QList<CommandPacket> lines = late->all(PacketKind::CallerDataPush);
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.at(2).LineNo, quint8(2));
    QCOMPARE(lines.at(2).Buffer, QByteArray("\x02"
                                            "Ann\x02"
                                            "Leeds\x02"
                                            "first time\x02"));
    QCOMPARE(lines.at(3).Buffer, QByteArray());
    QCOMPARE(late->all(PacketKind::FlashMessagePush).value(0).Buffer, QByteArray("0\x02"
                                                                                 "0\x02"
                                                                                 "Hello"));
    QCOMPARE(late->all(PacketKind::NextCallPush).value(0).LineNo, PacketNone);
}

void TcpRequestsTest::lookUpRepliesByteForByte()
{
    auto console = fixture_.openConsole();
    QVERIFY(console);
    const QByteArray names = "Studio A\x03Studio B\x03";
    const auto exchange = [&](const CommandPacket &packet, int replies) {
        console->clear();
        console->send(packet);
        for (int i = 0; i < replies; ++i) {
            if (!console->next())
                return QByteArray();
        }
        return console->raw();
    };

    // An open session without a name may use every group.
    QCOMPARE(exchange(request(PacketKind::StudioListRequest), 2),
             wire(128, 255, names, false) + wire(146, 255, names, false));
    QCOMPARE(exchange(request(PacketKind::StudioStatusRequest, 2), 1),
             wire(129, 2, studioBStatus(), false)); // 68 bytes
    // The others carry the connection group: none yet.
    QCOMPARE(exchange(request(PacketKind::PodTypeRequest, 2), 1), wire(131, 0, "2", true));
    QCOMPARE(exchange(request(PacketKind::PodTypeRequest, 7), 1), wire(131, 0, "0", true));
    QCOMPARE(exchange(request(PacketKind::LineNumbersRequest, 2), 1),
             wire(132, 0, studioBLineNames(), false));
    QCOMPARE(exchange(request(PacketKind::LineStatusRequest, 2), 1),
             wire(127, 0, Model().studio(2)->Current_Status, false));
    QCOMPARE(Model().studio(2)->Current_Status.size(), 90);

    // Times: every line of studio B free (no time), or "?" while Linehub's query pass has not
    // read its port yet; lines 17 to 20 have no port; then the server's clock.
    const QByteArray times = exchange(request(PacketKind::TimesRequest, 2), 1);
    const QByteArray timesBuffer = console->received().value(0).Buffer;
    const QList<QByteArray> items = timesBuffer.split('\x03');
    QCOMPARE(items.size(), 22);
    for (int j = 0; j < 20; ++j)
        QVERIFY2(items.at(j).isEmpty() || (j < 16 && items.at(j) == "?"), timesBuffer.constData());
    QVERIFY(timesBuffer.endsWith('\x03'));
    QVERIFY2(isServerTime(items.at(20)), timesBuffer.constData());
    QCOMPARE(times, wire(130, 0, timesBuffer, timesBuffer.size() % 2 == 1));

    const QByteArray sync = exchange(request(PacketKind::TimeSyncRequest), 1);
    const QByteArray now = console->received().value(0).Buffer;
    QVERIFY2(isServerTime(now), now.constData());
    QCOMPARE(sync, wire(142, 0, now, now.size() % 2 == 1));

    // Registering makes the group the connection group of later replies.
    console->send(request(PacketKind::StudioRegister, 1));
    QVERIFY(console->take(PacketKind::NextCallPush));
    QCOMPARE(exchange(request(PacketKind::PodTypeRequest, 2), 1), wire(131, 1, "2", true));
}

void TcpRequestsTest::checkedLookUps()
{
    const qint32 bob = TcpFixture::addUser("Bob", "secret");
    fixture_.setRights(bob, 1, BlockedRights);
    QByteArray rightsB = DefaultRights;
    rightsB[10] = '\x1f';
    fixture_.setRights(bob, 2, rightsB);
    fixture_.window().setPasswordRequired(true);
    auto console = fixture_.loginConsole("Bob", "secret", 2);
    QVERIFY(console);
    const auto exchange = [&](const CommandPacket &packet, int replies) {
        console->clear();
        console->send(packet);
        for (int i = 0; i < replies; ++i) {
            if (!console->next())
                return QByteArray();
        }
        return console->raw();
    };
    const QByteArray good = credentials("Bob", "secret");
    const QByteArray bad = credentials("Bob", "Secret");

    // The user's own groups: studio A is blocked, and the odd length gets its pad.
    QCOMPARE(exchange(request(PacketKind::StudioListRequest), 2),
             wire(128, 255, "Studio A\x03Studio B\x03", false) +
                 wire(146, 255, "Studio B\x03", true));
    QCOMPARE(exchange(request(PacketKind::AccessRightsRequest, 2, PacketNone, PacketNone, good), 1),
             wire(144, 2, rightsB, false));
    QCOMPARE(exchange(request(PacketKind::AccessRightsRequest, 1, PacketNone, PacketNone, good), 1),
             wire(144, 1, BlockedRights, false));
    QCOMPARE(exchange(request(PacketKind::AccessRightsRequest, 2, PacketNone, PacketNone, bad), 1),
             wire(144, 2, {}, false));
    QCOMPARE(exchange(request(PacketKind::FirstUnblockedRequest, PacketNone, PacketNone, PacketNone,
                              good),
                      1),
             wire(145, 2, rightsB, false));
    QCOMPARE(
        exchange(
            request(PacketKind::FirstUnblockedRequest, PacketNone, PacketNone, PacketNone, bad), 1),
        wire(145, 255, {}, false));
    // The login replies, both kinds, without pad.
    QCOMPARE(exchange(request(PacketKind::PasswordARequest, 2, PacketNone, PacketNone, good), 1),
             wire(139, 0, rightsB, false, 'F'));
    fixture_.window().setPasswordRequired(false);
    QCOMPARE(exchange(request(PacketKind::PasswordARequest, 2, PacketNone, PacketNone, bad), 1),
             wire(139, 0, "XX", false, 'F'));
    QCOMPARE(exchange(request(PacketKind::PasswordBRequest, 2, PacketNone, PacketNone, bad), 1),
             wire(126, 0, {}, false, 'F'));
}

QTEST_MAIN(TcpRequestsTest)
#include "tst_tcp_requests.moc"
