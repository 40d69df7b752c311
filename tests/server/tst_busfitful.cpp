// A bus peer that answers one push in five holds no more of Linehub's calls at the bus than one
// that never answers: beside a working console, on a bus of 150 pending-reply places per
// connection, the working console misses no push, the fitful peer is given up and refused while
// its calls hold their places, and a console that comes later is pushed. LH_FITFUL_SECONDS sets
// how long (past four minutes, raise QTEST_FUNCTION_TIMEOUT too).
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/limitedbus.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/podports.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

namespace {
// A bus of the usual size's places per connection, cut down so a peer that holds them without
// bound fills them within a minute or two.
constexpr int SmallReplyLimit = 150;
constexpr int FitfulSeconds = 60;
// Linehub's calls a peer that answers now and then may be left holding: what a peer that never
// answers may hold, with room for the calls on their way.
constexpr int FitfulBound = 30;

int seconds(const char *variable, int fallback)
{
    const int set = qEnvironmentVariableIntValue(variable);
    return set > 0 ? set : fallback;
}

// Whether a ReturnCommand push with `letter` for port 2 came to the console.
bool pushed(const ConsoleProcess &console, char letter)
{
    for (const QByteArray &call : console.calls()) {
        if (call.startsWith("ReturnCommand ") && call.at(17) == letter)
            return true;
    }
    return false;
}
} // namespace

class FitfulPeerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPeerAnsweringNowAndThenHoldsABoundedShare();
};

void FitfulPeerTest::aPeerAnsweringNowAndThenHoldsABoundedShare()
{
    LimitedBus bus(SmallReplyLimit);
    QVERIFY(bus.start());
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    qputenv("COM5", device.toLocal8Bit());
    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    BusService service;
    QVERIFY(service.start(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("linehub")),
        bus.address()));
    Linehub &w = harness.start();
    w.pods()->QueryTimer->stop();

    const QStringList group1{QStringLiteral("--group"), QStringLiteral("1")};
    ConsoleProcess working(bus.environment());
    QVERIFY(working.start(group1));
    QVERIFY(working.waitForLine("ADD true"));
    QVERIFY(working.waitForCalls(12, 30000));
    ConsoleProcess fitful(bus.environment());
    QVERIFY(fitful.start(group1));
    QVERIFY(fitful.waitForLine("ADD true"));
    QVERIFY(fitful.waitForCalls(12, 30000));
    fitful.send("answer 5");
    // Every call it got and left unanswered holds a place at the bus until it leaves.
    int fitfulCalls = 0;
    int answered = 0;
    connect(&fitful, &ConsoleProcess::lineRead, this, [&](const QByteArray &line) {
        if (line.startsWith("CALL ") && ++fitfulCalls % 5 == 0)
            ++answered;
    });
    const auto holding = [&] { return fitfulCalls - answered; };

    // A push about every 300 ms; the fitful peer, given up, registers again each second, as a
    // console that relinks.
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer relink;
    relink.start();
    char letter = 'F';
    int pushes = 0;
    int mostHeld = 0;
    while (clock.elapsed() < qint64(seconds("LH_FITFUL_SECONDS", FitfulSeconds)) * 1000) {
        letter = letter == 'N' ? 'R' : 'N';
        working.clear();
        pod.command("state 2 " + QByteArray(1, letter));
        QVERIFY2(waitUntil([&] { return pushed(working, letter); }, 30000),
                 qPrintable(QStringLiteral("push %1 did not reach the working console")
                                .arg(pushes + 1)));
        QVERIFY(!working.lines().contains("SIGNAL RegistrationDropped"));
        ++pushes;
        if (relink.elapsed() > 1000) {
            fitful.send("add 1");
            relink.restart();
        }
        QTest::qWait(300);
        mostHeld = std::max(mostHeld, holding());
        QVERIFY2(holding() <= FitfulBound,
                 qPrintable(QStringLiteral("the fitful peer holds %1 of Linehub's calls")
                                .arg(holding())));
    }
    // It was given up and may not register again while it holds its places.
    QVERIFY(fitful.lines().contains("SIGNAL RegistrationDropped"));
    QVERIFY(fitful.lines().contains("ADD false"));

    // A console that comes now is pushed like the working one.
    ConsoleProcess fresh(bus.environment());
    QVERIFY(fresh.start(group1));
    QVERIFY(fresh.waitForLine("ADD true"));
    QVERIFY(fresh.waitForCalls(12, 30000));
    fresh.clear();
    letter = letter == 'N' ? 'R' : 'N';
    pod.command("state 2 " + QByteArray(1, letter));
    QVERIFY(waitUntil([&] { return pushed(fresh, letter); }, 30000));
    qInfo("%d pushes all reached the working console; the fitful peer held at most %d calls",
          pushes, mostHeld);
}

QTEST_MAIN(FitfulPeerTest)
#include "tst_busfitful.moc"
