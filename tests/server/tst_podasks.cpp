// The Pods' questions against the Pod simulator on a pseudo-terminal: every question is answered
// or asked again, wherever it fell in the pass and whatever the Pod sent meanwhile; a Pod that
// comes back after a silence goes on from what it has not answered, and its lines say "?" (never
// "!") while a question for them is still to be asked or answered; a Pod that answers fewer
// ports than configured is told once and is asked no more than its missing ports, now and then;
// answers lost to noise, once or twice in a row, in the first pass or a later one, make neither
// a silent Pod nor a port it does not have of a port it answers.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"

#include "common/podprotocol.h"
#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Generous on a loaded machine with two cores; none of them is a figure the test asserts.
constexpr int LongWait = 150000;

// One Pod simulator of type `simType` as Pod 1 (type `podType`, lines 1 to its ports) on COM5,
// with one studio on its first ten ports (a 30-line Pod: its ports 11 to 30).
class OnePod {
public:
    bool start(int simType, int podType, const QList<QByteArray> &before)
    {
        const QString path = sim.start({QStringLiteral("--type"), QString::number(simType)});
        if (path.isEmpty())
            return false;
        for (const QByteArray &command : before)
            sim.command(command);
        // What the Pod was told has been done before Linehub opens it.
        sim.command("dump");
        if (!waitUntil([this] { return sim.output().contains("STATUS "); }, 30000))
            return false;
        qputenv("COM5", path.toLocal8Bit());
        const int ports = podType == 2 ? 30 : 10;
        SeedConfig config;
        config.lineCount = ports;
        QList<int> lines;
        for (int k = 1; k <= ports; ++k)
            lines << k;
        config.pods << SeedPod{QStringLiteral("Pod One"), 5, podType, lines};
        QList<int> studioPorts;
        for (int port1 = ports - (podType == 2 ? 19 : 9); port1 <= ports; ++port1)
            studioPorts << port1;
        config.studios << SeedStudio{QStringLiteral("Studio One"), 1, studioPorts};
        writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
        w = &harness.start();
        return w->pods()->isOpen(0);
    }

    // How often the Pod was asked for a port it does not have (it ignores the question).
    int askedMissing(int port1) const
    {
        return int(sim.output().count("IGNORED " + QueryMessage(port1) + '\n'));
    }
    // Once the first pass has read every port, the Pod is told `commands`, then a garbled
    // report makes Linehub lose step, which has every port asked again.
    bool laterPass(const QList<QByteArray> &commands)
    {
        if (!waitUntil([this] { return known(ports()) == PodPorts::PortKnown::Read; }, LongWait))
            return false;
        for (const QByteArray &command : commands)
            sim.command(command);
        sim.command("send Fxx");
        return true;
    }
    // How often the Pod sent `report` (asked or not).
    int answers(const QByteArray &report) const
    {
        return int(sim.output().count("TX " + report + '\n'));
    }
    int ports() const { return int(Model().pod(1)->Current_Status.size()) / 3; }
    QByteArray slot(int port1) const { return SlotOf(Model().pod(1)->Current_Status, port1); }
    PodPorts::PortKnown known(int port1) const { return w->pods()->portKnown(0, port1); }
    int logCount(const QString &text) const { return int(w->Text1->toPlainText().count(text)); }

    // Looks at the ports' words every 50 ms: `sayNothingElse` is set once any of `ports` says
    // "!" before it has been read.
    void watchWords(const QList<int> &ports)
    {
        watched_ = ports;
        words_.setInterval(50);
        QObject::connect(&words_, &QTimer::timeout, [this] {
            for (const int port1 : std::as_const(watched_)) {
                if (known(port1) == PodPorts::PortKnown::Unreadable)
                    saidUnreadable << port1;
            }
        });
        words_.start();
    }
    QList<int> saidUnreadable;

    PodsimProcess sim;
    LinehubHarness harness;
    Linehub *w = nullptr;

private:
    QTimer words_;
    QList<int> watched_;
};

