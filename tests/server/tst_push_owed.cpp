// What waits for a console on the bus is what it is owed: the newest of each kind. A console
// that answers keeps its registration whatever the size of the studio's caller data, a slow one
// never gets older data after newer, a peer holds a bounded number of registrations, and a peer
// that leaves the bus, or never reads, costs the other consoles nothing.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/dbusclientcallback.h"
#include "server/service/dbusservice.h"
#include "server/service/serialinput.h"

#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {
constexpr int LargestCallerData = 32767;
// A line-status push follows the Pod's report after 5 ms; seconds are generous.
constexpr int PushBoundMs = 5000;


// Caller data of the largest size that names its sequence number at the front.
QByteArray numbered(int sequence, char fill)
{
    QByteArray data = "seq" + QByteArray::number(sequence).rightJustified(6, '0') + ':';
    data.append(LargestCallerData - data.size(), fill);
    return data;
}

// The sequence number of a "ReturnCallerData <data> <line> <group>" line; -1 for another.
int sequenceOf(const QByteArray &call, int line)
{
    const QList<QByteArray> words = call.split(' ');
    if (words.size() != 4 || words.at(0) != "ReturnCallerData" ||
        words.at(2).toInt() != line || !words.at(1).startsWith("seq"))
        return -1;
    return words.at(1).mid(3, 6).toInt();
}
} // namespace

class OwedPushTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void largeCallerDataKeepsAnAnsweringConsole_data();
    void largeCallerDataKeepsAnAnsweringConsole();
    void aSlowConsoleNeverGetsOlderData();
    void aPeerHoldsABoundedNumberOfRegistrations();
    void aPeerThatLeavesTheBusLosesItsRegistrationsAtOnce();
    void aPeerThatNeverReadsCostsTheOthersNothing();
    void aConsoleGivenUpForTwoPausesRegistersAgain();
    void aPeerRefusedForUnansweredCallsRegistersOnceItReads();

private:
    std::unique_ptr<ConsoleProcess> registered(const QStringList &more = {});
    // Makes port 2 of the Pod report `letter`; how long `console` waited for the line-status push
    // that shows it, -1 when none came within a minute.
    qint64 pushLatencyMs(ConsoleProcess &console, char letter);
    // Has the Pod report a change while the registered console does not answer, until Linehub gives it up
    // (one "Disconnected Lost User" more).
    bool givenUp(char letter);
    // Whether Linehub owes the only registered console nothing and has no call out to it.
    static bool idle();

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<PodsimProcess> pod_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    Linehub *w_ = nullptr;
};

void OwedPushTest::initTestCase()
{
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
}

void OwedPushTest::init()
{
    pod_ = std::make_unique<PodsimProcess>();
    const QString device = pod_->start();
    QVERIFY(!device.isEmpty());
    qputenv("COM5", device.toLocal8Bit());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    service_ = std::make_unique<BusService>();
    QVERIFY(service_->start(bus_->connect(QStringLiteral("linehub"))));
    w_ = &harness_->start();
    w_->pods()->QueryTimer->stop();
    QVERIFY(w_->pods()->isOpen(0));
}

void OwedPushTest::cleanup()
{
    service_.reset();
    harness_.reset();
    pod_.reset();
}

std::unique_ptr<ConsoleProcess> OwedPushTest::registered(const QStringList &more)
{
    auto console = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    // Ten lines: ten caller data, the message and the next call.
    if (!console->start(QStringList{QStringLiteral("--group"), QStringLiteral("1")} + more) ||
        !console->waitForLine("ADD true") || !console->waitForCalls(12, 30000))
        return nullptr;
    console->clear();
    return console;
}

qint64 OwedPushTest::pushLatencyMs(ConsoleProcess &console, char letter)
{
    const qsizetype before = console.calls().size();
    QElapsedTimer clock;
    clock.start();
    pod_->command("state 2 " + QByteArray(1, letter));
    const bool came = waitUntil(
        [&] {
            const QList<QByteArray> calls = console.calls();
            for (qsizetype k = before; k < calls.size(); ++k) {
                if (calls.at(k).startsWith("ReturnCommand ") && calls.at(k).at(17) == letter)
                    return true;
            }
            return false;
        },
        60000);
    return came ? clock.elapsed() : -1;
}

void OwedPushTest::largeCallerDataKeepsAnAnsweringConsole_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("four lines") << 4;
    QTest::newRow("ten lines") << 10;
}

