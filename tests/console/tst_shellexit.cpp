// The exit, against a server that only captures what the console sends: with the lamp green
// the settings are saved and the console leaves its group and stores its profile; yellow or
// red, nothing; the D-Bus registration is dropped whatever the lamp; a console linked on the bus
// (the build's linehub on a private bus) saves as one with the lamp green; SIGTERM to a console
// running as a child process does the same. Without a display the console ends at once and
// says why.
#include "common/commandpacket.h"
#include "common/dbusnames.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "platform/eventwait.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class ShellExitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greenLampSavesAndTellsTheServer();
    void yellowLampSavesAndSendsNothing();
    void networkRegistrationIsDroppedWhateverTheLamp();
    void busConsoleSavesItsSettings_data();
    void busConsoleSavesItsSettings();
    void profileOfOddLengthIsPadded();
    void sigtermToAChildConsole_data();
    void sigtermToAChildConsole();
    void withoutADisplayEndsWithItsReason();
};

namespace {

QByteArray unregisterBytes(quint8 group, quint8 console)
{
    QByteArray b("\x04\x04\x03\xff", 4);
    b += char(group);
    b += char(0xff);
    b += char(console);
    b += QByteArray("\xff\x00\x00\x05\x05", 5);
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void ShellExitTest::greenLampSavesAndTellsTheServer()
{
    CaptureServer server;
    server.listen();
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.UserName = "pat";
    r.StudioGroup = 3;
    console.writeSettings(r);
    Cuebird &w = console.load();
    // Logged in and registered: the burst's last packet is in.
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    QVERIFY(w.WinsockMenu->isChecked());
    server.clear();
    const QByteArray before = console.settingsBytes();

    w.Shape1->setFillColor(QColor(0, 255, 0));
    w.state().WarningTime1 = 55;
    // The 20-row layout with the digital clock: "&Save Settings" stores the mark, the exit 0.
    w.DigiClock->setChecked(true);
    w.state().VisibleRows = 11;
    w.SaveSettingsMenu_Click();
    QCOMPARE(decodeSettingsRecord(console.settingsBytes()).record.DigiClockOn, qint16(-1));
    QVERIFY(server.waitForPacket(PacketKind::UserProfileSave)); // the save's own profile
    server.clear();
    w.setFormState(Form::Minimized);
    w.ExitMenu->trigger(); // "E&xit"

    QVERIFY(console.ended());
    QVERIFY(server.waitForPacket(PacketKind::UserProfileSave));
    // The unregister first, as 12 bytes, then the profile.
    QVERIFY(server.raw().startsWith(unregisterBytes(3, 0)));
    QCOMPARE(server.packets().size(), 2);
    const CommandPacket profile = server.packets()[1];
    QCOMPARE(profile.GroupNo, quint8(3));
    QVERIFY(profile.Buffer.startsWith("pat\x03"));
    // Saved: a minimised window was restored to normal first.
    const QByteArray after = console.settingsBytes();
    QVERIFY(after != before);
    const SettingsDecode saved = decodeSettingsRecord(after);
    QCOMPARE(saved.record.LinkChoice, qint16(100));
    QCOMPARE(saved.record.Warning1, qint16(55));
    QCOMPARE(saved.record.WindowState, qint16(0));
    QCOMPARE(saved.record.StudioGroup, qint16(3));
    QCOMPARE(saved.record.DigiClockOn, qint16(0));
}

void ShellExitTest::yellowLampSavesAndSendsNothing()
{
    CaptureServer server;
    server.listen();
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    Cuebird &w = console.load();
    // Logged in and registered: the burst's last packet is in.
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    server.clear();
    const QByteArray before = console.settingsBytes();
    w.Shape1->setFillColor(QColor(255, 255, 0));
    w.state().WarningTime1 = 55;
    w.ExitMenu_Click();
    QVERIFY(console.ended());
    // Nothing arrives: the connection closing is the last thing the server sees.
    QVERIFY(!server.waitForPacket(PacketKind::StudioUnregister, 500));
    QCOMPARE(server.raw(), QByteArray());
    QCOMPARE(console.settingsBytes(), before);
}

void ShellExitTest::networkRegistrationIsDroppedWhateverTheLamp()
{
    ShellConsole console;
    Cuebird &w = console.load();
    console.harness().recordTraces();
    // The mark without any objects of Linehub's: the drop is tried and fails.
    w.NetworkConnectionOption->setChecked(true);
    QCOMPARE(w.Shape1->fillColor(), QColor(255, 0, 0));
    const QByteArray before = console.settingsBytes();
    w.ExitMenu_Click();
    QVERIFY(console.ended());
    QVERIFY(console.harness().traces().contains(
        QStringLiteral("Cuebird_NetworkDisconnect Error - Object variable or With block variable "
                       "not set")));
    QCOMPARE(console.settingsBytes(), before);
}

// A console linked on the bus never lights the lamp: it changes its studio group in the display
// options and ends (E&xit, or SIGTERM's exit), and Writ.inf holds the new group.
void ShellExitTest::busConsoleSavesItsSettings_data()
{
    QTest::addColumn<bool>("signal");
    QTest::newRow("E&xit") << false;
    QTest::newRow("SIGTERM") << true;
}

void ShellExitTest::busConsoleSavesItsSettings()
{
    QFETCH(bool, signal);
    constexpr int Wait = 30000;
    QTemporaryDir work;
    QTemporaryDir runtime;
    QVERIFY(seedDemoStation(work.path(), freeTcpPort(), false));
    PodsimProcess morning;
    PodsimProcess shared;
    const QString morningDevice = morning.start();
    const QString sharedDevice = shared.start({QStringLiteral("--type"), QStringLiteral("2")});
    QVERIFY(!morningDevice.isEmpty() && !sharedDevice.isEmpty());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LINEHUB_DIR"), work.path());
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    extra.insert(QStringLiteral("LH_PROMPT_LOG"), work.filePath(QStringLiteral("prompts.log")));
    extra.insert(QStringLiteral("COM1"), morningDevice);
    extra.insert(QStringLiteral("COM2"), sharedDevice);
    PrivateBus bus;
    QVERIFY(bus.start(extra));
    // A connection's name is the process's: each row's bus gets its own.
    QDBusConnection probe =
        bus.connect(QStringLiteral("exit-probe-%1").arg(QLatin1String(QTest::currentDataTag())));
    // Linehub, started by the bus, ends before the bus does: its own exit, or killed.
    const auto endLinehub = qScopeGuard([&] {
        const uint pid = probe.interface()->servicePid(LinehubBus::serviceName()).value();
        if (pid == 0)
            return;
        signalProcess(pid, SIGTERM);
        const auto running = [pid] {
            const char state = processState(pid);
            return state != '?' && state != 'Z';
        };
        QDeadlineTimer deadline(Wait);
        while (running() && !deadline.hasExpired())
            QTest::qWait(50);
        if (running())
            signalProcess(pid, SIGKILL);
    });

    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(w.NetworkConnectionOption->isChecked());
    QVERIFY(w.cbServerObject());
    DisplayOptionForm &options = w.displayOptionForm();
    QTRY_VERIFY_WITH_TIMEOUT(options.MessageGroupSelector->listCount() == 3, Wait);
    const QByteArray before = console.settingsBytes();
    options.MessageGroupSelector->setListIndex(1);
    options.ExitCommand_Click();
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));

