/*
 * Wraps a ConsoleHarness so that a test can prepare, start and inspect one console. The
 * constructor makes the keyring and sets the COM variables; settings written next go into the
 * harness's directory and must be there before load(), which creates the window, puts the test's
 * hooks in and only then runs Form_Load. The free functions at the end cut a recorded byte stream
 * into packets and select from them.
 */
#include "tests/console/startupsupport/shellfixture.h"

#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/settingsrecord.h"
#include "common/trace.h"
#include "platform/memorykeyring.h"
#include "tests/console/support/consoleharness.h"

#include <QDir>
#include <QFile>

ShellConsole::ShellConsole()
    : m_harness(std::make_unique<ConsoleHarness>()),
      m_keyring(std::make_unique<MemoryKeyring>(QStringLiteral("Cuebird")))
{
    m_keyring->setTimeout(2000);
    // The variables belong to the whole process, so setting all four here also drops a device that
    // an earlier test named.
    for (int n = 1; n <= 4; ++n)
        setComDevice(n, m_harness->path(QStringLiteral("no-device-COM%1").arg(n)));
}

ShellConsole::~ShellConsole()
{
    // The destructor body runs before the members go, so the log is closed while the harness's
    // temporary directory still exists. If the log never opened, the harness's own destructor
    // switches debug mode off.
    if (m_debugLogOpen) {
        CloseDebugLog();
        SetDebugMode(false);
    }
}

QString ShellConsole::path(const QString &name) const
{
    return m_harness->path(name);
}

void ShellConsole::setComDevice(int n, const QString &device)
{
    qputenv(QStringLiteral("COM%1").arg(n).toLatin1().constData(), device.toLocal8Bit());
}

void ShellConsole::writeSettings(const QByteArray &bytes)
{
    QFile file(path(QStringLiteral("Writ.inf")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void ShellConsole::writeSettings(const SettingsRecord &record)
{
    writeSettings(encodeSettingsRecord(record));
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray ShellConsole::settingsBytes() const
{
    QFile file(path(QStringLiteral("Writ.inf")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

Cuebird &ShellConsole::load(const QString &commandLine,
                            const std::function<void(Cuebird &)> &beforeLoad)
{
    Cuebird &w = m_harness->create();
    w.setKeyring(m_keyring.get());
    w.setEndProgram([this] { m_ended = true; });
    w.setLoginWaitLimits(3000, 3000);
    // Runs after the fixture's own hooks, so a test can replace any of them, such as the 3000
    // limits, before the start-up uses them.
    if (beforeLoad)
        beforeLoad(w);
    w.Form_Load(commandLine);
    w.show();
    return w;
}

Cuebird &ShellConsole::loadWithDebugLog()
{
    // Opening the log in the hook puts it after the window's creation but ahead of Form_Load, so
    // the start-up's own traces reach it.
    return load({}, [this](Cuebird &) {
        SetDebugMode(true);
        m_debugLogOpen = OpenDebugLog(debugLogPath());
        if (!m_debugLogOpen)
            qWarning("The debug log %s could not be opened", qPrintable(debugLogPath()));
    });
}

Cuebird &ShellConsole::window()
{
    return m_harness->window();
}

QString ShellConsole::message()
{
    MyMsgbox *box = window().messageBox();
    return box ? box->Label1->caption() : QString();
}

SettingsRecord ShellConsole::tcpRecord(quint16 port)
{
    SettingsRecord r;
    r.LinkChoice = 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = port;
    r.StudioGroup = 1;
    r.Mode = 1;
    r.AutoEntryOn = -1;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.LineNamesOn = -1;
    r.FontName = "MS Sans Serif";
    r.FontSize = 8;
    r.FormHeight = 6970;
    r.FormWidth = 9420;
    r.SchedulePath = "NoName.TXT";
    r.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});
    r.UserFieldTitle = "User";
    return r;
}

QList<CommandPacket> cutPackets(const QByteArray &bytes)
{
    // The receiver is local: bytes at the end that do not yet make up a packet are dropped with
    // it.
    PacketReceiver receiver;
    receiver.append(bytes);
    QList<CommandPacket> packets;
    while (std::optional<CommandPacket> p = receiver.next())
        packets.append(*p);
    return packets;
}

QList<CommandPacket> ofKind(const QList<CommandPacket> &packets, PacketKind kind)
{
    QList<CommandPacket> found;
    for (const CommandPacket &packet : packets) {
        if (packet.kind() == kind)
            found.append(packet);
    }
    return found;
}

QList<int> kinds(const QList<CommandPacket> &packets)
{
    QList<int> out;
    for (const CommandPacket &p : packets)
        out.append(p.CMD);
    return out;
}
