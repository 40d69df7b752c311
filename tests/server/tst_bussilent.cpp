// Peers that register and never read cannot use up the bus's pending-reply places of Linehub's
// connection: what Linehub knows of a peer (its unanswered calls, its give-ups) lasts until the
// peer leaves the bus, and calls to peers that left one unanswered are bounded in all. On a bus
// whose reply limit per connection is small, a hundred such peers registering again every
// three seconds never make a working console's pushes fail, also once they hold every place
// Linehub allows them and an answer of the console comes late. LH_SILENT_SECONDS sets how long.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/limitedbus.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int SilentPeers = 100;
// The bus's pending-reply places per connection: far fewer than a hundred peers' give-ups
// would hold (eleven calls each).
constexpr int ReplyLimit = 300;
constexpr int DefaultSeconds = 40;
} // namespace

class SilentPeersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aHundredSilentPeersNeverFailAWorkingConsole();
};

void SilentPeersTest::aHundredSilentPeersNeverFailAWorkingConsole()
{
    LimitedBus bus(ReplyLimit);
    QVERIFY(bus.start());
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    qputenv("COM5", device.toLocal8Bit());
    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    BusService service;
    QVERIFY(service.start(QDBusConnection::connectToBus(bus.address(), QStringLiteral("linehub")),
                          bus.address()));
    Linehub &w = harness.start();
    w.pods()->QueryTimer->stop();
    QVERIFY(w.pods()->isOpen(0));

    ConsoleProcess working(bus.environment());
    QVERIFY(working.start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(working.waitForLine("ADD true"));
    QVERIFY(working.waitForCalls(12, 30000));

    const int seconds = qEnvironmentVariableIntValue("LH_SILENT_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("LH_SILENT_SECONDS")
                            : DefaultSeconds;
    QProcess peers;
    peers.setProcessEnvironment(bus.environment());
    peers.start(buildPath(QStringLiteral("tests/server/busstorm")),
                {QStringLiteral("crowd"), QString::number(SilentPeers),
                 QString::number(seconds + 130), QStringLiteral("3")});
    QVERIFY(peers.waitForStarted(10000));
    QVERIFY(waitUntil([&] { return peers.readAllStandardOutput().contains("READY"); }, 60000));

    // Once each of them has been given up, their unanswered calls hold every place Linehub
    // allows them at the bus.
    QVERIFY(waitUntil([&] { return lostUserLines(w) >= SilentPeers; }, 120000));
    // An answer that comes later than a call is tried (a busy machine) is no failure of a
    // console that answers: it is not given up for the places the silent peers hold.
    working.send("delay 1500");
    working.clear();
    pod.command("state 2 R");
    QVERIFY(working.waitForCalls(1, 30000));
    working.send("delay 0");

    const auto dropped = [&] { return working.lines().contains("SIGNAL RegistrationDropped"); };
    // A report every half second or so; each must reach the working console.
    QElapsedTimer clock;
    clock.start();
    char letter = 'R';
    int pushes = 0;
    qint64 slowest = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        letter = letter == 'N' ? 'R' : 'N';
        working.clear();
        QElapsedTimer push;
        push.start();
        pod.command("state 2 " + QByteArray(1, letter));
        const auto arrived = [&] {
            for (const QByteArray &call : working.calls()) {
                if (call.startsWith("ReturnCommand ") && call.at(17) == letter)
                    return true;
            }
            return false;
        };
        waitUntil([&] { return arrived() || dropped(); }, 30000);
        QVERIFY2(!dropped(), qPrintable(QStringLiteral("the working console was given up before "
                                                       "push %1")
                                            .arg(pushes + 1)));
        QVERIFY2(arrived(), qPrintable(QStringLiteral("push %1 did not arrive; %2 of the working "
                                                      "console's answers refused")
                                           .arg(pushes + 1)
                                           .arg(working.refusedCount())));
        slowest = std::max(slowest, push.elapsed());
        ++pushes;
        QTest::qWait(500);
        QVERIFY2(!dropped(), qPrintable(QStringLiteral("the working console was given up after "
                                                       "push %1")
                                            .arg(pushes)));
    }
    qInfo("%d pushes over %d s beside %d silent peers all arrived, the slowest in %lld ms", pushes,
          seconds, SilentPeers, slowest);
    peers.kill();
    peers.waitForFinished(10000);
}

QTEST_MAIN(SilentPeersTest)
#include "tst_bussilent.moc"
