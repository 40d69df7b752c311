// The server link's first pieces on the main window: the TCP socket's events, the connect
// wait, the one sender of command packets with its debug record, the start-up's login request
// without credentials and its reply. The rest of the link stands in below until it is built.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/packetdump.h"
#include "console/link/profilegroup.h"
#include "console/link/requestpackets.h"
#include "console/link/winsock.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QDateTime>
#include <QTimer>

namespace {

// The debug record of one sent packet, in the debug window and in CUDebug.txt.
void writeSentPacketDump(const QByteArray &wire)
{
    const PacketDump dump = SentPacketDump(wire, QDateTime::currentDateTime());
    for (const QString &line : dump.windowLines)
        AppendDebugWindow(line);
    WriteDebugLog(dump.logText);
}

} // namespace

void Cuebird::Winsock1_Connect()
{
    WinsockMenu->setChecked(true);
}

void Cuebird::Winsock1_DataArrival()
{
    CheckWinsPort();
}

void Cuebird::CheckWinsPort()
{
    RunTraced("TextWrit_CheckWinsPort", [&] {
        const QByteArray bytes = Winsock1->GetData();
        if (bytes.isEmpty())
            return;
        m_receiveBuffer.append(bytes);
        armTimer(*WinsTimer);
    });
}

void Cuebird::WinsTimer_Timer()
{
    WinsTimer->stop();
    while (std::optional<CommandPacket> packet = m_receiveBuffer.next()) {
        RunTraced("Cuebird_WinsTimer_Timer", [&] {
            switch (packet->kind()) {
            case PacketKind::PasswordAReply:
                PasswordAReply(*packet);
                break;
            case PacketKind::LineStatusTable:
            case PacketKind::PodTypeReply:
            case PacketKind::TimeSyncReply:
                // Stand-in for the link's reply handlers: these replies light the lamp.
                m_standIns.record(QStringLiteral("Reply(%1)").arg(packet->CMD));
                Shape1->setFillColor(QColor(0, 255, 0));
                break;
            default:
                break;
            }
        });
    }
}

bool Cuebird::ConnectWait()
{
    // A monotonic clock: setting the time of day does not shorten or stretch the wait.
    return waitUntil([this] { return Winsock1->state() == Winsock::sckConnected; },
                     m_connectWaitMs);
}

void Cuebird::SendCommandPacket(const CommandPacket &packet)
{
    const QByteArray wire = BuildPacket(packet);
    if (wire.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("The packet is too long to send"));
    CheckWinsPort();
    Winsock1->SendData(wire);
    if (DebugMode())
        writeSentPacketDump(wire);
}

int Cuebird::PasswordA(bool noCredentials)
{
    int result = 2;
    RunTraced("TextWrit_PasswordA", [&] {
        m_state.LastReplyCode = 0;
        m_state.ConsoleUserName = TrimBlanks(m_state.ConsoleUserName);
        m_state.ConsolePassword = TrimBlanks(m_state.ConsolePassword);
        SendCommandPacket(PasswordAPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber,
                                          noCredentials, m_state.ConsoleUserName,
                                          m_state.ConsolePassword));
        letEventsRun();
        const int limit = DebugMode() ? m_debugLoginWaitMs : m_loginWaitMs;
        const auto answered = [this] {
            const int code = m_state.LastReplyCode;
            return code == 21 || code == 22 || code == 1 || code == 20;
        };
        if (!waitUntil(answered, limit)) {
            ShowMessage(QStringLiteral("Password response not received!"));
            result = 2;
            return;
        }
        switch (m_state.LastReplyCode) {
        case 21:
            result = 0;
            if (noCredentials && m_state.ProfileTail.size() > 44) {
                const int g = ExtractMessageGroup(m_state.ProfileTail);
                if (IsProfileGroup(g)) {
                    if (g != m_state.CurrentStudioGroup)
                        RequestAccessRights(g);
                    m_state.CurrentStudioGroup = qint16(g);
                }
            }
            break;
        case 22:
        case 20:
            result = 1;
            break;
        default:
            result = 0;
            break;
        }
    });
    return result;
}

void Cuebird::PasswordAReply(const CommandPacket &packet)
{
    static const QByteArray Blocked(12, 'Z');
    static const QByteArray Unknown(12, 'A');
    const QByteArray &buffer = packet.Buffer;
    if (buffer.size() > 12) {
        m_state.CurrentRights = buffer.left(12);
        m_state.ProfileTail = buffer.mid(12);
        if (m_state.CurrentRights != Blocked && m_state.CurrentRights != Unknown)
            UserProfileTimer->start();
        else if (ExtractMessageGroup(m_state.ProfileTail) == m_state.CurrentStudioGroup)
            RequestFirstUnblocked();
    } else {
        m_state.ProfileTail.clear();
        m_state.CurrentRights = buffer;
        if (m_state.CurrentRights == "XX") {
            m_state.CurrentRights.clear();
            SetFileSettings();
        }
        if (buffer == Blocked || buffer == Unknown)
            RequestFirstUnblocked();
    }
    m_state.LastReplyCode = packet.AltInfo == quint8('F') ? 21 : 22;
    SetRights();
}

QString Cuebird::ReturnStudioGroupName() const
{
    for (MenuItem *item : StudioGr) {
        if (item->isChecked())
            return item->caption();
    }
    return QString();
}

// ---- Stand-ins until the rest of the server link is built: each records its call and sets
// what the real one marks.

void Cuebird::SockConnecter(int ConnectMode)
{
    m_standIns.record(QStringLiteral("SockConnecter(%1)").arg(ConnectMode));
    if (m_state.CurrentStudioGroup == 0)
        m_state.CurrentStudioGroup = 1;
    Shape1->setFillColor(QColor(255, 0, 0));
}

void Cuebird::LoginTimer_Timer()
{
    LoginTimer->stop();
    m_standIns.record(QStringLiteral("LoginTimer_Timer"));
}

void Cuebird::NetworkConnectionOption_Click()
{
    m_standIns.record(QStringLiteral("NetworkConnectionOption_Click"));
    if (Comm1->portOpen())
        Comm1->setPortOpen(false);
    for (MenuItem *m : {Com1, Com2, Com3, Com4, WinsockMenu})
        m->setChecked(false);
    NetworkConnectionOption->setChecked(true);
}

void Cuebird::NetworkDisconnect()
{
    m_standIns.record(QStringLiteral("NetworkDisconnect"));
}

void Cuebird::RequestAccessRights(int group)
{
    m_standIns.record(QStringLiteral("RequestAccessRights(%1)").arg(group));
}

void Cuebird::RequestFirstUnblocked()
{
    m_standIns.record(QStringLiteral("RequestFirstUnblocked"));
}

void Cuebird::MyMsgbox_ReconnectButton_Click()
{
    m_standIns.record(QStringLiteral("ReconnectButton_Click"));
}
