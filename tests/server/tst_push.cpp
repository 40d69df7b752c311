// The push runs, as consoles on the bus see them: every stored change reaches every console
// of its studio and no other, a new console gets the studio's state, and a console that cannot
// be reached is given up after its retries while the others go on.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/dbusservice.h"
#include "server/service/nextcallend.h"
#include "server/service/serialinput.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// Two 10-line Pods, on COM5 and COM6; Studio A has lines 1 to 3 on the first, Studio B lines
// 4 and 5 on the second. A 30-line Pod on COM7 carries line 6 on port 1 and line 7 on port 17,
// Studio C's lines 1 and 2.
SeedConfig threeStudios()
{
    SeedConfig config;
    config.lineCount = 7;
    QList<int> linesC(17, 0);
    linesC.first() = 6;
    linesC.last() = 7;
    config.pods = {{QStringLiteral("Pod A"), 5, 1, {1, 2, 3}},
                   {QStringLiteral("Pod B"), 6, 1, {4, 5}},
                   {QStringLiteral("Pod C"), 7, 2, linesC}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3}},
                      {QStringLiteral("Studio B"), 2, {1, 2}},
                      {QStringLiteral("Studio C"), 3, {1, 17}}};
    return config;
}

} // namespace

class PushTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newConsoleGetsTheStudioState();
    void eachKindReachesEveryConsoleOfItsStudioOnly_data();
    void eachKindReachesEveryConsoleOfItsStudioOnly();
    void changesBeforeATimerFiresArePushedOnce();
    void callerDataEmptiedByAReportFollowItsState_data();
    void callerDataEmptiedByAReportFollowItsState();
    void nextCallEndsWhenItsLineStopsWaiting_data();
    void nextCallEndsWhenItsLineStopsWaiting();
    void nextCallMarkedOnAPutOffRingGoesWithIt();
    void nextCallOfAThirtyLineStudioEndsByItsPort();
    void unreachableConsolesAreGivenUp_data();
    void unreachableConsolesAreGivenUp();
    void aConsoleThatNeverAnswersCostsSeconds();
    void consoleRegisteringDuringAFirstPushGetsItsOwn();

private:
    // A console registered for `group` whose first push (`firstCalls` calls) has arrived.
    std::unique_ptr<ConsoleProcess> registered(int group, int firstCalls,
                                               const QStringList &more = {});

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<PodsimProcess> podA_;
    std::unique_ptr<PodsimProcess> podB_;
    std::unique_ptr<PodsimProcess> podC_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    Linehub *w_ = nullptr;
};

void PushTest::initTestCase()
{
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
}

void PushTest::init()
{
    podA_ = std::make_unique<PodsimProcess>();
    podB_ = std::make_unique<PodsimProcess>();
    podC_ = std::make_unique<PodsimProcess>();
    const QString pathA = podA_->start();
    const QString pathB = podB_->start();
    const QString pathC = podC_->start({QStringLiteral("--type"), QStringLiteral("2")});
    QVERIFY(!pathA.isEmpty() && !pathB.isEmpty() && !pathC.isEmpty());
    qputenv("COM5", pathA.toLocal8Bit());
    qputenv("COM6", pathB.toLocal8Bit());
    qputenv("COM7", pathC.toLocal8Bit());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), threeStudios());
    service_ = std::make_unique<BusService>();
    QVERIFY(service_->start(bus_->connect(QStringLiteral("linehub"))));
    w_ = &harness_->start();
    // Only what a test makes the Pods report reaches the server from now on.
    w_->pods()->QueryTimer->stop();
    QVERIFY(w_->pods()->isOpen(0) && w_->pods()->isOpen(1) && w_->pods()->isOpen(2));
}

void PushTest::cleanup()
{
    service_.reset();
    harness_.reset();
    podA_.reset();
    podB_.reset();
    podC_.reset();
}

std::unique_ptr<ConsoleProcess> PushTest::registered(int group, int firstCalls,
                                                     const QStringList &more)
{
    auto console = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    if (!console->start(QStringList{QStringLiteral("--group"), QString::number(group)} + more) ||
        !console->waitForLine("ADD true") || !console->waitForCalls(firstCalls))
        return nullptr;
    console->clear();
    return console;
}

