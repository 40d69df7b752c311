#pragma once

#include "common/commandpacket.h"
#include "console/shell/settingsrecord.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ConsoleHarness;
class Cuebird;
class MemoryKeyring;

// One console for the shell's tests: the design's test fixture (a temporary current directory
// with the artwork, scripted answers), an in-memory keyring, the end of the program recorded
// instead of ending the test, and COM1 to COM4 always naming devices that are not there unless
// a test points one at a Pod simulator.
class ShellConsole {
public:
    ShellConsole();
    ~ShellConsole();

    ConsoleHarness &harness() { return *m_harness; }
    MemoryKeyring &keyring() { return *m_keyring; }
    QString path(const QString &name) const;

    // Points COMn at a device (a Pod simulator's pseudo-terminal).
    static void setComDevice(int n, const QString &device);

    // Writes Writ.inf in the console's directory before it starts.
    void writeSettings(const QByteArray &bytes);
    void writeSettings(const SettingsRecord &record);
    QByteArray settingsBytes() const;

    // Creates the main window and runs its start-up as the program's entry does (the window
    // shows from the start-up's own step on).
    // `beforeLoad` runs on the new window before its start-up (test seams: clocks, timers).
    Cuebird &load(const QString &commandLine = {},
                  const std::function<void(Cuebird &)> &beforeLoad = {});
    // The same with the debug log on from before the start-up, written to `debugLogPath()`
    // (CUDebug.txt in the console's directory) and closed with the fixture.
    Cuebird &loadWithDebugLog();
    QString debugLogPath() const { return path(QStringLiteral("CUDebug.txt")); }
    Cuebird &window();
    bool ended() const { return m_ended; }

    // The last message of the message window, empty when it is closed.
    QString message();

    // A record that links by TCP to 127.0.0.1:`port`, with the defaults of a console without
    // saved settings otherwise.
    static SettingsRecord tcpRecord(quint16 port);

private:
    std::unique_ptr<ConsoleHarness> m_harness;
    std::unique_ptr<MemoryKeyring> m_keyring;
    bool m_ended = false;
    bool m_debugLogOpen = false;
};

// The packets in a byte stream, cut as a console cuts them.
QList<CommandPacket> cutPackets(const QByteArray &bytes);
// The packets of one kind, in their order.
QList<CommandPacket> ofKind(const QList<CommandPacket> &packets, PacketKind kind);
// The packets' kinds (CMD), in their order.
QList<int> kinds(const QList<CommandPacket> &packets);
