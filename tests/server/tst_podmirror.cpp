// Copying a shared line's state between two Pods: line 3 is on port 3 of Pod 1 and on port 5
// of Pod 2. Every copy makes the other Pod report back; those echoes are swallowed.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"

#include "common/podprotocol.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
// Runs a real server against two simulated Pods that share one line, and checks which messages a
// state change on one Pod sends to the other. Each test builds its own TwoPods, drives a simulator
// with a text command, waits until the server's model shows the result, then compares the messages
// each simulator received. Checks that nothing was sent come after settle(), because an empty list
// proves nothing while a write may still be on its way.
constexpr int Pod1Port = 3; // line 3 on Pod 1, digits 02
constexpr int Pod2Port = 5; // line 3 on Pod 2, digits 04

class TwoPods {
public:
    bool start()
    {
        const QString path1 = sim1.start();
        const QString path2 = sim2.start();
        if (path1.isEmpty() || path2.isEmpty())
            return false;
        // The variable's number matches the serial port number given to the Pod below, 5 or 6. It
        // must be set before the harness starts the server, which opens the ports.
        qputenv("COM5", path1.toLocal8Bit());
        qputenv("COM6", path2.toLocal8Bit());
        SeedConfig config;
        config.lineCount = 20;
        config.pods = {{QStringLiteral("Pod 1"), 5, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                       {QStringLiteral("Pod 2"), 6, 1, {11, 12, 13, 14, 3, 15, 16, 17, 18, 19}}};
        const QList<int> ports{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        config.studios = {{QStringLiteral("Studio A"), 1, ports},
                          {QStringLiteral("Studio B"), 2, ports}};
        writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
        w = &harness.start();
        // Port indexes count from 0 here, whereas slot(), pending(), sim() and copies() take Pod
        // numbers from 1.
        return w->pods()->isOpen(0) && w->pods()->isOpen(1);
    }

    static QByteArray slot(int pod, int port1)
    {
        return SlotOf(Model().pod(pod)->Current_Status, port1);
    }
    // A single space means that no echo is awaited on that port.
    static QByteArray pending(int pod, int port1) { return Model().pod(pod)->NotifyPending[port1]; }

    PodsimProcess &sim(int pod) { return pod == 1 ? sim1 : sim2; }

    // Once a marker written now has arrived, so has everything written to the Pod before it.
    bool settle(int pod)
    {
        const QByteArray marker("T05");
        // Counted before the write, so a marker left from an earlier settle() cannot satisfy the
        // wait: with one already received, it waits for the second.
        const int count = sim(pod).receivedCount(marker) + 1;
        return w->pods()->writeToPod(pod - 1, marker) && sim(pod).waitForReceived(marker, count);
    }

    // What the server sent a Pod besides the start-up, the queries and the markers.
    QList<QByteArray> copies(int pod)
    {
        QList<QByteArray> result;
        for (const QByteArray &m : sim(pod).received()) {
            if (m != "M" && !m.startsWith('Q') && !m.startsWith('T'))
                result << m;
        }
        return result;
    }

    // The simulators are declared before the harness, so they are destroyed after it and outlive
    // the server that talks to them.
    PodsimProcess sim1;
    PodsimProcess sim2;
    LinehubHarness harness;
    // Stays null when start() fails early, so each test verifies start() before using it.
    Linehub *w = nullptr;
};
} // namespace

class PodMirrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldAndReadyAreCopiedAsHeldElsewhere_data();
    void heldAndReadyAreCopiedAsHeldElsewhere();
    void takenLineIsCopiedAsInUseElsewhere_data();
    void takenLineIsCopiedAsInUseElsewhere();
    void freeIsCopiedAfterTheDelay();
    void freeIsHeldBackWhileTheLineIsOnAPhoneElsewhere();
    void copyToAClosedPortExpectsNoEcho();
};

void PodMirrorTest::heldAndReadyAreCopiedAsHeldElsewhere_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::newRow("hold") << QByteArray("H");
    QTest::newRow("ready") << QByteArray("S");
}

void PodMirrorTest::heldAndReadyAreCopiedAsHeldElsewhere()
{
    QFETCH(QByteArray, letter);
    TwoPods pods;
    QVERIFY(pods.start());
    pods.sim1.command("state 3 " + letter);
    QVERIFY(pods.sim2.waitForReceived("W04"));
    // The echo "W04" is stored as held and goes no further.
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(2, Pod2Port), QByteArray("H04"), 10000);
    QCOMPARE(TwoPods::pending(2, Pod2Port), QByteArray(" "));
    QCOMPARE(TwoPods::slot(1, Pod1Port), letter + "02");
    // A copy sent back to Pod 1 would have arrived before the marker, so the empty list below is
    // conclusive.
    QVERIFY(pods.settle(1));
    QCOMPARE(pods.copies(1), QList<QByteArray>());
    QCOMPARE(pods.copies(2), QList<QByteArray>{"W04"});
}