void PushTest::newConsoleGetsTheStudioState()
{
    SerialInput input;
    input.setCallerDataServer(1, 1, "ab");
    input.setCallerDataServer(2, 1,
                              " 4711\x02"
                              "Ann\x02"
                              "Main St");
    input.setCallerDataServer(3, 1, "Walk-in caller");
    input.setMessageGroupData(1, 255, 65535, "Bob\x03Hi");
    input.SetNextCall(2, 1);
    QTRY_VERIFY(!Model().studio(1)->MessageChangedFlag && !Model().studio(1)->NextCallChangedFlag &&
                !Model().line(3)->LineDataChanged);

    auto consoleA = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(consoleA->start({QStringLiteral("--group"), QStringLiteral("1")}));
    auto consoleB = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(consoleB->start({QStringLiteral("--group"), QStringLiteral("2")}));
    QVERIFY(consoleA->waitForCalls(5));
    QVERIFY(consoleB->waitForCalls(4));
    // The sender identity is emptied so the new console takes the data; short texts and
    // texts without an identity go whole.
    QCOMPARE(consoleA->calls(), (QList<QByteArray>{
                                    "ReturnCallerData ab 1 1",
                                    "ReturnCallerData \\x02Ann\\x02Main\\x20St 2 1",
                                    "ReturnCallerData Walk-in\\x20caller 3 1",
                                    "ReturnMessageData Bob\\x03Hi 1 255 65535",
                                    "ReturnNextCall 2 1",
                                }));
    QCOMPARE(consoleB->calls(), (QList<QByteArray>{
                                    "ReturnCallerData \"\" 1 2",
                                    "ReturnCallerData \"\" 2 2",
                                    "ReturnMessageData \"\" 2 12632256 0",
                                    "ReturnNextCall 0 2",
                                }));
    // Nothing else follows: a later push is the next thing each console sees.
    input.SetNextCall(3, 1);
    input.SetNextCall(1, 2);
    QVERIFY(consoleA->waitForCalls(6));
    QVERIFY(consoleB->waitForCalls(5));
    QCOMPARE(consoleA->calls().last(), QByteArray("ReturnNextCall 3 1"));
    QCOMPARE(consoleB->calls().last(), QByteArray("ReturnNextCall 1 2"));
}

void PushTest::eachKindReachesEveryConsoleOfItsStudioOnly_data()
{
    // Each row: what changes for Studio A (a console command, or "pod ..." for Pod A) and
    // the call its consoles get, then the same for Studio B. "STATUS" stands for the Pod's
    // line-status string as stored when the push arrives.
    QTest::addColumn<QByteArray>("changeA");
    QTest::addColumn<QByteArray>("callA");
    QTest::addColumn<QByteArray>("changeB");
    QTest::addColumn<QByteArray>("callB");
    QTest::newRow("caller data") << QByteArray("data 2 1 \\x20 9\\x02Zed")
                                 << QByteArray("ReturnCallerData \\x20\\x209\\x02Zed 2 1")
                                 << QByteArray("data 1 2 Yo")
                                 << QByteArray("ReturnCallerData Yo 1 2");
    QTest::newRow("cleared caller data")
        << QByteArray("data 3 1") << QByteArray("ReturnCallerData \"\" 3 1")
        << QByteArray("data 2 2") << QByteArray("ReturnCallerData \"\" 2 2");
    QTest::newRow("flash message")
        << QByteArray("message 1 255 65535 Bob\\x03On air")
        << QByteArray("ReturnMessageData Bob\\x03On\\x20air 1 255 65535")
        << QByteArray("message 2 0 16777215 x") << QByteArray("ReturnMessageData x 2 0 16777215");
    QTest::newRow("next call") << QByteArray("next 3 1") << QByteArray("ReturnNextCall 3 1")
                               << QByteArray("next 0 2") << QByteArray("ReturnNextCall 0 2");
    QTest::newRow("next call none from a packet")
        << QByteArray("next 256 1") << QByteArray("ReturnNextCall 256 1") << QByteArray("next 2 2")
        << QByteArray("ReturnNextCall 2 2");
    QTest::newRow("line state") << QByteArray("pod ring 2") << QByteArray("STATUS")
                                << QByteArray("pod ring 1") << QByteArray("STATUS");
    QTest::newRow("key event") << QByteArray("pod key 05") << QByteArray("ReturnCommand U05 1")
                               << QByteArray("pod key 07") << QByteArray("ReturnCommand U07 2");
}