void OwedPushTest::largeCallerDataKeepsAnAnsweringConsole()
{
    QFETCH(int, lines);
    auto console = registered();
    QVERIFY(console);
    // Every line written at once, five times over: the console answers, so it stays, and ends
    // with the last data of every line.
    SerialInput input;
    constexpr int Rounds = 5;
    for (int round = 1; round <= Rounds; ++round) {
        for (int j = 1; j <= lines; ++j)
            input.setCallerDataServer(qint16(j), 1, numbered(round, char('a' + j)));
        QTest::qWait(50);
    }
    for (int j = 1; j <= lines; ++j) {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<QByteArray> calls = console->calls();
                for (qsizetype k = calls.size() - 1; k >= 0; --k) {
                    if (sequenceOf(calls.at(k), j) >= 0)
                        return sequenceOf(calls.at(k), j) == Rounds;
                }
                return false;
            }(),
            30000);
    }
    QCOMPARE(lostUserLines(*w_), 0);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
}

void OwedPushTest::aSlowConsoleNeverGetsOlderData()
{
    auto console = registered();
    QVERIFY(console);
    console->send("delay 700");
    console->send("podtype 1");
    QVERIFY(console->waitForLine("PODTYPE 1"));

    // Line 1's data every 0.3 s and a Pod report in between, for eight seconds, to a console
    // that takes 0.7 s over each call.
    SerialInput input;
    int sequence = 0;
    char letter = 'R';
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000) {
        input.setCallerDataServer(1, 1, numbered(++sequence, 'z'));
        letter = letter == 'R' ? 'N' : 'R';
        pod_->command("state 2 " + QByteArray(1, letter));
        QTest::qWait(300);
    }
    const int last = sequence;
    // It has the newest within a few seconds of the last change.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QByteArray> calls = console->calls();
            for (qsizetype k = calls.size() - 1; k >= 0; --k) {
                if (sequenceOf(calls.at(k), 1) >= 0)
                    return sequenceOf(calls.at(k), 1) == last;
            }
            return false;
        }(),
        15000);
    // And never older after newer.
    int previous = 0;
    int received = 0;
    for (const QByteArray &call : console->calls()) {
        const int number = sequenceOf(call, 1);
        if (number < 0)
            continue;
        ++received;
        QVERIFY2(number > previous, call.left(40).constData());
        previous = number;
    }
    qInfo("a console answering in 0.7 s got %d of %d caller data, the last one the newest",
          received, last);
    QCOMPARE(lostUserLines(*w_), 0);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
}

bool OwedPushTest::idle()
{
    const auto &clients = Model().studio(1)->Client_Collection;
    const auto *object =
        clients.isEmpty() ? nullptr : dynamic_cast<const BusClientCallback *>(clients.first().get());
    return object && object->console()->idle();
}

bool OwedPushTest::givenUp(char letter)
{
    const int lost = lostUserLines(*w_);
    pod_->command("state 2 " + QByteArray(1, letter));
    // Eleven tries of a second each, with their pauses, and the machine's load.
    return waitUntil([&] { return lostUserLines(*w_) == lost + 1; }, 60000);
}

void OwedPushTest::aPeerHoldsABoundedNumberOfRegistrations()
{
    auto console = registered();
    QVERIFY(console);
    // Registered once already: seven more are taken, the rest refused.
    for (int k = 0; k < 20; ++k)
        console->send("add 1");
    QVERIFY(console->waitForLine("ADD false", 13));
    QCOMPARE(console->lines().count("ADD true"), 7);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 8);
    // Asking costs nothing and says what Linehub holds.
    console->send("has 1");
    QVERIFY(console->waitForLine("HAS true"));
    for (int k = 0; k < 8; ++k)
        console->send("drop 1");
    QVERIFY(console->waitForLine("DROP true", 8));
    console->send("has 1");
    QVERIFY(console->waitForLine("HAS false"));
}

void OwedPushTest::aPeerThatLeavesTheBusLosesItsRegistrationsAtOnce()
{
    auto gone = registered();
    auto stays = registered();
    QVERIFY(gone && stays);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 2);
    gone->kill();
    // The bus says it left: its registration goes without a call made to it.
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->Client_Collection.size(), 1, 20000);
    QCOMPARE(lostUserLines(*w_), 1);
    QVERIFY(pushLatencyMs(*stays, 'R') >= 0);
}

