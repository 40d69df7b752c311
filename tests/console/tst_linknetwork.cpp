// A whole console on the bus link ("&Network") against the build's linehub, which a private
// bus of the test's own starts from its service file, with Pod simulators on its two Pods: the
// start and the registration, the studio on the screen and its pushes, a second "&Network", a
// caller that is not Linehub, one server link at a time, the change of studio group and the
// exit; and a bus without Linehub's service file.
#include "common/dbusnames.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"
#include "console/link/linehubbus.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/loopback.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// Generous: a loaded machine starts Linehub and pushes slowly.
// Another program's view of the bus: Linehub's objects, and a callback object registered for a
// studio group, which sees the studio's pushes.
struct Witness {
    Witness(const QString &address, qint16 group)
        : bus(ConsoleBus::open(address)), server(bus), callback(bus),
          commands(&callback, &BusClientClass::commandArrived), group(group)
    {
        registered = server.AddObjectReference(callback, group);
    }
    ~Witness() { server.DropObjectReference(callback, group); }

    std::shared_ptr<ConsoleBus> bus;
    CBServerProxy server;
    BusClientClass callback;
    QSignalSpy commands;
    qint16 group;
    bool registered = false;
};

// The line-status strings of the pushes a spy has seen.
QList<QByteArray> statuses(const QSignalSpy &spy)
{
    QList<QByteArray> out;
    for (const QVariantList &call : spy)
        out << call.value(0).toByteArray();
    return out;
}

// A program that owns Linehub's name with a SerialInput of scripted answers, in the test
// itself (it answers while the test's events run).
class FakeSerialInput : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public:
    QByteArray names;

public Q_SLOTS:
    Q_SCRIPTABLE QByteArray GetStudioNames() { return names; }
    Q_SCRIPTABLE QByteArray GetStudioStatus(qint16 StdGrp, qint16 &outStdGrp)
    {
        outStdGrp = StdGrp;
        return "ERROR";
    }
    Q_SCRIPTABLE QByteArray GetTimes(qint16 StdGrp, qint16 &outStdGrp)
    {
        outStdGrp = StdGrp;
        return {};
    }
    Q_SCRIPTABLE QByteArray OutputSerialPort(qint16 StudGrp, qint16 &outStudGrp)
    {
        outStudGrp = StudGrp;
        return "F00F01F02F03F04F05F06F07F08F09";
    }
    Q_SCRIPTABLE qint16 GetPodType(qint16 StudGrp, qint16 &outStudGrp)
    {
        outStudGrp = StudGrp;
        return 1;
    }
    Q_SCRIPTABLE QByteArray GetLineNumbers(qint16 StudGrp, qint16 &outStudGrp)
    {
        outStudGrp = StudGrp;
        return QByteArray(100, ' ');
    }
};

} // namespace

class LinkNetworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void networkStartsLinehubAndShowsTheStudio();
    void secondNetworkKeepsOneRegistration();
    void callsFromAnotherConnectionAreRefused();
    void lineCommandsGoUnchanged();
    void oneServerLinkAtATime();
    void groupChangeMovesTheRegistration();
    void noNextCallFromATcpConsoleClearsTheMark();
    void startUpWithTheSavedBusLink();
    void exitDropsTheRegistration();
    void withoutAServiceFileThereIsNoServer();
    void studioNamesAsTheyCome_data();
    void studioNamesAsTheyCome();

private:
    // A console of its own for each test, on the private bus.
    Cuebird &network(ShellConsole &console);

    QTemporaryDir work_;
    QTemporaryDir runtime_;
    PodsimProcess morningPod_;
    PodsimProcess sharedPod_;
    std::unique_ptr<PrivateBus> bus_;
    quint16 tcpPort_ = 0;
};

void LinkNetworkTest::initTestCase()
{
    // The demo station: "Morning Show" on a 10-line Pod, "Newsroom" and "Late Talk" on a
    // 30-line one; Linehub listens on any free TCP port.
    tcpPort_ = freeTcpPort();
    QVERIFY(seedDemoStation(work_.path(), tcpPort_, false));
    const QString morning = morningPod_.start();
    const QString shared = sharedPod_.start({QStringLiteral("--type"), QStringLiteral("2")});
    QVERIFY(!morning.isEmpty() && !shared.isEmpty());

    // What the bus hands on to the Linehub it starts.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LINEHUB_DIR"), work_.path());
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    extra.insert(QStringLiteral("LH_PROMPT_LOG"), work_.filePath(QStringLiteral("prompts.log")));
    extra.insert(QStringLiteral("COM1"), morning);
    extra.insert(QStringLiteral("COM2"), shared);
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start(extra));
}

