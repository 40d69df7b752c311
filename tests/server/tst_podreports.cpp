// Reading the Pods' reports: what is stored in the line-status strings and the Pod table,
// the effect on the line, key events, and the recovery from garbled reads.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podport.h"
#include "server/engine/podports.h"
#include "server/engine/podrules.h"

#include "common/podprotocol.h"
#include "platform/eventwait.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

Q_DECLARE_METATYPE(ReadKind)

namespace {
// One Pod simulator and a server whose Pod 1 is on COM5, talking to it.
class OnePod {
public:
    bool start(const SeedConfig &config, const QStringList &podsimArguments = {},
               const QStringList &serverArguments = {})
    {
        const QString path = sim.start(podsimArguments);
        if (path.isEmpty())
            return false;
        qputenv("COM5", path.toLocal8Bit());
        writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
        w = &harness.start(serverArguments);
        return w->pods()->isOpen(0);
    }

    QByteArray podSlot(int port1) const { return SlotOf(Model().pod(1)->Current_Status, port1); }
    QByteArray tableStatus() const { return w->Grid1->item(1, 5)->text().toLatin1(); }

    // No query answers arrive from now on, so only what a test sends reaches the server.
    void stopQueries() const { w->pods()->endPasses(); }

    PodsimProcess sim;
    LinehubHarness harness;
    Linehub *w = nullptr;
};

QByteArray debugLog(const LinehubHarness &harness)
{
    QFile log(harness.path(QStringLiteral("LHDebug.txt")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

int logCount(const Linehub &w, const QString &start)
{
    int count = 0;
    for (const QString &line : w.Text1->toPlainText().split(QLatin1Char('\n')))
        count += line.startsWith(start) ? 1 : 0;
    return count;
}
} // namespace

class PodReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksEveryRead_data();
    void checksEveryRead();
    void storesReportsAndAppliesTheirEffect_data();
    void storesReportsAndAppliesTheirEffect();
    void repeatedReportOnlyAppliesItsEffect();
    void queryAnswerIsNoNewCall();
    void noQueryInTheStartUpExchange();
    void readsEveryWaitingReport();
    void aReportIsHandledAsItsPortAnnouncesIt();
    void theTableShowsTheLastOfABurst();
    void keyEventIsHandedOnUnstored();
    void reportForAPortThePodLacksIsDroppedAndTraced_data();
    void reportForAPortThePodLacksIsDroppedAndTraced();
    void badDigitsResynchroniseThePort();
    void badFirstCharacterRestartsTheExchange();
    void typeTwoStudiosEachKeepTheirOwnString();
};

void PodReportsTest::checksEveryRead_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("podType");
    QTest::addColumn<ReadKind>("kind");
    QTest::addColumn<int>("port1");
    QTest::newRow("blanks") << QByteArray("   ") << 1 << ReadKind::Empty << 0;
    QTest::newRow("two left after trimming") << QByteArray(" F0") << 1 << ReadKind::Short << 0;
    QTest::newRow("letter for a digit") << QByteArray("F0A") << 1 << ReadKind::BadDigits << 0;
    QTest::newRow("tens above 2") << QByteArray("F30") << 2 << ReadKind::BadDigits << 0;
    QTest::newRow("carriage return") << QByteArray("\r05") << 1 << ReadKind::BadFirst << 0;
    QTest::newRow("above z") << QByteArray("{05") << 1 << ReadKind::BadFirst << 0;
    QTest::newRow("key") << QByteArray("U05") << 1 << ReadKind::KeyEvent << 0;
    QTest::newRow("last of 10") << QByteArray("N09") << 1 << ReadKind::Report << 10;
    QTest::newRow("11 of 10") << QByteArray("N10") << 1 << ReadKind::OutOfRange << 11;
    QTest::newRow("last of 30") << QByteArray("H29") << 2 << ReadKind::Report << 30;
    QTest::newRow("6 of 6") << QByteArray("S05") << 3 << ReadKind::Report << 6;
    QTest::newRow("7 of 6") << QByteArray("S06") << 3 << ReadKind::OutOfRange << 7;
    QTest::newRow("unknown type") << QByteArray("F00") << 0 << ReadKind::OutOfRange << 1;
}

void PodReportsTest::checksEveryRead()
{
    QFETCH(QByteArray, read);
    QFETCH(int, podType);
    const ReadCheck check = CheckRead(TrimBlanks(read), podType);
    QTEST(check.kind, "kind");
    QTEST(check.port1, "port1");
}

void PodReportsTest::storesReportsAndAppliesTheirEffect_data()
{
    QTest::addColumn<QByteArray>("letters"); // reported one after the other on port 4
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("timeSet");
    QTest::addColumn<bool>("callerDataKept");
    QTest::newRow("on air") << QByteArray("N") << QByteArray("N03") << true << true;
    QTest::newRow("held elsewhere stored as held")
        << QByteArray("W") << QByteArray("H03") << true << true;
    QTest::newRow("lock on conference") << QByteArray("CL") << QByteArray("K03") << true << true;
    QTest::newRow("lock on main") << QByteArray("NL") << QByteArray("L03") << true << true;
    QTest::newRow("ringing") << QByteArray("HR") << QByteArray("R03") << true << false;
    QTest::newRow("free") << QByteArray("HF") << QByteArray("F03") << false << false;
    QTest::newRow("busied") << QByteArray("HB") << QByteArray("B03") << false << true;
    QTest::newRow("unknown letter") << QByteArray("H7") << QByteArray("703") << false << true;
}

void PodReportsTest::storesReportsAndAppliesTheirEffect()
{
    QFETCH(QByteArray, letters);
    QFETCH(QByteArray, stored);
    QFETCH(bool, timeSet);
    QFETCH(bool, callerDataKept);

    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    for (const char letter : letters) {
        Model().line(4)->Line_Data = "Caller";
        pod.sim.command("state 4 " + QByteArray(1, letter));
        const QByteArray expected = StoredForm(letter + PortDigits(4), pod.podSlot(4));
        QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(4), expected, 10000);
    }
    QCOMPARE(pod.podSlot(4), stored);
    QCOMPARE(pod.tableStatus(), Model().pod(1)->Current_Status);
    QCOMPARE(!Model().line(4)->Timer.isEmpty(), timeSet);
    QCOMPARE(Model().line(4)->Line_Data == "Caller", callerDataKept);
    // Nothing else moved.
    QByteArray others = InitialStatus(1);
    SetSlot(others, 4, stored);
    QCOMPARE(Model().pod(1)->Current_Status, others);
}