void OwedPushTest::aPeerThatNeverReadsCostsTheOthersNothing()
{
    auto working = registered();
    QVERIFY(working);
    // A peer registers five thousand objects under its own name and then never reads.
    QProcess peer;
    peer.setProcessEnvironment(bus_->childEnvironment());
    peer.start(buildPath(QStringLiteral("tests/server/busflooder")),
               {QStringLiteral("600"), QStringLiteral("--register"), QStringLiteral("5000")});
    QVERIFY(peer.waitForStarted(10000));
    QVERIFY(waitUntil(
        [&] {
            return peer.readAllStandardOutput().contains("REGISTERED ") ||
                   peer.state() != QProcess::Running;
        },
        60000));
    QVERIFY(peer.state() == QProcess::Running);
    // It holds as many as a peer may.
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1 + 8);

    QStringList figures;
    qint64 worst = 0;
    // Each report a state other than the one before.
    char letter = 'N';
    const auto measure = [&](const char *when, int seconds) {
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < seconds * 1000) {
            const qint64 latency = pushLatencyMs(*working, letter);
            letter = letter == 'N' ? 'R' : 'N';
            figures << QStringLiteral("%1 %2").arg(QLatin1String(when)).arg(latency);
            worst = latency < 0 ? PushBoundMs + 1 : std::max(worst, latency);
            QTest::qWait(250);
        }
    };
    const int seconds = qEnvironmentVariableIntValue("LH_NEVER_READS_SECONDS");
    measure("silent peer", seconds > 0 ? seconds : 20);
    // Given up by the failure rule: the working console alone is left.
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->Client_Collection.size(), 1, 60000);
    peer.kill();
    peer.waitForFinished(10000);
    measure("peer gone", 5);
    qInfo("push latency (ms): %s", qPrintable(figures.join(QStringLiteral("; "))));
    QVERIFY2(worst <= PushBoundMs, qPrintable(figures.join(QStringLiteral("; "))));
    QCOMPARE(lostUserLines(*w_), 1);
}

void OwedPushTest::aConsoleGivenUpForTwoPausesRegistersAgain()
{
    // A console whose machine is held up twice: each time it is given up, and once it runs
    // again it registers again and is served, however often that happens.
    auto console = registered();
    QVERIFY(console);
    char letter = 'N';
    for (int pause = 1; pause <= 2; ++pause) {
        // Stopped once it has answered all it was owed, so that every try goes unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        console->freeze();
        QVERIFY(givenUp(letter));
        letter = letter == 'N' ? 'R' : 'N';
        console->thaw();
        QVERIFY(console->waitForLine("SIGNAL RegistrationDropped", 1, 20000));
        console->clear();
        console->send("add 1");
        QVERIFY2(console->waitForLine("ADD true", 1, 20000),
                 console->lines().join(" / ").constData());
        QVERIFY(console->waitForCalls(12, 30000));
    }
    QVERIFY(pushLatencyMs(*console, letter) >= 0);
}

void OwedPushTest::aPeerRefusedForUnansweredCallsRegistersOnceItReads()
{
    // A console whose answers do not come back (as when they wait at the bus behind another
    // peer's flood) is given up twice and may not register: the calls it left unanswered hold
    // the bus's reply places. Linehub asks it whether it reads; its bus library answers, yet it
    // stays refused while those calls hold their places. Once it answers them, it may register
    // again and is served.
    auto console = registered();
    QVERIFY(console);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    console->send("hold on");
    QVERIFY(givenUp('R'));
    console->clear();
    console->send("add 1");
    QVERIFY(console->waitForLine("ADD true", 1, 20000));
    // Its first pushes go unanswered as well.
    QTRY_COMPARE_WITH_TIMEOUT(lostUserLines(*w_), 2, 60000);
    console->clear();
    console->send("add 1");
    QVERIFY(console->waitForLine("ADD false", 1, 20000));
    const auto answers = [&] {
        QList<QByteArray> found;
        for (const QByteArray &line : console->lines()) {
            if (line == "ADD true" || line == "ADD false")
                found.append(line);
        }
        return found;
    };
    const auto tryAgain = [&](qsizetype k) {
        console->send("add 1");
        return waitUntil([&] { return answers().size() >= k; }, 20000) ? answers().value(k - 1)
                                                                        : QByteArray();
    };
    // A console tries again now and then: refused every time (at least six of Linehub's asks,
    // 5 s apart, with their answers).
    QElapsedTimer refusedFor;
    refusedFor.start();
    qsizetype k = 2;
    for (; refusedFor.elapsed() < 30000; ++k) {
        QTest::qWait(500);
        QCOMPARE(tryAgain(k), QByteArray("ADD false"));
    }
    QCOMPARE(lostUserLines(*w_), 2);
    // It answers everything it held: the places are free, and it is let in again once its bus
    // library answers Linehub's ask, and served.
    console->send("hold off");
    QByteArray answer;
    for (QElapsedTimer waited; answer != "ADD true"; ++k) {
        if (!waited.isValid())
            waited.start();
        QVERIFY2(waited.elapsed() < 60000, "still refused once it answered what it held");
        QTest::qWait(500);
        answer = tryAgain(k);
        QVERIFY(!answer.isEmpty());
    }
    QVERIFY(console->waitForCalls(12, 30000));
    QVERIFY(pushLatencyMs(*console, 'N') >= 0);
    auto fresh = registered();
    QVERIFY(fresh);
    QVERIFY(pushLatencyMs(*fresh, 'R') >= 0);
}

QTEST_MAIN(OwedPushTest)
#include "tst_push_owed.moc"