void LinkNetworkTest::cleanupTestCase()
{
    if (!bus_)
        return;
    QDBusConnection probe = bus_->connect(QStringLiteral("cleanup-probe"));
    const uint pid = probe.interface()->servicePid(LinehubBus::serviceName()).value();
    if (pid > 0)
        signalProcess(pid, SIGTERM);
}

Cuebird &LinkNetworkTest::network(ShellConsole &console)
{
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus_->address()); });
    w.PodLineNumMenu->setChecked(true);
    w.NetworkConnectionOption->trigger();
    return w;
}

void LinkNetworkTest::networkStartsLinehubAndShowsTheStudio()
{
    QDBusConnection probe = bus_->connect(QStringLiteral("start-probe"));
    QVERIFY(!probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value());

    ShellConsole console;
    Cuebird &w = network(console);
    // The bus started the build's linehub, and the console registered with it.
    const uint pid = probe.interface()->servicePid(LinehubBus::serviceName()).value();
    QVERIFY(pid > 0);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
             QFileInfo(buildPath(QStringLiteral("server/linehub"))).canonicalFilePath());
    QVERIFY(w.serialInputObject() && w.cbServerObject() && w.busClientCallback());
    QVERIFY(console.message() != QStringLiteral("Connect Failed"));
    QVERIFY(w.NetworkConnectionOption->isChecked());
    for (MenuItem *m : {w.Com1, w.Com2, w.Com3, w.Com4, w.WinsockMenu})
        QVERIFY(!m->isChecked());
    QVERIFY(!w.Comm1->portOpen());

    // A ring on the Pod reaches the line-status string through the callback object.
    QVERIFY(morningPod_.waitForReceived("Q09", 1, LinkWait));
    morningPod_.command("ring 2");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(3, 1), QByteArray("R"), LinkWait);
    // A key on the Pod goes to the key handling: with remote next on, it goes back to the Pod.
    w.RemoteNext->setChecked(true);
    const int echoes = morningPod_.receivedCount("U07");
    morningPod_.command("key 7");
    QVERIFY(morningPod_.waitForReceived("U07", echoes + 1, LinkWait));
    w.RemoteNext->setChecked(false);

    // Linehub answers while its own start-up still runs, and names its studios only once its
    // Pods are open; once it has, "&Network" again shows the whole studio: group 1 named by
    // the menu's item, the selector filled from the server's names, the line labels, the Pod
    // type's menus.
    QTRY_VERIFY_WITH_TIMEOUT(!w.serialInputObject()->GetStudioNames().isEmpty(), LinkWait);
    w.NetworkConnectionOption->trigger();
    QVERIFY(console.message() != QStringLiteral("Connect Failed"));
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QVERIFY2(w.windowTitle().contains(QStringLiteral("Studio #1 - Studio A      ")),
             qPrintable(w.windowTitle()));
    ComboBox *selector = w.displayOptionForm().MessageGroupSelector;
    QCOMPARE(selector->listCount(), 3);
    QCOMPARE(selector->list(0), QStringLiteral("Morning Show"));
    QCOMPARE(selector->list(2), QStringLiteral("Late Talk"));
    QCOMPARE(selector->listIndex(), 0);
    QCOMPARE(w.state().NumLines, qint16(10));
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("Hotline"));
    QCOMPARE(w.LineNumb(9)->caption(), QStringLiteral("Listener 9"));
    // Names of up to 10 characters widen the column as a line-names reply over TCP does.
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(1310));
    QCOMPARE(w.LineNumb(0)->width(), 1230.0);
    QCOMPARE(w.LineNumb(0)->alignment(), TextAlign::Left);
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("Line"));
    QCOMPARE(w.LineStatus(0)->left(), double(qRound(w.LineNumb(0)->left()) + 1230 + 10));
    QCOMPARE(w.state().StudioPodType, qint16(1));
    QVERIFY(w.RemoteNext->isEnabled());
    QVERIFY(w.MitelOption->isVisible());
    QVERIFY(!w.OrbitPhoneMenu->isVisible());
    QCOMPARE(w.state().LineStatusString.size(), 30);
    QCOMPARE(w.state().LineStatusString.mid(3, 1), QByteArray("R"));
    // Registered: the link lamp is green.
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    // "&Line Names" off: the labels are the line numbers.
    w.PodLineNumMenu->setChecked(false);
    w.SetBusLineLabels(w.serialInputObject()->GetLineNumbers(1));
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("1"));
    QCOMPARE(w.LineNumb(9)->caption(), QStringLiteral("10"));
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(350));
    QCOMPARE(w.LineStatus(0)->left(), double(qRound(w.LineNumb(0)->left()) + 270 + 10));
    // "&Line Names" fetches them over the bus, with the same widths.
    w.PodLineNumMenu->trigger();
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("Hotline"));
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(1310));
    QCOMPARE(w.LineStatus(0)->left(), double(qRound(w.LineNumb(0)->left()) + 1230 + 10));
}