void PushTest::eachKindReachesEveryConsoleOfItsStudioOnly()
{
    QFETCH(QByteArray, changeA);
    QFETCH(QByteArray, callA);
    QFETCH(QByteArray, changeB);
    QFETCH(QByteArray, callB);
    auto a1 = registered(1, 5);
    auto a2 = registered(1, 5);
    auto b1 = registered(2, 4);
    QVERIFY(a1 && a2 && b1);

    const auto change = [&](const QByteArray &what, PodsimProcess &pod) {
        if (what.startsWith("pod "))
            pod.command(what.mid(4));
        else
            b1->send(what); // who makes the change does not matter
    };
    const auto expected = [](const QByteArray &call, int studio) {
        return call != "STATUS" ? call
                                : "ReturnCommand " + Model().pod(studio)->Current_Status + ' ' +
                                      QByteArray::number(studio);
    };

    change(changeA, *podA_);
    QVERIFY(a1->waitForCalls(1));
    QVERIFY(a2->waitForCalls(1));
    change(changeB, *podB_);
    QVERIFY(b1->waitForCalls(1));

    QCOMPARE(a1->calls(), QList<QByteArray>{expected(callA, 1)});
    QCOMPARE(a2->calls(), QList<QByteArray>{expected(callA, 1)});
    QCOMPARE(b1->calls(), QList<QByteArray>{expected(callB, 2)});
    if (callA == "STATUS") {
        QCOMPARE(Model().pod(1)->Current_Status.mid(3, 3), QByteArray("R01"));
        QCOMPARE(Model().pod(2)->Current_Status.mid(0, 3), QByteArray("R00"));
    }
}

void PushTest::changesBeforeATimerFiresArePushedOnce()
{
    auto a1 = registered(1, 5);
    QVERIFY(a1);
    SerialInput input;
    input.SetNextCall(4, 1);
    input.SetNextCall(6, 1);
    input.setCallerDataServer(1, 1, "first");
    input.setCallerDataServer(1, 1, "second");
    QVERIFY(a1->waitForCalls(2));
    a1->send("next 7 1");
    QVERIFY(a1->waitForCalls(3));
    QList<QByteArray> calls = a1->calls();
    std::sort(calls.begin(), calls.end());
    QCOMPARE(calls, (QList<QByteArray>{"ReturnCallerData second 1 1", "ReturnNextCall 6 1",
                                       "ReturnNextCall 7 1"}));
}

// A held call with caller data ends (free) or its line rings anew: Linehub empties the line's
// data and pushes them, after the line state that emptied them, even when the caller-data push
// was already due before the state's (Linehub held up between storing the report and arming the
// state's push). A console that saw the empty data first would take them for an edit of the
// held call and log it without its caller.
void PushTest::callerDataEmptiedByAReportFollowItsState_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::newRow("free") << QByteArray("F");
    QTest::newRow("ring") << QByteArray("R");
}