    // The bus link's registration saves, not the lamp: whatever the lamp shows by now, it is
    // made yellow here, as a TCP console's lamp is before its link holds.
    w.Shape1->setFillColor(QColor(255, 255, 0));
    if (signal)
        w.TerminateWithoutQuestions();
    else
        w.ExitMenu_Click();
    QVERIFY(console.ended());
    QCOMPARE(w.exitStatus(), 0);
    const QByteArray after = console.settingsBytes();
    QVERIFY(after != before);
    QCOMPARE(after.size(), 553);
    QCOMPARE(decodeSettingsRecord(after).record.StudioGroup, qint16(2));
}

void ShellExitTest::profileOfOddLengthIsPadded()
{
    CaptureServer server;
    server.listen();
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    Cuebird &w = console.load();
    // Logged in and registered: the burst's last packet is in.
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    // A name of one length or the next: one of the two profiles is odd.
    for (const QByteArray &name : {QByteArray("ab"), QByteArray("abc")}) {
        server.clear();
        w.SendUserProfile(name);
        QVERIFY(server.waitForPacket(PacketKind::UserProfileSave));
        const QByteArray profile = w.PrepareUserData(name);
        const QByteArray &raw = server.raw();
        const int size = (quint8(raw[8]) << 8) | quint8(raw[9]);
        QCOMPARE(size, profile.size());
        QCOMPARE(raw.mid(10, profile.size()), profile);
        const QByteArray tail = raw.mid(10 + profile.size());
        QCOMPARE(tail, profile.size() % 2 ? QByteArray("\xff\x05\x05") : QByteArray("\x05\x05"));
    }
    // A studio of the phone system's own server sends nothing.
    server.clear();
    w.state().StudioPodType = 4;
    w.SendUserProfile(QByteArray());
    QVERIFY(!server.waitForPacket(PacketKind::UserProfileSave, 300));
}