QByteArray held(int port1)
{
    return 'H' + QueryMessage(port1).mid(1);
}
} // namespace

class PodAsksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One function per Pod type, so that each has the test library's time of its own.
    void lostAnswerOfATenPortPodIsAskedAgain_data() { addLostAnswerRows(1); }
    void lostAnswerOfATenPortPodIsAskedAgain() { lostAnswerIsAskedAgain(); }
    void lostAnswerOfAThirtyPortPodIsAskedAgain_data() { addLostAnswerRows(2); }
    void lostAnswerOfAThirtyPortPodIsAskedAgain() { lostAnswerIsAskedAgain(); }
    void podSilentAcrossTheEndOfItsPassSaysNoBang();
    void podSilentEveryTwentySecondsIsReadToItsLastPort();
    void podAnsweringFewerPortsIsToldOnce();
    void portLostTwiceInARowIsReadAgain_data();
    void portLostTwiceInARowIsReadAgain();

private:
    static void addLostAnswerRows(int type);
    void lostAnswerIsAskedAgain();
};

void PodAsksTest::addLostAnswerRows(int type)
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    // A report of another line within 5 s of the lost answer.
    QTest::addColumn<int>("otherReport");
    // Lost in the pass that follows a lost step (a garbled report), the port read before.
    QTest::addColumn<bool>("laterPass");
    const int last = type == 2 ? 30 : 10;
    QTest::newRow("in mid-pass") << type << last / 2 << 0 << false;
    QTest::newRow("the last, another line reported") << type << last << last - 7 << false;
    QTest::newRow("the last, nothing more said") << type << last << 0 << false;
    QTest::newRow("the last of a later pass, nothing more said") << type << last << 0 << true;
}

void PodAsksTest::lostAnswerIsAskedAgain()
{
    // The port's call is held before Linehub starts, so that only a question reads it, and the
    // answer to one of its questions is lost on the line; the Pod answers every other question.
    QFETCH(int, type);
    QFETCH(int, port);
    QFETCH(int, otherReport);
    QFETCH(bool, laterPass);
    const QByteArray lose = "lose " + QByteArray::number(port);
    QList<QByteArray> before{"state " + QByteArray::number(port) + " H"};
    if (!laterPass)
        before << lose;
    OnePod pod;
    QVERIFY(pod.start(type, type, before));
    pod.watchWords({port});
    // The Pod reported the held call once before Linehub started.
    int answers = 1;
    int passes = 1;
    if (laterPass) {
        QVERIFY(pod.laterPass({lose}));
        QTRY_COMPARE_WITH_TIMEOUT(pod.answers(held(port)), 2, LongWait);
        answers = 2;
        passes = 2;
    }
    QVERIFY(pod.sim.waitForReceived(QueryMessage(port), passes, LongWait));
    if (otherReport != 0)
        pod.sim.command("ring " + QByteArray::number(otherReport));
    // Asked again, and answered.
    QTRY_VERIFY_WITH_TIMEOUT(pod.answers(held(port)) > answers, LongWait);
    QCOMPARE(pod.slot(port), held(port));
    QCOMPARE(pod.sim.receivedCount(QueryMessage(port)), passes + 1);
    QCOMPARE(pod.known(port), PodPorts::PortKnown::Read);
    // While it was to be asked again its line said "?", never "!".
    QCOMPARE(pod.saidUnreadable, QList<int>());
    // Asked again alone: once the pass is over, no other port but the one that shows the Pod
    // speaks was asked once more, and the Pod was not taken for silent.
    QVERIFY(pod.sim.waitForReceived(QueryMessage(pod.ports()), passes, LongWait));
    for (int port1 = 2; port1 <= pod.ports(); ++port1) {
        if (port1 != port)
            QCOMPARE(pod.sim.receivedCount(QueryMessage(port1)), passes);
    }
    QCOMPARE(pod.logCount(QStringLiteral("Not Responding")), 0);
    QCOMPARE(pod.sim.receivedCount("M"), 1);
}