void PodReportsTest::repeatedReportOnlyAppliesItsEffect()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    QSignalSpy pushes(pod.w->pods(), &PodPorts::CommTimerFired);
    pod.sim.command("ring 2");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(2), QByteArray("R01"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(pushes.count(), 1, 10000);

    LineItem &line = *Model().line(2);
    line.Line_Data = "Caller";
    line.Timer = "1/1/2000 1:00:00 AM";
    pod.sim.command("ring 2");
    // A repeated ring clears the caller data and restarts the time; the state is not pushed
    // again (the emptied data are, as data).
    QTRY_VERIFY_WITH_TIMEOUT(line.Line_Data.isEmpty(), 10000);
    QVERIFY(!line.Timer.isEmpty());
    QVERIFY(line.Timer != "1/1/2000 1:00:00 AM");
    QCOMPARE(pod.podSlot(2), QByteArray("R01"));
    // The push timer is armed in the same pass that clears the data, or not at all.
    QVERIFY(!pod.w->pods()->CommTimer.at(0)->isActive());
    QCOMPARE(pushes.count(), 1);
}

// The answer to Linehub's query of a port tells the state the line already has: a ringing
// line keeps its caller data and time, a held one its time, as if nothing had been asked.
void PodReportsTest::queryAnswerIsNoNewCall()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    pod.sim.command("ring 2");
    pod.sim.command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(3), QByteArray("H02"), 10000);
    QCOMPARE(pod.podSlot(2), QByteArray("R01"));
    const QByteArray then = "1/1/2000 1:00:00 AM";
    Model().line(2)->Line_Data = "Caller";
    Model().line(2)->Timer = then;
    Model().line(3)->Timer = then;

    // Ports 2 and 3 asked as the query pass asks them.
    PodPorts &pods = *pod.w->pods();
    pods.owe(0, 2);
    pods.QueryTimer_Timer();
    pods.owe(0, 3);
    pods.QueryTimer_Timer();
    QVERIFY(pod.sim.waitForReceived("Q02"));
    // A report sent after the answers shows when they have been read.
    pod.sim.command("state 4 N");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(4), QByteArray("N03"), 10000);
    QCOMPARE(Model().line(2)->Line_Data, QByteArray("Caller"));
    QCOMPARE(Model().line(2)->Timer, then);
    QCOMPARE(Model().line(3)->Timer, then);

    // The Pod's own report of the ring again is a new caller, as ever.
    pod.sim.command("ring 2");
    QTRY_VERIFY_WITH_TIMEOUT(Model().line(2)->Line_Data.isEmpty(), 10000);
    QVERIFY(Model().line(2)->Timer != then);
}