void PushTest::callerDataEmptiedByAReportFollowItsState()
{
    QFETCH(QByteArray, letter);
    auto console = registered(1, 5);
    QVERIFY(console);
    podA_->command("state 1 H");
    QTRY_COMPARE_WITH_TIMEOUT(Model().pod(1)->Current_Status.left(1), QByteArray("H"), 15000);
    SerialInput input;
    input.setCallerDataServer(1, 1, "caller");
    QTRY_VERIFY_WITH_TIMEOUT(console->calls().contains("ReturnCallerData caller 1 1"), 15000);
    console->clear();

    // Between storing the report and arming its push Linehub is held up past the caller-data
    // push's own delay, which the emptied data armed first.
    const QMetaObject::Connection held = connect(
        w_->pods(), &PodPorts::ReportStored, this, [] { QThread::msleep(40); },
        Qt::DirectConnection);
    podA_->command("state 1 " + letter);
    const QByteArray emptied("ReturnCallerData \"\" 1 1");
    QTRY_VERIFY_WITH_TIMEOUT(console->calls().contains(emptied), 15000);
    disconnect(held);
    const auto stateAt = [](const QList<QByteArray> &calls) {
        for (qsizetype k = 0; k < calls.size(); ++k) {
            if (calls.at(k).startsWith("ReturnCommand "))
                return k;
        }
        return qsizetype(-1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(stateAt(console->calls()) >= 0, 15000);
    const QList<QByteArray> calls = console->calls();
    const qsizetype state = stateAt(calls);
    QVERIFY2(state < calls.indexOf(emptied), calls.join(" | ").constData());
    QCOMPARE(calls.at(state), "ReturnCommand " + Model().pod(1)->Current_Status + " 1");
}

// A studio's line 2 waits (ready on a 10-line Pod, held on a 30-line one) and is its next
// call; then its Pod reports the line in another state. Gone on the air, free, ringing anew,
// busied, or in use elsewhere on a 10-line Pod, it is no next call any more: the studio's
// consoles are told "none", and so is a console registering afterwards. Held, ready, locked
// or taken on a screener phone it stays the next call, and so does a line a 30-line Pod reports
// in use elsewhere (a screener picked it up): nothing is pushed, and a console registering
// afterwards is told the line. Studio B's next call, the same studio line on another Pod, is
// left alone. A 30-line Pod's ring after a hold or a ready state is judged at the next report
// Linehub stores for the Pod, as the consoles' display pass judges it at its next pass: the
// line back to held or ready keeps the next call; still ringing then, it lets it go.
void PushTest::nextCallEndsWhenItsLineStopsWaiting_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<QByteArray>("then"); // a later report: port and letter; empty none
    QTest::addColumn<bool>("ends");
    const QByteArray none;
    for (const char *letter : {"N", "C", "F", "R", "B", "E"})
        QTest::addRow("10-line S-%s", letter)
            << 1 << QByteArray("S") << QByteArray(letter) << none << true;
    // "W" is stored as "H", and "K" as it comes: held and locked, as the consoles see them.
    for (const char *letter : {"H", "W", "P", "O", "L", "K", "Y"})
        QTest::addRow("10-line S-%s", letter)
            << 1 << QByteArray("S") << QByteArray(letter) << none << false;
    for (const char *letter : {"E", "Y", "S"})
        QTest::addRow("30-line H-%s", letter)
            << 3 << QByteArray("H") << QByteArray(letter) << none << false;
    QTest::addRow("30-line H-N") << 3 << QByteArray("H") << QByteArray("N") << none << true;
    QTest::addRow("30-line E-R") << 3 << QByteArray("E") << QByteArray("R") << none << true;
    // The ring put off: the next call stays while it is; line 1 is port 1 of the 30-line Pod.
    QTest::addRow("30-line H-R-H")
        << 3 << QByteArray("H") << QByteArray("R") << QByteArray("17 H") << false;
    QTest::addRow("30-line S-R-S")
        << 3 << QByteArray("S") << QByteArray("R") << QByteArray("17 S") << false;
    QTest::addRow("30-line H-R, line 1 rings")
        << 3 << QByteArray("H") << QByteArray("R") << QByteArray("1 R") << true;
    QTest::addRow("30-line S-R-N")
        << 3 << QByteArray("S") << QByteArray("R") << QByteArray("17 N") << true;
    // The Pod's next report may repeat a state (a Pod that repeats, a query's answer): it is
    // the look all the same, and the line that still rings is no next call.
    QTest::addRow("30-line H-R, the ring repeated")
        << 3 << QByteArray("H") << QByteArray("R") << QByteArray("17 R") << true;
    QTest::addRow("30-line H-R, a free line repeated")
        << 3 << QByteArray("H") << QByteArray("R") << QByteArray("1 F") << true;
}

void PushTest::nextCallEndsWhenItsLineStopsWaiting()
{
    QFETCH(int, group);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, letter);
    QFETCH(QByteArray, then);
    QFETCH(bool, ends);
    // Studio line 2 is port 2 of Pod A, port 17 of the 30-line Pod C.
    const bool thirtyLine = group == 3;
    PodsimProcess &pod = thirtyLine ? *podC_ : *podA_;
    const int podNumber = thirtyLine ? 3 : 1;
    const int port1 = thirtyLine ? 17 : 2;
    const int firstCalls = thirtyLine ? 4 : 5;
    const auto letterOfPort = [&](int port) {
        return Model().pod(podNumber)->Current_Status.mid(3 * (port - 1), 1);
    };
    const auto letterOfLine2 = [&] { return letterOfPort(port1); };
    const QByteArray portWord = QByteArray::number(port1);
    auto console = registered(group, firstCalls);
    QVERIFY(console);
    pod.command("state " + portWord + ' ' + before);
    QTRY_COMPARE_WITH_TIMEOUT(letterOfLine2(), before, 15000);
    SerialInput input;
    input.SetNextCall(2, qint16(group));
    input.SetNextCall(2, 2);
    QTRY_VERIFY_WITH_TIMEOUT(
        console->calls().contains("ReturnNextCall 2 " + QByteArray::number(group)), 15000);
    console->clear();

    pod.command("state " + portWord + ' ' + letter);
    QTRY_COMPARE_WITH_TIMEOUT(letterOfLine2(), letter == "W" ? QByteArray("H") : letter, 15000);
    if (!then.isEmpty()) {
        QCOMPARE(Model().studio(group)->NextCall, qint16(2)); // put off
        const QList<QByteArray> report = then.split(' ');
        pod.command("state " + then);
        QTRY_COMPARE_WITH_TIMEOUT(letterOfPort(report.first().toInt()), report.last(), 15000);
    }
    // A report that repeats a state shows only by what it does.
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(group)->NextCall, qint16(ends ? 0 : 2), 15000);
    QCOMPARE(Model().studio(2)->NextCall, qint16(2));

    // A console registering now is told what the studio holds.
    const QByteArray groupWord = ' ' + QByteArray::number(group);
    const QByteArray held = "ReturnNextCall " + QByteArray(ends ? "0" : "2") + groupWord;
    auto later = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(later->start({QStringLiteral("--group"), QString::number(group)}));
    QTRY_VERIFY_WITH_TIMEOUT(later->calls().contains(held), 15000);

    if (!ends) // a next call set now is the next one the consoles hear of
        input.SetNextCall(3, qint16(group));
    const QByteArray pushed = ends ? held : "ReturnNextCall 3" + groupWord;
    QTRY_VERIFY_WITH_TIMEOUT(console->calls().contains(pushed), 15000);
    const auto nextCalls = [](QList<QByteArray> calls) {
        calls.removeIf([](const QByteArray &call) { return !call.startsWith("ReturnNextCall"); });
        return calls;
    };
    QCOMPARE(nextCalls(console->calls()), QList<QByteArray>{pushed});
    QCOMPARE(nextCalls(later->calls()).first(), held);
}