void LinkNetworkTest::secondNetworkKeepsOneRegistration()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.busClientCallback());
    QPointer<BusClientClass> first = w.busClientCallback();
    w.NetworkConnectionOption->trigger();
    QVERIFY(w.busClientCallback() && w.busClientCallback() != first);
    QTRY_VERIFY(!first);

    // One key press on the Pod arrives once: with remote next on, it goes back to the Pod once.
    Witness witness(bus_->address(), 1);
    QVERIFY(witness.registered);
    w.RemoteNext->setChecked(true);
    const int fours = morningPod_.receivedCount("U04");
    const int sixes = morningPod_.receivedCount("U06");
    // The witness may also see line-status pushes of the shared Pods: it waits for the key
    // event itself, by its value.
    morningPod_.command("key 4");
    QTRY_VERIFY_WITH_TIMEOUT(statuses(witness.commands).contains("U04"), LinkWait);
    QVERIFY(morningPod_.waitForReceived("U04", fours + 1, LinkWait));
    morningPod_.command("key 6");
    QTRY_VERIFY_WITH_TIMEOUT(statuses(witness.commands).contains("U06"), LinkWait);
    QVERIFY(morningPod_.waitForReceived("U06", sixes + 1, LinkWait));
    QCOMPARE(morningPod_.receivedCount("U04"), fours + 1);
    w.RemoteNext->setChecked(false);
}

void LinkNetworkTest::callsFromAnotherConnectionAreRefused()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.busClientCallback());
    const QByteArray before = w.state().LineStatusString;
    // Remote next on: a key event this console took would go back to the Pod.
    w.RemoteNext->setChecked(true);
    const int refused = morningPod_.receivedCount("U12");

    QDBusConnection intruder = bus_->connect(QStringLiteral("intruder"));
    for (const QByteArray &text : {QByteArray("U12"), QByteArray(30, 'H')}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            w.busClientCallback()->busName(), LinehubBus::cuebirdClientPath(),
            LinehubBus::clientInterface(), QStringLiteral("ReturnCommand"));
        call.setArguments({QVariant::fromValue(text), QVariant::fromValue(qint16(1))});
        const QDBusMessage reply = intruder.call(call, QDBus::BlockWithGui, 10000);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    }
    // A key from Linehub itself comes back; the intruder's did not.
    const int eights = morningPod_.receivedCount("U08");
    morningPod_.command("key 8");
    QVERIFY(morningPod_.waitForReceived("U08", eights + 1, LinkWait));
    QCOMPARE(morningPod_.receivedCount("U12"), refused);
    QCOMPARE(w.state().LineStatusString, before);
    w.RemoteNext->setChecked(false);
}

void LinkNetworkTest::lineCommandsGoUnchanged()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.serialInputObject());
    w.StudioMode->setChecked(true);
    w.ScreenerMode->setChecked(false);
    QVERIFY(morningPod_.waitForReceived("Q09", 1, LinkWait));
    // The conference key's command reaches the Pod as the console wrote it.
    const int confs = morningPod_.receivedCount("C05");
    w.OnKappa2_Click(5);
    QVERIFY(morningPod_.waitForReceived("C05", confs + 1, LinkWait));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(15, 1), QByteArray("C"), LinkWait);
    // Remote next on: a key goes back to the Pod.
    const int twelves = morningPod_.receivedCount("U12");
    w.RemoteNext_Click();
    QVERIFY(morningPod_.waitForReceived("X", 1, LinkWait));
    morningPod_.command("key 12");
    QVERIFY(morningPod_.waitForReceived("U12", twelves + 1, LinkWait));
    w.RemoteNext_Click();
    QVERIFY(morningPod_.waitForReceived("R", 1, LinkWait));
    morningPod_.command("state 6 F");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(15, 1), QByteArray("F"), LinkWait);
}

