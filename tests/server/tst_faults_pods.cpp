// A Pod whose pseudo-terminal vanishes while the server runs: the server traces it, tells the
// operator in its log, keeps serving its consoles and the other Pod, and opens the port again
// when the operator re-initialises the Pod through the window.
#include "tests/server/tcpconsole.h"
#include "tests/server/tcpfixture.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/admingate.h"
#include "server/engine/initializehybrid.h"
#include "server/engine/linehub.h"
#include "server/engine/podports.h"

#include "platform/eventwait.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <time.h>

namespace {
constexpr int Timeout = 10000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CPU time of this process (the server runs in it), in milliseconds.
qint64 processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

class FaultsPodsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void vanishedPodIsLoggedAndComesBackAtReinitialisation();
};

void FaultsPodsTest::vanishedPodIsLoggedAndComesBackAtReinitialisation()
{
    // Pod A is reached through a link that a new simulator can take over; Pod B stays.
    QTemporaryDir links;
    QVERIFY(links.isValid());
    const QString linkA = links.filePath(QStringLiteral("COM7"));
    auto podA = std::make_unique<PodsimProcess>();
    PodsimProcess podB;
    QVERIFY(!podA->start({QStringLiteral("--link"), linkA}).isEmpty());
    QVERIFY(!podB.start().isEmpty());
    qputenv("COM7", linkA.toLocal8Bit());
    qputenv("COM8", podB.devicePath().toLocal8Bit());

    LinehubHarness harness;
    SeedConfig config;
    config.lineCount = 20;
    config.pods = {{QStringLiteral("Pod A"), 7, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                   {QStringLiteral("Pod B"), 8, 1, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      {QStringLiteral("Studio B"), 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
    Linehub &w = harness.start({QStringLiteral("D")});
    w.setPasswordRequired(false);
    QVERIFY(podA->waitForReceived("M"));
    QVERIFY(podB.waitForReceived("M"));

    TcpConsole consoleA, consoleB;
    for (auto [console, group] : {std::pair{&consoleA, 1}, std::pair{&consoleB, 2}}) {
        QVERIFY(console->connectTo(w.listenPort()));
        console->send(request(PacketKind::PasswordARequest, quint8(group)));
        QVERIFY(console->take(PacketKind::PasswordAReply));
        QVERIFY(TcpFixture::registerFor(*console, quint8(group)));
    }

    // Two of Pod A's lines ring when it goes.
    podA->command("ring 1");
    podA->command("ring 2");
    QVERIFY(waitUntil(
        [&] {
            const auto pushes = consoleA.all(PacketKind::LineStatusPush);
            return !pushes.isEmpty() && pushes.last().Buffer.startsWith("R00R01");
        },
        Timeout));

    // The simulator ends: its side of the pseudo-terminal closes under the open port.
    podA.reset();
    QVERIFY(!QFileInfo::exists(linkA));
    // The server goes on asking the other Pod, a query a second; two of them make the window
    // in which the server's CPU time is read.
    const qint64 cpuBefore = processCpuMs();
    const qsizetype asked = podB.received().size();
    QVERIFY(waitUntil([&] { return podB.received().size() >= asked + 2; }, 15000));
    const qint64 cpuSpent = processCpuMs() - cpuBefore;

    // The lost device is traced, its port closed, and waiting for it costs no CPU.
    const auto traced = [&] {
        for (const QByteArray &line : readFile(harness.path("LHDebug.txt")).split('\n')) {
            if (line.contains(" Error - ") && line.contains("COM7"))
                return true;
        }
        return false;
    };
    QVERIFY(waitUntil(traced, 2000));
    QVERIFY(!w.pods()->isOpen(0));
    // The operator log names the Pod, as the re-initialisation window lists it, and its port.
    const QString lost =
        QStringLiteral("Lost contact with Phone Interface # 1 (Pod A) on Serial port COM 7 (");
    QVERIFY2(w.Text1->toPlainText().contains(lost), qPrintable(w.Text1->toPlainText()));
    QCOMPARE(w.Grid1->item(1, 4)->text(), QStringLiteral("No"));
    QVERIFY2(cpuSpent < 500,
             qPrintable(QStringLiteral("%1 ms of CPU in a second or two").arg(cpuSpent)));

    // Pod B's consoles are still served, and so is Pod A's console.
    podB.command("ring 2");
    const auto push = consoleB.take(PacketKind::LineStatusPush);
    QVERIFY(push);
    QVERIFY(push->Buffer.startsWith("F00R01"));
    QVERIFY(consoleA.sync());

    // A new Pod appears behind the same name; the operator re-initialises Pod A with the
    // mouse: "&Reinitialize Hybrids" in the "&File" menu, then "&Initialize" for the first
    // Pod of the list.
    PodsimProcess again;
    QVERIFY(!again.start({QStringLiteral("--link"), linkA}).isEmpty());
    QMenuBar *bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(w.LinehubFileMenuItem->menuAction()).center());
    QTRY_VERIFY_WITH_TIMEOUT(w.LinehubFileMenuItem->isVisible(), Timeout);
    QTest::mouseClick(w.LinehubFileMenuItem, Qt::LeftButton, {},
                      w.LinehubFileMenuItem->actionGeometry(w.ReinitializeHybrid).center());
    QTRY_VERIFY_WITH_TIMEOUT(AdminGate::of(&w)->initializeHybrid(), Timeout);
    InitializeHybrid *reinit = AdminGate::of(&w)->initializeHybrid();
    QCOMPARE(reinit->DBCombo1->currentText(), QStringLiteral("Pod A"));
    QTest::mouseClick(reinit->Initialize, Qt::LeftButton);
    QVERIFY(again.waitForReceived("M"));
    QTRY_COMPARE_WITH_TIMEOUT(w.Grid1->item(1, 4)->text(), QStringLiteral("Yes"), Timeout);
    const QString log = w.Text1->toPlainText();
    QVERIFY2(log.indexOf(QStringLiteral("Init Hybrid on Serial port COM 7 - "), log.indexOf(lost)) >
                 0,
             qPrintable(log));

    again.command("ring 4");
    bool seen = false;
    QVERIFY(waitUntil(
        [&] {
            for (const CommandPacket &p : consoleA.all(PacketKind::LineStatusPush))
                seen = seen || p.Buffer.mid(9, 3) == "R03";
            return seen;
        },
        Timeout));
    qunsetenv("COM7");
    qunsetenv("COM8");
}

QTEST_MAIN(FaultsPodsTest)
#include "tst_faults_pods.moc"