// On a 30-line Pod the producer marks a line whose ring the Pod's last report put off (the
// row still shows the hold). At the Pod's next report the line still rings: the mark goes, as
// the consoles let it go at their next pass, and a console registering afterwards is told none.
void PushTest::nextCallMarkedOnAPutOffRingGoesWithIt()
{
    auto console = registered(3, 4);
    QVERIFY(console);
    const auto letterOfPort = [](int port) {
        return Model().pod(3)->Current_Status.mid(3 * (port - 1), 1);
    };
    podC_->command("state 17 H");
    QTRY_COMPARE_WITH_TIMEOUT(letterOfPort(17), QByteArray("H"), 15000);
    podC_->command("state 17 R");
    QTRY_COMPARE_WITH_TIMEOUT(letterOfPort(17), QByteArray("R"), 15000);
    SerialInput input;
    input.SetNextCall(2, 3);
    QTRY_VERIFY_WITH_TIMEOUT(console->calls().contains("ReturnNextCall 2 3"), 15000);
    QCOMPARE(Model().studio(3)->NextCall, qint16(2));
    console->clear();

    // Another line of the Pod reports; line 2 still rings.
    podC_->command("state 1 H");
    QTRY_COMPARE_WITH_TIMEOUT(letterOfPort(1), QByteArray("H"), 15000);
    QCOMPARE(Model().studio(3)->NextCall, qint16(0));
    QTRY_VERIFY_WITH_TIMEOUT(console->calls().contains("ReturnNextCall 0 3"), 15000);
    auto later = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(later->start({QStringLiteral("--group"), QStringLiteral("3")}));
    QTRY_VERIFY_WITH_TIMEOUT(later->calls().contains("ReturnNextCall 0 3"), 15000);
}