void LinkNetworkTest::oneServerLinkAtATime()
{
    // A TCP connection is open when "&Network" is chosen: it is closed.
    QTcpServer tcp;
    QVERIFY(tcp.listen(QHostAddress::LocalHost, 0));
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus_->address()); });
    QTcpSocket *serverSide = connectLoopback(w, tcp);
    QVERIFY(serverSide);
    w.NetworkConnectionOption->trigger();
    QCOMPARE(w.Winsock1->state(), int(Winsock::sckClosed));
    QTRY_COMPARE_WITH_TIMEOUT(serverSide->state(), QAbstractSocket::UnconnectedState, LinkWait);
    QVERIFY(w.busClientCallback());

    // "&TCP/IP Winsock" ends the bus link first: Linehub lets the registration go.
    QPointer<BusClientClass> callback = w.busClientCallback();
    w.WinsockMenu->trigger();
    QVERIFY(!w.serialInputObject() && !w.cbServerObject() && !w.busClientCallback());
    QTRY_VERIFY(!callback);
    QVERIFY(!w.NetworkConnectionOption->isChecked());
    QVERIFY(w.winsockOptionsIfLoaded() && w.winsockOptionsIfLoaded()->isVisible());
    QVERIFY(!console.message().startsWith(QStringLiteral("Disconnect Failed")));
    w.winsockOptionsIfLoaded()->hide();
}

void LinkNetworkTest::groupChangeMovesTheRegistration()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.busClientCallback());
    QVERIFY(sharedPod_.waitForReceived("Q09", 1, LinkWait));
    // The bus link fills the selector, not the menu: group 2 has no menu item and is chosen in
    // the display-options window.
    QCOMPARE(w.StudioGr.size(), 1);
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    options.MessageGroupSelector->setListIndex(1);
    console.harness().click(options.ExitCommand);
    QVERIFY(options.isHidden());
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));
    QVERIFY2(w.windowTitle().contains(QStringLiteral("Studio #2 - ")), qPrintable(w.windowTitle()));
    QCOMPARE(w.state().StudioPodType, qint16(2));
    QVERIFY(!w.RemoteNext->isEnabled());
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("News 1"));
    QVERIFY(console.message() != QStringLiteral("Connect Failed"));

    // Studio 1's changes no longer come: a witness of group 1, registered after the console,
    // is called after it, so once the witness has the ring a call to the console would have
    // come first.
    QSignalSpy pushes(w.busClientCallback(), &BusClientClass::commandArrived);
    Witness witness(bus_->address(), 1);
    QVERIFY(witness.registered);
    morningPod_.command("ring 5");
    QTRY_VERIFY_WITH_TIMEOUT(!witness.commands.isEmpty() &&
                                 statuses(witness.commands).last().mid(12, 1) == "R",
                             LinkWait);
    for (const QByteArray &status : statuses(pushes))
        QVERIFY(status.mid(12, 1) != "R");
    // Studio 2's come.
    sharedPod_.command("ring 1");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.left(1), QByteArray("R"), LinkWait);
    QVERIFY(!pushes.isEmpty());
}

void LinkNetworkTest::noNextCallFromATcpConsoleClearsTheMark()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.busClientCallback());
    // A TCP console of the same studio sets the next call, then says there is none.
    TcpConsole other;
    QVERIFY(other.connectTo(tcpPort_));
    other.send(request(PacketKind::PasswordARequest, 1));
    QVERIFY(other.take(PacketKind::PasswordAReply));
    // (Row 3's line held: a free line is nobody's next call.)
    morningPod_.command("state 4 H");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(9, 1), QByteArray("H"), LinkWait);
    QSignalSpy nextCalls(w.busClientCallback(), &BusClientClass::nextCallArrived);
    other.send(request(PacketKind::NextCallPost, 1, 3));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(3), LinkWait);
    QCOMPARE(w.LineStatus(3)->caption(), QStringLiteral("Next"));
    other.send(request(PacketKind::NextCallPost, 1, PacketNone));
    // The bus console is told none (256), as the TCP consoles are, and lets its mark go.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(-1), LinkWait);
    QVERIFY(w.LineStatus(3)->caption() != QStringLiteral("Next"));
    for (const QList<QVariant> &call : std::as_const(nextCalls)) {
        const qint16 line = call.at(0).value<qint16>();
        QVERIFY2((line >= 0 && line <= 10) || line == 256, qPrintable(QString::number(line)));
    }
    morningPod_.command("state 4 F");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(9, 1), QByteArray("F"), LinkWait);
}