void PodAsksTest::podSilentAcrossTheEndOfItsPassSaysNoBang()
{
    // A 30-line Pod falls silent for 8 s from its 23rd question, over the end of its first pass:
    // its late ports are asked again once it answers, their lines say "?" meanwhile (a console
    // keeps its calls on them), and the one held before Linehub started is read.
    OnePod pod;
    QVERIFY(pod.start(2, 2, {"state 28 H"}));
    pod.watchWords({24, 26, 28, 30});
    QVERIFY(pod.sim.waitForReceived(QueryMessage(23), 1, LongWait));
    pod.sim.command("silent on");
    QElapsedTimer silence;
    silence.start();
    QVERIFY(waitUntil([&] { return silence.elapsed() >= 8000; }, 20000));
    pod.sim.command("silent off");
    QTRY_COMPARE_WITH_TIMEOUT(pod.slot(28), held(28), LongWait);
    for (const int port1 : {24, 26, 30})
        QTRY_COMPARE_WITH_TIMEOUT(pod.known(port1), PodPorts::PortKnown::Read, LongWait);
    QCOMPARE(pod.saidUnreadable, QList<int>());
    // The start-up command went out once, at its opening.
    QCOMPARE(pod.sim.receivedCount("M"), 1);
}

void PodAsksTest::podSilentEveryTwentySecondsIsReadToItsLastPort()
{
    // A loose cable: the 30-line Pod is silent 3 s every 20 s, from its fifth question on. Each
    // time it answers again it is asked first what it has not answered, so its pass ends: the
    // call held on port 26 is read.
    OnePod pod;
    QVERIFY(pod.start(2, 2, {"state 26 H"}));
    QVERIFY(pod.sim.waitForReceived(QueryMessage(5), 1, LongWait));
    QElapsedTimer fault;
    fault.start();
    QTimer flap;
    flap.setInterval(100);
    bool silent = false;
    QObject::connect(&flap, &QTimer::timeout, [&] {
        const bool shouldBe = fault.elapsed() % 20000 < 3000;
        if (shouldBe != silent) {
            silent = shouldBe;
            pod.sim.command(silent ? "silent on" : "silent off");
        }
    });
    flap.start();
    QTRY_COMPARE_WITH_TIMEOUT(pod.slot(26), held(26), LongWait);
    flap.stop();
    pod.sim.command("silent off");
}

void PodAsksTest::podAnsweringFewerPortsIsToldOnce()
{
    // A 6-port Pod where the configuration has a 10-port one: it never answers ports 7 to 10.
    OnePod pod;
    QVERIFY(pod.start(3, 1, {"state 2 H"}));
    const QString told =
        QStringLiteral("Phone Interface # 1 answers for its ports 1 to 6 only, not for 7 to 10: ");
    QTRY_COMPARE_WITH_TIMEOUT(pod.logCount(told), 1, LongWait);
    for (int port1 = 1; port1 <= 6; ++port1)
        QCOMPARE(pod.known(port1), PodPorts::PortKnown::Read);
    for (int port1 = 7; port1 <= 10; ++port1)
        QCOMPARE(pod.known(port1), PodPorts::PortKnown::Unreadable);
    QCOMPARE(pod.slot(2), held(2));

    // Two more of the missing ports' intervals: they are asked again, alone, now and then; the
    // Pod is not taken for silent, nor sent the start-up command or a pass again, nor told again.
    const int asked = pod.askedMissing(7);
    QVERIFY(asked >= 2);
    const int firstAsked = pod.sim.receivedCount(QueryMessage(2));
    QElapsedTimer since;
    since.start();
    QVERIFY(waitUntil([&] { return since.elapsed() > 2 * PodPorts::SilentRetryMs + 2000; },
                      3 * PodPorts::SilentRetryMs));
    QVERIFY2(pod.askedMissing(7) > asked, pod.sim.output().constData());
    QVERIFY(pod.askedMissing(7) <= asked + 3);
    QCOMPARE(pod.sim.receivedCount(QueryMessage(2)), firstAsked);
    QCOMPARE(pod.sim.receivedCount("M"), 1);
    QCOMPARE(pod.logCount(QStringLiteral("Not Responding")), 0);
    QCOMPARE(pod.logCount(QStringLiteral("Responding again")), 0);
    QCOMPARE(pod.logCount(told), 1);
    for (int port1 = 7; port1 <= 10; ++port1)
        QCOMPARE(pod.known(port1), PodPorts::PortKnown::Unreadable);
}