// On a 30-line Pod a studio's lines sit on ports of their own: the report for the port that
// carries the next call ends it, a report for the port of the same number does not.
void PushTest::nextCallOfAThirtyLineStudioEndsByItsPort()
{
    RunTimeModel model;
    auto studio = std::make_shared<StudioItem>();
    studio->PodNumber = 3;
    studio->PodType = 2;
    studio->PodLineNum[4] = 17;
    studio->NextCall = 4;
    model.StudioCollection << studio;
    QVERIFY(!EndNextCallsOnReport(model, 3, 4, 'N', 'H'));
    QVERIFY(!EndNextCallsOnReport(model, 2, 17, 'N', 'H'));
    QVERIFY(!EndNextCallsOnReport(model, 3, 17, 'H', 'S'));
    QCOMPARE(studio->NextCall, qint16(4));
    QVERIFY(!studio->NextCallChangedFlag);
    QVERIFY(EndNextCallsOnReport(model, 3, 17, 'N', 'H'));
    QCOMPARE(studio->NextCall, qint16(0));
    QVERIFY(studio->NextCallChangedFlag);
    // A none that came over TCP (kept as 256) names no line.
    studio->NextCall = 256;
    QVERIFY(!EndNextCallsOnReport(model, 3, 17, 'F', 'N'));
    QCOMPARE(studio->NextCall, qint16(256));
}

void PushTest::unreachableConsolesAreGivenUp_data()
{
    QTest::addColumn<bool>("exits");
    QTest::addColumn<int>("unreachable");
    QTest::newRow("one refuses") << false << 1;
    QTest::newRow("two refuse") << false << 2;
    QTest::newRow("one has gone") << true << 1;
}

