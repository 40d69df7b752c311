// Consoles that guess passwords: a flood of wrong logins from several connections leaves the
// Pod reports, the pushes and everyone else's logins flowing; the packets behind a login wait
// for its check and keep their order; refusals in a row come slower and slower.
#include "tests/server/tcpfixture.h"

#include "server/engine/linehub.h"
#include "server/service/userlookups.h"
#include "server/service/winsockint.h"

#include "platform/eventwait.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {
constexpr int Timeout = 10000;

// Whether a line-status push arrived whose slot for Pod port `port` (1-based) shows `report`.
bool hasStatus(const TcpConsole &console, int port, const QByteArray &report)
{
    for (const CommandPacket &p : console.all(PacketKind::LineStatusPush)) {
        if (p.Buffer.mid((port - 1) * 3, 3) == report)
            return true;
    }
    return false;
}

// Every login answer a console received, and how many of them accepted.
int loginAnswers(const TcpConsole &console, int *accepted = nullptr)
{
    const QList<CommandPacket> a = console.all(PacketKind::PasswordAReply);
    const QList<CommandPacket> b = console.all(PacketKind::PasswordBReply);
    if (accepted) {
        *accepted = int(std::count_if(a.begin(), a.end(),
                                      [](const CommandPacket &p) { return p.AltInfo == 'F'; }) +
                        std::count_if(b.begin(), b.end(),
                                      [](const CommandPacket &p) { return p.AltInfo == 'T'; }));
    }
    return int(a.size() + b.size());
}
} // namespace

class FaultsLoginsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void floodOfWrongLoginsHoldsUpNobody();
    void packetsBehindALoginKeepTheirOrder();
    void whatAConsoleSentBeforeItWentIsHandled();
    void aLongBacklogBehindALoginIsHandledWhole();
    void refusalsInARowComeSlower_data();
    void refusalsInARowComeSlower();

private:
    TcpFixture fixture_;
};

void FaultsLoginsTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(true);
}

void FaultsLoginsTest::cleanupTestCase()
{
    fixture_.stop();
}

void FaultsLoginsTest::floodOfWrongLoginsHoldsUpNobody()
{
    auto watcher = fixture_.loginConsole("Administrator", "Robin");
    QVERIFY(watcher);
    QVERIFY(TcpFixture::registerFor(*watcher, 1));

    // Eight connections each send fifty wrong logins for the administrator at once, both kinds.
    constexpr int Connections = 8;
    constexpr int Guesses = 50;
    std::vector<std::unique_ptr<TcpConsole>> flood;
    for (int c = 0; c < Connections; ++c) {
        flood.push_back(std::make_unique<TcpConsole>());
        QVERIFY(flood.back()->connectTo(fixture_.port()));
        QByteArray burst;
        for (int k = 0; k < Guesses; ++k) {
            const PacketKind kind =
                k % 2 ? PacketKind::PasswordARequest : PacketKind::PasswordBRequest;
            burst +=
                BuildPacket(request(kind, 1, PacketNone, PacketNone,
                                    credentials("Administrator", "guess" + QByteArray::number(k))));
        }
        flood.back()->sendRaw(burst);
    }
    // The checks have begun.
    QVERIFY(waitUntil([&] { return loginAnswers(*flood.front()) > 0; }, Timeout));

    // The test's waits run on the server's thread too: what shows that nothing waited behind
    // the guesses is how many of them had been answered by then.
    const auto guessesAnswered = [&] {
        int answered = 0;
        for (const auto &console : flood) {
            int accepted = 0;
            answered += loginAnswers(*console, &accepted);
            if (accepted != 0)
                return -1;
        }
        return answered;
    };

    // A Pod's report still reaches the registered console, its requests are answered, and a
    // correct login on a new connection does not wait behind the guesses.
    fixture_.podA().command("ring 2");
    QVERIFY2(waitUntil([&] { return hasStatus(*watcher, 2, "R01"); }, Timeout),
             "the Pod's report did not reach the console during the flood");
    int answered = guessesAnswered();
    QVERIFY(answered >= 0);
    QVERIFY2(answered < Connections * Guesses, "the Pod's report waited for every guess");
    QVERIFY(watcher->sync());
    auto late = fixture_.loginConsole("Administrator", "Robin");
    QVERIFY2(late, "a correct login was not answered during the flood");
    answered = guessesAnswered();
    QVERIFY(answered >= 0);
    QVERIFY2(answered < Connections * Guesses,
             "the correct login was answered only after every guess");
    // Everyone still served, the flood included.
    QVERIFY(late->sync());
    QVERIFY(flood.back()->isConnected());
}

