// Call control's one sender of line commands, and the socket send that its other packets share.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/netcallretry.h"
#include "console/link/packetdump.h"
#include "console/link/requestpackets.h"
#include "console/serial/commcontrol.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QTimer>

namespace {
const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");
} // namespace

void Cuebird::setUpCallControl()
{
    // The timer is made here but not started; RemoteNext_Click starts it, and it then repeats the
    // "X" command every 30 seconds until the mark is taken off.
    RemoteNextTimer = new QTimer(this);
    RemoteNextTimer->setInterval(30000);
    connect(RemoteNextTimer, &QTimer::timeout, this, &Cuebird::RemoteNextTimer_Timer);
    connect(NextBarDisable, &MenuItem::click, this, &Cuebird::NextBarDisable_Click);
}

// m_lineLink, when set, takes the place of the window's own link. The other pointer is followed
// without a test, so it must be set before the first send.
LineLink &Cuebird::lineLink()
{
    return m_lineLink ? *m_lineLink : *m_windowLineLink;
}

// Without a retry helper a step runs once and its failure goes straight to the caller. The dump is
// written only after both the port check and the send have succeeded.
void Cuebird::SendCallPacket(const QByteArray &wire, NetCallRetry *retry)
{
    LineLink &link = lineLink();
    const auto step = [retry](const std::function<void()> &body) {
        if (retry)
            retry->run(body);
        else
            body();
    };
    step([&] { link.CheckWinsPort(); });
    step([&] { link.SendData(wire); });
    if (DebugMode())
        WritePacketDump(SentPacketDump(wire, QDateTime::currentDateTime()));
}

void Cuebird::PhoneCommand(const QByteArray &cmd, int hybrid)
{
    SendLineCommand(cmd, hybrid, std::nullopt);
}

// Tries the routes in a fixed order: network connection, socket, then serial port. With none of
// them on, the command is dropped without a message. The hybrid matters only to a packet built
// here; the other two routes send the bare command.
void Cuebird::SendLineCommand(const QByteArray &cmd, int hybrid,
                              const std::optional<CommandPacket> &tcpPacket)
{
    // Other events run during the retries and the bus calls, other presses among them: this
    // call keeps its own copies and its own retry count.
    const QByteArray command = cmd;
    const int selector = hybrid;
    const std::optional<CommandPacket> packet = tcpPacket;
    NetCallRetry retry("Cuebird_PhoneCommand");
    try {
        if (NetworkConnectionOption->isChecked()) {
            LineLink &link = lineLink();
            // The group is read once so that both calls name the same one, even if events change
            // the state between them.
            const qint16 group = m_state.CurrentStudioGroup;
            retry.run([&] { link.SetInputSerialPort(group, command); });
            retry.run([&] { link.SetInputSerialPort(group, QByteArray()); });
        } else if (WinsockMenu->isChecked()) {
            std::optional<CommandPacket> built = packet;
            if (!built) {
                LineCommandContext context;
                context.group = m_state.CurrentStudioGroup;
                context.console = m_state.ConsoleNumber;
                context.podType = m_state.StudioPodType;
                context.numLines = m_state.NumLines;
                context.producer = ScreenerMode->isChecked();
                context.lineStatusChar = m_state.LineStatusChar;
                context.dialTakenLine = m_state.DialTakenLine;
                context.dialPresetLine = m_state.DialPresetLine;
                built = LineCommandPacket(command, selector, context);
            }
            if (!built)
                return;
            SendCallPacket(LineCommandWire(*built), &retry);
        } else if (Comm1->portOpen()) {
            retry.run([&] { Comm1->output(command); });
        }
    } catch (const PlatformError &failure) {
        // Failures other than a missing connection go on to the caller. After the message the
        // method returns normally, so the caller carries on as after a send.
        if (failure.code() != ErrorCode::SocketNotConnected)
            throw;
        ShowMessage(NotConnected);
    }
}