void PushTest::unreachableConsolesAreGivenUp()
{
    QFETCH(bool, exits);
    QFETCH(int, unreachable);
    std::vector<std::unique_ptr<ConsoleProcess>> bad;
    for (int k = 0; k < unreachable; ++k) {
        bad.push_back(registered(1, 5));
        QVERIFY(bad.back());
    }
    auto good = registered(1, 5);
    auto other = registered(2, 4);
    QVERIFY(good && other);
    const std::shared_ptr<ClientCallback> goodCallback =
        Model().studio(1)->Client_Collection.last();
    for (auto &console : bad) {
        if (exits) {
            console->kill();
        } else {
            console->send("refuse on");
            console->send("podtype 1");
            QVERIFY(console->waitForLine("PODTYPE 1"));
        }
    }

    good->send("message 1 0 0 hello");
    QVERIFY(good->waitForCalls(1));
    QCOMPARE(good->calls(), QList<QByteArray>{"ReturnMessageData hello 1 0 0"});
    // Each is called once and retried ten times, its failures counted on their own.
    if (!exits) {
        for (auto &console : bad)
            QTRY_COMPARE_WITH_TIMEOUT(console->refusedCount(), 11, 30000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(lostUserLines(*w_), unreachable, 30000);
    QCOMPARE(Model().studio(1)->Client_Collection,
             QList<std::shared_ptr<ClientCallback>>{goodCallback});
    QCOMPARE(Model().studio(2)->Client_Collection.size(), 1);

    // The others go on; the given-up consoles get nothing more.
    other->send("next 5 1");
    QVERIFY(good->waitForCalls(2));
    QCOMPARE(good->calls().last(), QByteArray("ReturnNextCall 5 1"));
    for (auto &console : bad)
        QCOMPARE(console->calls().size(), exits ? 0 : 11);
    QCOMPARE(lostUserLines(*w_), unreachable);
    QVERIFY(other->calls().isEmpty());
}

void PushTest::aConsoleThatNeverAnswersCostsSeconds()
{
    // Registered first, so every push of its studio comes to it before the others.
    auto hung = registered(1, 5);
    auto good = registered(1, 5);
    QVERIFY(hung && good);
    hung->send("hold on");
    hung->send("podtype 1");
    QVERIFY(hung->waitForLine("PODTYPE 1"));

    // Each call to it waits a second for an answer that never comes; its eleven tries before it
    // is given up hold up no other console: the other has its push while they go on.
    good->send("message 1 0 0 hello");
    QVERIFY2(good->waitForCalls(1, 40000), "the push waited on the frozen console too long");
    QCOMPARE(good->calls(), QList<QByteArray>{"ReturnMessageData hello 1 0 0"});
    QCOMPARE(lostUserLines(*w_), 0);
    QVERIFY(hung->waitForCalls(11, 40000));
    QTRY_COMPARE_WITH_TIMEOUT(lostUserLines(*w_), 1, 40000);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);

    // Given up, it holds nothing up any more.
    good->send("next 3 1");
    QVERIFY(good->waitForCalls(2));
    QCOMPARE(good->calls().last(), QByteArray("ReturnNextCall 3 1"));
    QCOMPARE(hung->calls().size(), 11);
}

void PushTest::consoleRegisteringDuringAFirstPushGetsItsOwn()
{
    SerialInput input;
    input.setCallerDataServer(1, 1, "x");
    QTRY_VERIFY(!Model().line(1)->LineDataChanged);

    // The first console keeps its answers back, so its first push is under way while the
    // second registers: its calls wait for its answers one at a time, and what happens
    // meanwhile is driven by the consoles' output as it arrives. The second is running
    // already: a call waits only a second for its answer, too short to start a program in on a
    // busy machine.
    auto slow = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    auto late = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(late->start());
    qsizetype slowCallsWhenLateRegistered = -1;
    const auto first =
        connect(slow.get(), &ConsoleProcess::lineRead, this, [&](const QByteArray &line) {
            if (line.startsWith("CALL ") && slow->calls().size() == 1)
                late->send("add 1");
        });
    const auto second =
        connect(late.get(), &ConsoleProcess::lineRead, this, [&](const QByteArray &line) {
            if (line != "ADD true")
                return;
            slowCallsWhenLateRegistered = slow->calls().size();
            slow->send("hold off");
        });
    QVERIFY(
        slow->start({QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--hold")}));
    QVERIFY(late->waitForCalls(5));
    QVERIFY(slow->waitForCalls(5));
    QCOMPARE(slowCallsWhenLateRegistered, 1);

    // Each got its own first push once; a push to both shows nothing else was on the way.
    input.SetNextCall(9, 1);
    QVERIFY(late->waitForCalls(6));
    QVERIFY(slow->waitForCalls(6));
    disconnect(first);
    disconnect(second);
    const QList<QByteArray> expected{
        "ReturnCallerData x 1 1",    "ReturnCallerData \"\" 2 1",
        "ReturnCallerData \"\" 3 1", "ReturnMessageData \"\" 1 12632256 0",
        "ReturnNextCall 0 1",        "ReturnNextCall 9 1"};
    QCOMPARE(late->calls(), expected);
    QCOMPARE(slow->calls(), expected);
}

QTEST_MAIN(PushTest)
#include "tst_push.moc"