// A pass under way when a Pod is opened again asks nothing while the Pod has not answered its
// start-up message (here a silent Pod, for the opening's ten seconds): the answer would fall
// among the start-up reply's characters or after them, as a first report of its port.
void PodReportsTest::noQueryInTheStartUpExchange()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    PodPorts &pods = *pod.w->pods();
    pod.stopQueries();
    pod.sim.command("silent on");
    pod.sim.command("dump");
    QTRY_VERIFY_WITH_TIMEOUT(pod.sim.output().contains("STATUS "), 10000);
    for (int port1 = 6; port1 <= 10; ++port1)
        pods.owe(0, port1);
    pod.sim.clearReceived();
    pods.PortInitDone = false;
    pods.OpenPort(0);
    QVERIFY(pods.PortInitDone);
    QVERIFY(pod.sim.waitForReceived("M"));
    // The opening starts the pass afresh, from the first port.
    QCOMPARE(pods.nextToAsk(0), 1);
    for (const QByteArray &message : pod.sim.received())
        QVERIFY2(!message.startsWith('Q'), message.constData());
}

void PodReportsTest::readsEveryWaitingReport()
{
    SeedConfig config = simpleConfig(5);
    config.studios[0].ports = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // port 10 serves no studio line
    OnePod pod;
    QVERIFY(pod.start(config));
    pod.stopQueries();
    QSignalSpy keys(pod.w->pods(), &PodPorts::KeyEvent);

    // A dropped report and a key event come first; the reports behind them are read at once,
    // not when some later byte arrives.
    pod.sim.command("send H09U05N02H01");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(2), QByteArray("H01"), 10000);
    QCOMPARE(pod.podSlot(3), QByteArray("N02"));
    QCOMPARE(pod.podSlot(10), QByteArray("F09"));
    QCOMPARE(keys.count(), 1);
}

void PodReportsTest::aReportIsHandledAsItsPortAnnouncesIt()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    QSignalSpy keys(pod.w->pods(), &PodPorts::KeyEvent);
    PodPort *port = pod.w->pods()->PODCOM.at(0);

    // A state report is stored, shown and its push armed while the port announces it.
    port->deliver("N03");
    QCOMPARE(pod.podSlot(4), QByteArray("N03"));
    QCOMPARE(pod.tableStatus(), Model().pod(1)->Current_Status);
    QVERIFY(pod.w->pods()->CommTimer.at(0)->isActive());

    // A key event (its push may wait on consoles) and everything behind it are read from the
    // event loop, in the order they came.
    port->deliver("U05H03");
    QCOMPARE(keys.count(), 0);
    QCOMPARE(pod.podSlot(4), QByteArray("N03"));
    port->deliver("F03");
    QCOMPARE(pod.podSlot(4), QByteArray("N03"));
    QTRY_COMPARE_WITH_TIMEOUT(keys.count(), 1, 10000);
    QCOMPARE(pod.podSlot(4), QByteArray("F03"));
    QCOMPARE(pod.tableStatus(), Model().pod(1)->Current_Status);

    // Then reports are handled at once again.
    port->deliver("S03");
    QCOMPARE(pod.podSlot(4), QByteArray("S03"));
}

namespace {
// Notes the text of the Pod table's first status cell each time the table is drawn.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QTableWidget *table) : table_(table)
    {
        table->viewport()->installEventFilter(this);
    }
    QStringList drawn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && table_->item(1, 5))
            drawn << table_->item(1, 5)->text();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget *table_;
};
} // namespace

void PodReportsTest::theTableShowsTheLastOfABurst()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    PaintWatcher watcher(pod.w->Grid1);
    PodPort *port = pod.w->pods()->PODCOM.at(0);

    // Reports come faster than the table is drawn; each string is in the cell at once, and
    // the screen is left showing the last one.
    const QByteArray letters = "NHSNHSNHSNHSNHSNHSNH";
    for (const char letter : letters) {
        port->deliver(letter + QByteArray("03"));
        QCOMPARE(pod.tableStatus(), Model().pod(1)->Current_Status);
    }
    QCOMPARE(pod.podSlot(4), QByteArray("H03"));
    const QString last = QString::fromLatin1(Model().pod(1)->Current_Status);
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.drawn.isEmpty() && watcher.drawn.last() == last, 10000);
}