void PodMirrorTest::takenLineIsCopiedAsInUseElsewhere_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<bool>("ringsElsewhere");
    QTest::addColumn<QList<QByteArray>>("copies");
    QTest::newRow("on air") << QByteArray("N") << false << QList<QByteArray>{"E04"};
    QTest::newRow("screener phone") << QByteArray("P") << false << QList<QByteArray>{"E04"};
    // A port still ringing on the other Pod is first sent free, F04, and then in use, E04.
    QTest::newRow("on air, ringing elsewhere")
        << QByteArray("N") << true << QList<QByteArray>{"F04", "E04"};
    QTest::newRow("conference, ringing elsewhere")
        << QByteArray("C") << true << QList<QByteArray>{"F04", "E04"};
}

void PodMirrorTest::takenLineIsCopiedAsInUseElsewhere()
{
    QFETCH(QByteArray, letter);
    QFETCH(bool, ringsElsewhere);
    QFETCH(QList<QByteArray>, copies);
    TwoPods pods;
    QVERIFY(pods.start());
    if (ringsElsewhere) {
        pods.sim2.command("ring 5");
        // The server must have stored the ringing before the line is taken, or it would send E04
        // alone.
        QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(2, Pod2Port), QByteArray("R04"), 10000);
    }
    pods.sim1.command("state 3 " + letter);
    QVERIFY(pods.sim2.waitForReceived("E04"));
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(2, Pod2Port), QByteArray("E04"), 10000);
    QCOMPARE(TwoPods::pending(2, Pod2Port), QByteArray(" "));
    QCOMPARE(pods.copies(2), copies);
    if (ringsElsewhere) {
        // The pair goes out as two writes with nothing between them.
        const QList<QByteArray> rx = pods.sim2.received();
        // Searches the unfiltered list, so even a query between the two would fail. The comparison
        // above has already shown that both are present.
        QCOMPARE(rx.indexOf("E04"), rx.indexOf("F04") + 1);
    }
    // Neither the ringing nor the echoes came back to Pod 1.
    QVERIFY(pods.settle(1));
    QCOMPARE(pods.copies(1), QList<QByteArray>());
}

void PodMirrorTest::freeIsCopiedAfterTheDelay()
{
    TwoPods pods;
    QVERIFY(pods.start());
    pods.sim1.command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(2, Pod2Port), QByteArray("H04"), 10000);

    QElapsedTimer clock;
    // Started before the command, so the measured time includes its transit. Only a lower bound of
    // 600 ms is checked.
    clock.start();
    pods.sim1.command("state 3 F");
    QVERIFY(pods.sim2.waitForReceived("F04"));
    QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(2, Pod2Port), QByteArray("F04"), 10000);
    QCOMPARE(TwoPods::pending(2, Pod2Port), QByteArray(" "));
    QVERIFY(pods.settle(1));
    QCOMPARE(pods.copies(1), QList<QByteArray>());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(pods.copies(2), (QList<QByteArray>{"W04", "F04"}));
}

void PodMirrorTest::freeIsHeldBackWhileTheLineIsOnAPhoneElsewhere()
{
    TwoPods pods;
    QVERIFY(pods.start());
    pods.sim2.command("state 5 P");
    QVERIFY(pods.sim1.waitForReceived("E02"));
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(1, Pod1Port), QByteArray("E02"), 10000);

    pods.sim1.command("state 3 F");
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(1, Pod1Port), QByteArray("F02"), 10000);
    // An empty queue and a stopped timer show that the free report has been dealt with, not merely
    // delayed, before the check that Pod 2 received nothing.
    QTRY_VERIFY_WITH_TIMEOUT(Model().FReportQueue.isEmpty(), 10000);
    QVERIFY(!pods.w->pods()->FAnalyzeTimer->isActive());
    QVERIFY(pods.settle(2));
    QCOMPARE(pods.copies(2), QList<QByteArray>());
    QCOMPARE(TwoPods::slot(2, Pod2Port), QByteArray("P04"));
}

void PodMirrorTest::copyToAClosedPortExpectsNoEcho()
{
    TwoPods pods;
    QVERIFY(pods.start());
    // Index 1 is Pod 2, so the hold below has a closed port as its destination.
    pods.w->pods()->closePort(1);
    pods.sim1.command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(TwoPods::slot(1, Pod1Port), QByteArray("H02"), 10000);
    // Were an echo still awaited here, Pod 2's own hold after reopening could be swallowed as that
    // echo, and W02 would not reach Pod 1.
    QCOMPARE(TwoPods::pending(2, Pod2Port), QByteArray(" "));

    PodPorts &ports = *pods.w->pods();
    ports.PortInitDone = false;
    ports.OpenPort(1);
    ports.waitForPortInit();
    QVERIFY(ports.isOpen(1));

    // Pod 2's own hold is genuine, and so is copied to Pod 1.
    pods.sim2.command("state 5 H");
    QVERIFY(pods.sim1.waitForReceived("W02"));
}

QTEST_MAIN(PodMirrorTest)
#include "tst_podmirror.moc"