void FaultsLoginsTest::packetsBehindALoginKeepTheirOrder()
{
    TcpConsole console;
    QVERIFY(console.connectTo(fixture_.port()));
    // All in one piece: a wrong login, a request dropped while logged out, a correct login,
    // then requests of a logged-in console.
    QByteArray burst;
    burst += BuildPacket(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                                 credentials("Administrator", "robin")));
    burst += BuildPacket(request(PacketKind::PodTypeRequest, 1));
    burst += BuildPacket(request(PacketKind::PasswordARequest, 1, PacketNone, PacketNone,
                                 credentials("Administrator", "Robin")));
    burst += BuildPacket(request(PacketKind::PodTypeRequest, 2));
    burst += BuildPacket(request(PacketKind::AccessRightsRequest, 1, PacketNone, PacketNone,
                                 credentials("Administrator", "wrong")));
    burst += BuildPacket(request(PacketKind::TimeSyncRequest));
    console.sendRaw(burst);
    QVERIFY(console.waitForCount(PacketKind::TimeSyncReply, 1, Timeout));

    QList<PacketKind> kinds;
    for (const CommandPacket &p : console.received())
        kinds << p.kind();
    QCOMPARE(kinds, (QList<PacketKind>{PacketKind::PasswordBReply, PacketKind::PasswordAReply,
                                       PacketKind::PodTypeReply, PacketKind::AccessRightsReply,
                                       PacketKind::TimeSyncReply}));
    const QList<CommandPacket> &got = console.received();
    QCOMPARE(got.at(0).AltInfo, quint8('F'));
    QCOMPARE(got.at(1).AltInfo, quint8('F'));
    QCOMPARE(got.at(2).Buffer, QByteArray("2"));
    QCOMPARE(got.at(3).Buffer, QByteArray());
}

void FaultsLoginsTest::whatAConsoleSentBeforeItWentIsHandled()
{
    // A login and a profile, and the connection closed at once: the profile waits for the
    // login's check, and is stored all the same.
    const qint32 wren = TcpFixture::addUser("Wren", "Nest");
    QVERIFY(wren != NoUserID);
    TcpConsole console;
    QVERIFY(console.connectTo(fixture_.port()));
    const QByteArray profile = "Wren\x03" + QByteArray(40, 'w');
    console.sendRaw(BuildPacket(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                                        credentials("Wren", "Nest"))) +
                    BuildPacket(request(PacketKind::UserProfileSave, PacketNone, PacketNone,
                                        PacketNone, "Wren\x03" + profile)));
    console.close();
    QTRY_COMPARE_WITH_TIMEOUT(fixture_.storedProfile("Wren").first, QString::fromLatin1(profile),
                              Timeout);
}

void FaultsLoginsTest::aLongBacklogBehindALoginIsHandledWhole()
{
    // More than the connection takes in while the login is checked: the rest stays with the
    // network until the check is over, and nothing is lost.
    constexpr int Requests = 20000;
    TcpConsole console;
    QVERIFY(console.connectTo(fixture_.port()));
    QByteArray burst = BuildPacket(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                                           credentials("Administrator", "Robin")));
    const QByteArray sync = BuildPacket(request(PacketKind::TimeSyncRequest));
    for (int k = 0; k < Requests; ++k)
        burst += sync;
    QVERIFY(burst.size() > 2 * WinsockInt::MaxReceiveBuffer);
    console.sendRaw(burst);
    QVERIFY(console.waitForCount(PacketKind::TimeSyncReply, Requests, 30000));
    QCOMPARE(console.received().first().kind(), PacketKind::PasswordBReply);
    QCOMPARE(console.received().first().AltInfo, quint8('T'));
    QCOMPARE(console.received().size(), Requests + 1);
}

void FaultsLoginsTest::refusalsInARowComeSlower_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("first") << 0 << 50;
    QTest::newRow("second") << 1 << 100;
    QTest::newRow("sixth") << 5 << 1600;
    QTest::newRow("seventh reaches the longest") << 6 << 3000;
    QTest::newRow("many") << 1000 << 3000;
}

void FaultsLoginsTest::refusalsInARowComeSlower()
{
    QFETCH(int, before);
    QFETCH(int, delayMs);
    QCOMPARE(WinsockInt::RefusalDelayMs(before), delayMs);
}

QTEST_MAIN(FaultsLoginsTest)
#include "tst_faults_logins.moc"