void PodReportsTest::keyEventIsHandedOnUnstored()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    QSignalSpy keys(pod.w->pods(), &PodPorts::KeyEvent);
    pod.sim.command("key 5");
    QTRY_COMPARE_WITH_TIMEOUT(keys.count(), 1, 10000);
    QCOMPARE(keys.at(0).at(0).toByteArray(), QByteArray("U05"));
    QCOMPARE(keys.at(0).at(1).toInt(), 5);
    QCOMPARE(Model().pod(1)->Current_Status, InitialStatus(1));
}

void PodReportsTest::reportForAPortThePodLacksIsDroppedAndTraced_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("port 26 of 10") << 1 << QByteArray("S25");
    QTest::newRow("port 7 of 6") << 3 << QByteArray("S06");
}

void PodReportsTest::reportForAPortThePodLacksIsDroppedAndTraced()
{
    QFETCH(int, type);
    QFETCH(QByteArray, report);
    SeedConfig config = simpleConfig(5);
    config.pods[0].type = type;
    OnePod pod;
    QVERIFY(pod.start(config, {QStringLiteral("--type"), QString::number(type)},
                      {QStringLiteral("D")}));
    pod.stopQueries();

    pod.sim.command("send " + report + "N01");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(2), QByteArray("N01"), 10000);
    QByteArray expected = InitialStatus(type);
    SetSlot(expected, 2, "N01");
    QCOMPARE(Model().pod(1)->Current_Status, expected);
    QVERIFY(debugLog(pod.harness).contains("Linehub_PODCOM_OnComm Error - Report " + report));
}

void PodReportsTest::badDigitsResynchroniseThePort()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    pod.stopQueries();
    pod.sim.clearReceived();

    // Out of step: the port is reopened and the Pod asked again; nothing is stored.
    pod.sim.command("send F0A");
    QVERIFY(waitUntil(
        [&] {
            const auto rx = pod.sim.received();
            return !rx.isEmpty() && rx.first().startsWith('Q');
        },
        10000));
    QCOMPARE(pod.sim.receivedCount("M"), 0);
    QCOMPARE(Model().pod(1)->Current_Status, InitialStatus(1));

    pod.sim.command("state 2 H");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(2), QByteArray("H01"), 10000);
}

void PodReportsTest::badFirstCharacterRestartsTheExchange()
{
    OnePod pod;
    QVERIFY(pod.start(simpleConfig(5)));
    const QString opened = QStringLiteral("Init Hybrid on Serial port COM 5 - ");
    QCOMPARE(logCount(*pod.w, opened), 1);

    pod.sim.command("send \\r05");
    QVERIFY(pod.sim.waitForReceived("M", 2));
    QTRY_COMPARE_WITH_TIMEOUT(logCount(*pod.w, opened), 2, 10000);
    QCOMPARE(pod.w->Grid1->item(1, 4)->text(), QStringLiteral("Yes"));
    QCOMPARE(Model().pod(1)->Current_Status, InitialStatus(1));

    pod.sim.command("state 2 H");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(2), QByteArray("H01"), 10000);
}

void PodReportsTest::typeTwoStudiosEachKeepTheirOwnString()
{
    SeedConfig config;
    config.lineCount = 30;
    QList<int> lines;
    for (int k = 1; k <= 30; ++k)
        lines << k;
    config.pods = {{QStringLiteral("K7"), 5, 2, lines}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 18}},
                      {QStringLiteral("Studio B"), 1, {18, 25, 5}}};
    OnePod pod;
    QVERIFY(pod.start(config, {QStringLiteral("--type"), QStringLiteral("2")}));
    pod.stopQueries();

    // Port 30 serves neither studio: its report is dropped, also right behind a mapped one.
    pod.sim.command("send N17S29H24R00");
    QTRY_COMPARE_WITH_TIMEOUT(pod.podSlot(1), QByteArray("R00"), 10000);

    QByteArray podString = InitialStatus(2);
    SetSlot(podString, 18, "N17");
    SetSlot(podString, 25, "H24");
    SetSlot(podString, 1, "R00");
    QCOMPARE(Model().pod(1)->Current_Status, podString);
    QCOMPARE(pod.tableStatus(), podString);

    QByteArray studioA = InitialStatus(2);
    SetSlot(studioA, 1, "R00");
    SetSlot(studioA, 3, "N17");
    QCOMPARE(Model().studio(1)->Current_Status, studioA);
    QByteArray studioB = InitialStatus(2);
    SetSlot(studioB, 1, "N17");
    SetSlot(studioB, 2, "H24");
    QCOMPARE(Model().studio(2)->Current_Status, studioB);
}

QTEST_MAIN(PodReportsTest)
#include "tst_podreports.moc"
