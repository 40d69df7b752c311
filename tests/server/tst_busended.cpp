// A console on the bus that takes its time is never left showing a caller whose call has ended.
// While it holds back its answer to one push, its line ends (free), rings and is ready again:
// it is owed only the newest of each kind, yet it must see the state that ended the call before
// the caller data that followed it, and end with the line's caller data as Linehub holds them
// (emptied with the free, or typed for the next caller), never the ended caller's.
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

#include "common/podprotocol.h"
#include "platform/eventwait.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Studio A's line 2, on port 2 of its Pod.
constexpr int Line = 2;
// The letter of line 2 in a "ReturnCommand <states> <group>" call.
constexpr qsizetype LetterAt = sizeof("ReturnCommand ") - 1 + 3 * (Line - 1);

const QByteArray EndedCaller = "ended caller\x02"
                               "Ann\x02"
                               "Main St";
const QByteArray NextCaller = "screener\x02"
                              "Bob\x02"
                              "Elm St";

// A caller-data call for line 2 as the test console prints it.
QByteArray callerDataCall(const QByteArray &data)
{
    QByteArray text = data.isEmpty() ? QByteArray("\"\"") : QByteArray();
    for (const char c : data) {
        const auto u = uchar(c);
        if (u > 0x20 && u < 0x7f && c != '\\' && c != '"')
            text += c;
        else
            text += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return "ReturnCallerData " + text + ' ' + QByteArray::number(Line) + " 1";
}

bool isCallerData(const QByteArray &call)
{
    return call.startsWith("ReturnCallerData ") &&
           call.endsWith(' ' + QByteArray::number(Line) + " 1");
}

char letterOf(const QByteArray &call)
{
    return call.startsWith("ReturnCommand ") && call.size() > LetterAt ? call.at(LetterAt) : '\0';
}

// Line 2's letter in the last line-status push of `calls`.
char lastLetter(const QList<QByteArray> &calls)
{
    for (qsizetype k = calls.size() - 1; k >= 0; --k) {
        if (const char letter = letterOf(calls.at(k)))
            return letter;
    }
    return '\0';
}
} // namespace

class BusEndedCallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aHeldConsoleSeesTheEndBeforeTheNextData_data();
    void aHeldConsoleSeesTheEndBeforeTheNextData();

private:
    // Has the Pod report `letter` on line 2 and waits until the push of that state is owed.
    bool reported(const QByteArray &command, char letter, QSignalSpy &pushes);

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<PodsimProcess> pod_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    Linehub *w_ = nullptr;
};

void BusEndedCallTest::initTestCase()
{
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
}

void BusEndedCallTest::init()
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
    // Only what the test makes the Pod report reaches the server.
    w_->pods()->QueryTimer->stop();
    QVERIFY(w_->pods()->isOpen(0));
}

void BusEndedCallTest::cleanup()
{
    service_.reset();
    harness_.reset();
    pod_.reset();
}

bool BusEndedCallTest::reported(const QByteArray &command, char letter, QSignalSpy &pushes)
{
    const qsizetype before = pushes.count();
    pod_->command(command);
    // Stored, its push run, and the caller data that it emptied pushed as well.
    return waitUntil(
        [&] {
            const LineItem *line = Model().line(Line);
            return SlotOf(Model().pod(1)->Current_Status, Line).startsWith(letter) &&
                   pushes.count() > before && line && !line->LineDataChanged &&
                   !w_->pods()->CommTimer.at(0)->isActive();
        },
        20000);
}

void BusEndedCallTest::aHeldConsoleSeesTheEndBeforeTheNextData_data()
{
    QTest::addColumn<bool>("typedForTheRing");
    QTest::addColumn<QByteArray>("finalData");
    QTest::newRow("ended, rang, ready") << false << QByteArray();
    QTest::newRow("data typed for the ringing caller") << true << NextCaller;
}

void BusEndedCallTest::aHeldConsoleSeesTheEndBeforeTheNextData()
{
    QFETCH(bool, typedForTheRing);
    QFETCH(QByteArray, finalData);

    auto console = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(console->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(console->waitForLine("ADD true"));
    // Ten lines: ten caller data, the message and the next call.
    QVERIFY(console->waitForCalls(12, 30000));

    // A screened call on line 2, with its caller's data, shown by the console.
    QSignalSpy pushes(w_->pods(), &PodPorts::CommTimerFired);
    SerialInput input;
    input.setCallerDataServer(Line, 1, EndedCaller);
    QVERIFY(reported("state 2 S", 'S', pushes));
    QVERIFY2(waitUntil(
                 [&] {
                     return console->calls().contains(callerDataCall(EndedCaller)) &&
                            lastLetter(console->calls()) == 'S';
                 },
                 20000),
             console->calls().join(" / ").left(2000).constData());

    // The console holds back its answers ("has" is answered by Linehub once the hold is on),
    // and one push is out to it.
    console->send("hold on");
    console->send("has 1");
    QVERIFY(console->waitForLine("HAS true"));
    console->clear();
    input.setMessageGroupData(1, 255, 0, "held");
    QVERIFY(console->waitForCalls(1, 20000));

    // Meanwhile the call ends, the line rings and the next caller is ready.
    QVERIFY(reported("state 2 F", 'F', pushes));
    QVERIFY(reported("ring 2", 'R', pushes));
    if (typedForTheRing) {
        input.setCallerDataServer(Line, 1, NextCaller);
        QTRY_VERIFY_WITH_TIMEOUT(!Model().line(Line)->LineDataChanged, 20000);
    }
    QVERIFY(reported("state 2 S", 'S', pushes));
    console->send("hold off");

    // It ends with the line's state and caller data as Linehub holds them.
    const auto lastData = [&] {
        const QList<QByteArray> calls = console->calls();
        for (qsizetype k = calls.size() - 1; k >= 0; --k) {
            if (isCallerData(calls.at(k)))
                return calls.at(k);
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(lastData() == callerDataCall(finalData) &&
                                 lastLetter(console->calls()) == 'S',
                             30000);
    QCOMPARE(Model().line(Line)->Line_Data, finalData);
    // And it heard of the end of the call (a free or a ring on its line) before any caller
    // data that followed it.
    const QList<QByteArray> calls = console->calls();
    qInfo("held console got: %s", calls.join(" / ").constData());
    qsizetype ended = -1;
    qsizetype firstData = -1;
    for (qsizetype k = 0; k < calls.size(); ++k) {
        const char letter = letterOf(calls.at(k));
        if (ended < 0 && (letter == 'F' || letter == 'R'))
            ended = k;
        if (firstData < 0 && isCallerData(calls.at(k)))
            firstData = k;
    }
    QVERIFY2(ended >= 0 && ended < firstData, calls.join(" / ").left(2000).constData());
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
}

QTEST_MAIN(BusEndedCallTest)
#include "tst_busended.moc"