void LinkNetworkTest::startUpWithTheSavedBusLink()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(tcpPort_);
    r.LinkChoice = 99;
    r.StudioGroup = 3;
    console.writeSettings(r);
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus_->address()); });
    QVERIFY(w.NetworkConnectionOption->isChecked());
    QVERIFY(!w.WinsockMenu->isChecked());
    QVERIFY(w.busClientCallback());
    QCOMPARE(w.state().CurrentStudioGroup, qint16(3));
    QVERIFY(console.message() != QStringLiteral("Connect Failed"));
    QCOMPARE(w.displayOptionForm().MessageGroupSelector->listIndex(), 2);
    QCOMPARE(w.state().StudioPodType, qint16(2));
    // Late Talk's first line is the shared Pod's port 5.
    sharedPod_.command("ring 5");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.left(1), QByteArray("R"), LinkWait);
}

void LinkNetworkTest::exitDropsTheRegistration()
{
    ShellConsole console;
    Cuebird &w = network(console);
    QVERIFY(w.busClientCallback());
    const QByteArray settings = console.settingsBytes();
    QPointer<BusClientClass> callback = w.busClientCallback();
    QSignalSpy pushes(callback.data(), &BusClientClass::commandArrived);

    // Registered, the lamp is green: the settings are saved, as a linked TCP console's are,
    // and Linehub lets the registration go.
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    w.ExitMenu_Click();
    QVERIFY(console.ended());
    QVERIFY(!w.cbServerObject() && !w.busClientCallback() && !w.serialInputObject());
    QVERIFY(!console.message().startsWith(QStringLiteral("Disconnect Failed")));
    QVERIFY(console.settingsBytes() != settings);

    // No call comes after the exit.
    Witness witness(bus_->address(), 1);
    QVERIFY(witness.registered);
    morningPod_.command("ring 8");
    QVERIFY(witness.commands.wait(LinkWait));
    QVERIFY(pushes.isEmpty());
}

void LinkNetworkTest::withoutAServiceFileThereIsNoServer()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();

    QCOMPARE(console.message(), QStringLiteral("Cannot find server"));
    for (MenuItem *m : {w.NetworkConnectionOption, w.WinsockMenu, w.Com1, w.Com2, w.Com3, w.Com4})
        QVERIFY(!m->isChecked());
    QVERIFY(!w.Comm1->portOpen());
    QVERIFY(!w.serialInputObject() && !w.cbServerObject() && !w.busClientCallback());
}

void LinkNetworkTest::studioNamesAsTheyCome_data()
{
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected");
    QTest::newRow("two names") << QByteArray("A\x03"
                                             "B\x03")
                               << QStringList{"A", "B"} << 0;
    QTest::newRow("last name without its character 3") << QByteArray("A\x03"
                                                                     "B")
                                                       << QStringList{"A", "B"} << 0;
    QTest::newRow("no names") << QByteArray() << QStringList{} << -1;
    QTest::newRow("one empty name") << QByteArray("\x03") << QStringList{QString()} << 0;
}

void LinkNetworkTest::studioNamesAsTheyCome()
{
    QFETCH(QByteArray, names);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    // A connection name of its own for each row: Qt keeps connections by name.
    const QString name = QStringLiteral("stand-in-") + QLatin1String(QTest::currentDataTag());
    QDBusConnection stand = bus.connect(name);
    const auto done = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    FakeSerialInput fake;
    fake.names = names;
    QVERIFY(stand.registerObject(LinehubBus::serialInputPath(), &fake,
                                 QDBusConnection::ExportScriptableSlots));
    QVERIFY(stand.registerService(LinehubBus::serviceName()));

    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    // The stand-in has no CBServerClass: the registration is refused, the reads go on.
    QCOMPARE(console.message(), QStringLiteral("Connect Failed"));
    ComboBox *selector = w.displayOptionForm().MessageGroupSelector;
    QStringList shown;
    for (int i = 0; i < selector->listCount(); ++i)
        shown << selector->list(i);
    QCOMPARE(shown, entries);
    QCOMPARE(selector->listIndex(), selected);
    QVERIFY(w.NetworkConnectionOption->isChecked());
}

QTEST_MAIN(LinkNetworkTest)
#include "tst_linknetwork.moc"