void ShellExitTest::sigtermToAChildConsole_data()
{
    QTest::addColumn<bool>("green");
    QTest::addColumn<bool>("inLoginWait");
    QTest::newRow("green") << true << false;
    QTest::newRow("red") << false << false;
    QTest::newRow("red, inside the login wait") << false << true;
}

void ShellExitTest::sigtermToAChildConsole()
{
    QFETCH(bool, green);
    QFETCH(bool, inLoginWait);
    CaptureServer server;
    server.listen();
    // Silent: the console waits for its login reply (2000 s in debug mode) when the signal
    // comes.
    server.setSilent(inLoginWait);
    // The lamp turns green at a line-status table; it comes with the login reply.
    if (green) {
        CommandPacket table;
        table.setKind(PacketKind::LineStatusTable);
        table.GroupNo = 2;
        table.Buffer = "F00F01F02F03F04F05F06F07F08F09";
        server.setAfterLogin({table});
    }
    QTemporaryDir dir;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.StudioGroup = 2;
    r.UserName = "kim";
    {
        QFile inf(dir.filePath(QStringLiteral("Writ.inf")));
        QVERIFY(inf.open(QIODevice::WriteOnly));
        inf.write(encodeSettingsRecord(r));
    }
    const QByteArray before = readFile(dir.filePath(QStringLiteral("Writ.inf")));
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LH_PROMPT_LOG"), dir.filePath(QStringLiteral("prompts.log")));
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), dir.filePath(QStringLiteral("no-COM%1").arg(n)));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(buildPath(QStringLiteral("console/cuebird")), {QStringLiteral("D")});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(server.waitForPacket(PacketKind::PasswordARequest, 30000));
    // In debug mode every received packet is dumped once handled: the last one tells that the
    // console has it.
    const QString log = dir.filePath(QStringLiteral("CUDebug.txt"));
    if (!inLoginWait) {
        const QByteArray lastKind = green ? QByteArray("CMD 127") : QByteArray("CMD 139");
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains(lastKind), 30000);
    }
    server.clear();

    signalProcess(child, SIGTERM);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    if (green) {
        QVERIFY(server.waitForPacket(PacketKind::UserProfileSave));
        QVERIFY(server.raw().startsWith(unregisterBytes(2, 0)));
        QVERIFY(server.all(PacketKind::UserProfileSave)[0].Buffer.startsWith("kim\x03"));
        const QByteArray after = readFile(dir.filePath(QStringLiteral("Writ.inf")));
        QCOMPARE(after.size(), 553);
        QCOMPARE(decodeSettingsRecord(after).record.LinkChoice, qint16(100));
    } else {
        QVERIFY(!server.waitForPacket(PacketKind::StudioUnregister, 500));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Writ.inf"))), before);
    }
}

void ShellExitTest::withoutADisplayEndsWithItsReason()
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LH_PROMPT_LOG"), dir.filePath(QStringLiteral("prompts.log")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.start(buildPath(QStringLiteral("console/cuebird")), {});
    QVERIFY(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(30000);
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(ended, errors.constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(errors.contains("cuebird: Cuebird needs a display and cannot open one (DISPLAY is "
                             "not set). Start it on a desktop.\n"),
             errors.constData());
    QVERIFY2(!errors.contains("Reinstalling"), errors.constData());
    // Nothing was written.
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_MAIN(ShellExitTest)
#include "tst_shellexit.moc"
