// The direct Pod link beside the server links, against the build's linehub on a private bus
// (which starts it from its service file) with Pods at the pace of real ones: "&Network" that
// starts Linehub finds the station's studio groups; a port choice ends the bus link (Linehub
// lets its registration go); and a direct Pod that vanishes leaves the console able to link
// over TCP and be served there.
#include "common/dbusnames.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/linehubbus.h"
#include "console/link/winsockoptions.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"

#include "common/trace.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/processsignal.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
constexpr int Wait = 30000;
}

class DirectLinkBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void networkThatStartsLinehubFindsItsGroups();
    void portChoiceEndsTheBusLink();
    void podGoesAwayThenTheServerLinkServes();

private:
    QTemporaryDir m_work;
    QTemporaryDir m_runtime;
    PodsimProcess m_morningPod;
    PodsimProcess m_sharedPod;
    std::unique_ptr<PrivateBus> m_bus;
    quint16 m_tcpPort = 0;
};

void DirectLinkBusTest::initTestCase()
{
    m_tcpPort = freeTcpPort();
    QVERIFY(seedDemoStation(m_work.path(), m_tcpPort, false));
    // At the pace of real Pods: Linehub's start-up waits for their replies, and lets calls in
    // meanwhile.
    const QString morning = m_morningPod.start({QStringLiteral("--pace")});
    const QString shared = m_sharedPod.start(
        {QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--pace")});
    QVERIFY(!morning.isEmpty() && !shared.isEmpty());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LINEHUB_DIR"), m_work.path());
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    extra.insert(QStringLiteral("LH_PROMPT_LOG"), m_work.filePath(QStringLiteral("prompts.log")));
    extra.insert(QStringLiteral("COM1"), morning);
    extra.insert(QStringLiteral("COM2"), shared);
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(m_bus->start(extra));
}

void DirectLinkBusTest::cleanupTestCase()
{
    if (!m_bus)
        return;
    QDBusConnection probe = m_bus->connect(QStringLiteral("cleanup-probe"));
    const uint pid = probe.interface()->servicePid(LinehubBus::serviceName()).value();
    if (pid > 0)
        signalProcess(pid, SIGTERM);
}

// "&Network" while no Linehub runs: the bus starts it, and the first answers the console gets
// already carry the station's studio groups.
void DirectLinkBusTest::networkThatStartsLinehubFindsItsGroups()
{
    QDBusConnection probe = m_bus->connect(QStringLiteral("activation-probe"));
    QVERIFY(!probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(m_bus->address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(w.NetworkConnectionOption->isChecked());
    QVERIFY(probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value());
    const ComboBox *groups = w.displayOptionForm().MessageGroupSelector;
    QStringList names;
    for (int i = 0; i < groups->listCount(); ++i)
        names << groups->list(i);
    QCOMPARE(names, (QStringList{QStringLiteral("Morning Show"), QStringLiteral("Newsroom"),
                                 QStringLiteral("Late Talk")}));
    QCOMPARE(groups->listIndex(), 0);
    QCOMPARE(w.state().LineStatusString.size(), 30);
}

void DirectLinkBusTest::portChoiceEndsTheBusLink()
{
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(m_bus->address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(w.NetworkConnectionOption->isChecked());
    QPointer<BusClientClass> callback = w.busClientCallback();
    QVERIFY(callback);

    w.Com2_Click();
    // Linehub agreed to drop the registration: the console let its objects go.
    QVERIFY(!w.serialInputObject() && !w.cbServerObject() && !w.busClientCallback());
    QTRY_VERIFY_WITH_TIMEOUT(!callback, Wait);
    QVERIFY(!w.NetworkConnectionOption->isChecked() && !w.WinsockMenu->isChecked());
    QVERIFY(w.Com2->isChecked());
    QVERIFY(!w.RemoteCom2->isEnabled());
    QVERIFY(!w.Comm1->portOpen());
    QVERIFY(!console.message().startsWith(QStringLiteral("Disconnect Failed")));
}

// A console works with a Pod of its own on COM1, whose pseudo-terminal vanishes: the failure
// is traced once and the port closed. The console then links to Linehub over TCP through its
// address window and is served both ways: a Pod report through Linehub reaches the row, and the
// row's hybrid key reaches the Pod through Linehub.
void DirectLinkBusTest::podGoesAwayThenTheServerLinkServes()
{
    // Linehub runs: the bus starts it when no earlier test did.
    QDBusConnection probe = m_bus->connect(QStringLiteral("start-probe"));
    probe.interface()->startService(LinehubBus::serviceName());
    QVERIFY(waitUntilListening(m_tcpPort, Wait));

    auto ownPod = std::make_unique<PodsimProcess>();
    const QString device = ownPod->start();
    QVERIFY(!device.isEmpty());
    ShellConsole console;
    ShellConsole::setComDevice(1, device);
    SettingsRecord r = ShellConsole::tcpRecord(m_tcpPort);
    r.LinkChoice = 1;
    r.PortOnFlag = 1;
    r.RemotePort = 4;
    r.RemoteOnFlag = 0;
    console.writeSettings(r);
    const QString logPath = console.debugLogPath();
    Cuebird &w = console.loadWithDebugLog();
    QVERIFY(w.Com1->isChecked());
    QVERIFY(ownPod->waitForReceived("Q09", 1, Wait));
    QVERIFY(w.Comm1->portOpen());

    ownPod.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Comm1->portOpen(), Wait);
    // The user is told, naming the port.
    QCOMPARE(console.message(), QStringLiteral("Lost contact with the Korval Interface Box on "
                                               "COM1!  Check cables and settings!"));

    w.WinsockMenu->trigger();
    WinsockOptions *options = w.winsockOptionsIfLoaded();
    QVERIFY(options && options->isVisible());
    options->Text1->setText(QStringLiteral("127.0.0.1"));
    options->Text2->setText(QString::number(m_tcpPort));
    console.harness().click(options->SockConnect);
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), Wait);
    QVERIFY(w.WinsockMenu->isChecked() && !w.Com1->isChecked());

    // A ring on the station's Pod comes through Linehub; the talent puts it on hybrid 1.
    m_morningPod.command("state 3 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'R', Wait);
    m_morningPod.clearReceived();
    console.harness().click(w.OnKappa1(2));
    QVERIFY(m_morningPod.waitForReceived("N02", 1, Wait));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(2)->caption(), QStringLiteral("On Air"), Wait);

    CloseDebugLog();
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray failure = "Cuebird_Comm1_OnComm Error - Serial port COM1 failed";
    QCOMPARE(log.readAll().count(failure), 1);
}

QTEST_MAIN(DirectLinkBusTest)
#include "tst_directlinkbus.moc"