void PodAsksTest::portLostTwiceInARowIsReadAgain_data()
{
    QTest::addColumn<int>("port");
    // Lost in the pass that follows a lost step (a garbled report), the port read before.
    QTest::addColumn<bool>("laterPass");
    QTest::newRow("never answered, the last") << 10 << false;
    QTest::newRow("answered before, in mid-pass of a later pass") << 5 << true;
    QTest::newRow("answered before, the last of a later pass") << 10 << true;
}

void PodAsksTest::portLostTwiceInARowIsReadAgain()
{
    // Noise on the line of a 10-port Pod loses two answers in a row for the port with the held
    // call; the Pod answers every other question.
    QFETCH(int, port);
    QFETCH(bool, laterPass);
    const QByteArray lose = "lose " + QByteArray::number(port);
    QList<QByteArray> before{"state " + QByteArray::number(port) + " H"};
    if (!laterPass)
        before << lose << lose;
    OnePod pod;
    QVERIFY(pod.start(1, 1, before));
    const QString fewer = QStringLiteral("Phone Interface # 1 answers for its ports ");
    const QString again =
        QStringLiteral("Phone Interface # 1 answers for its port %1 again - ").arg(port);
    // The Pod reported the held call once before Linehub started.
    int answers = 1;
    int passes = 1;
    if (laterPass) {
        QVERIFY(pod.laterPass({lose, lose}));
        QTRY_COMPARE_WITH_TIMEOUT(pod.answers(held(port)), 2, LongWait);
        answers = 2;
        passes = 2;
    }
    // Asked again until answered (Linehub stores a report in the event that reads it).
    QTRY_VERIFY_WITH_TIMEOUT(pod.answers(held(port)) > answers, LongWait);
    QTRY_COMPARE_WITH_TIMEOUT(pod.slot(port), held(port), LongWait);
    QCOMPARE(pod.sim.receivedCount(QueryMessage(port)), passes + 2);
    QCOMPARE(pod.known(port), PodPorts::PortKnown::Read);
    if (laterPass) {
        // A port that has answered is a port of the Pod: asked again at once, before the pass
        // goes on to the ports after it, and nothing to tell.
        QVERIFY(pod.sim.waitForReceived(QueryMessage(pod.ports()), passes, LongWait));
        const QList<QByteArray> asked = pod.sim.received();
        if (port != pod.ports())
            QVERIFY(asked.lastIndexOf(QueryMessage(port)) <
                    asked.lastIndexOf(QueryMessage(pod.ports())));
        QCOMPARE(pod.logCount(fewer), 0);
        QCOMPARE(pod.logCount(again), 0);
    } else {
        // Taken for a port the Pod does not have until it answers; then told, in the event that
        // read the answer, that it answers again.
        QCOMPARE(pod.logCount(fewer + QStringLiteral("1 to 9 only, not for 10: ")), 1);
        QCOMPARE(pod.logCount(again), 1);
        QCOMPARE(pod.logCount(fewer), 1);
    }
    QVERIFY(pod.sim.waitForReceived(QueryMessage(pod.ports()), passes, LongWait));
    QCOMPARE(pod.logCount(QStringLiteral("Not Responding")), 0);
    QCOMPARE(pod.sim.receivedCount("M"), 1);
}

QTEST_MAIN(PodAsksTest)
#include "tst_podasks.moc"
