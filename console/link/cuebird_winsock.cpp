// The server link's socket on the main window: its events, the receive buffer with the
// dispatch of every packet the server sends, the connect wait and the one sender of command
// packets with its debug record.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/cbclientclass.h"
#include "console/link/packetdump.h"
#include "console/link/winsock.h"

#include "common/commandpacket.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QDateTime>
#include <QTimer>

void Cuebird::connectLinkEvents()
{
    // Timer4, the display pass the link arms, belongs to the line display.
    connect(SyncTimeTimer, &QTimer::timeout, this, &Cuebird::SyncTimeTimer_Timer);
    connect(WinsockMenu, &MenuItem::click, this, &Cuebird::WinsockMenu_Click);
    m_receiveMore = new QTimer(this);
    m_receiveMore->setSingleShot(true);
    m_receiveMore->setInterval(0);
    connect(m_receiveMore, &QTimer::timeout, this,
            [this] { RunTraced("Cuebird_WinsTimer_Timer", [this] { ReceiveTurn(); }); });
    m_afterTurnTimer = new QTimer(this);
    m_afterTurnTimer->setSingleShot(true);
    m_afterTurnTimer->setInterval(0);
    connect(m_afterTurnTimer, &QTimer::timeout, this,
            [this] { m_afterTurn.runAll([this] { return m_receiveBuffer.dispatching(); }); });
    m_clientCallback = std::make_unique<cuebird::CBClientClass>(*this);
    connectBusLinkEvents();
}

void Cuebird::Winsock1_Connect()
{
    WinsockMenu->setChecked(true);
    // Requests an earlier connection sent are never answered on this one.
    m_keptCalls.connectionMade();
}

bool Cuebird::TakeArrivedBytes()
{
    // Bytes beyond the room stay with the socket (and the system, and the server) until the
    // packets before them are handled: a flood holds the console's memory level.
    const QByteArray bytes = Winsock1->GetData(m_receiveBuffer.room());
    if (bytes.isEmpty())
        return false;
    if (!m_receiveBuffer.append(bytes))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("More than %1 bytes without an end mark; dropped")
                                .arg(ReceiveBuffer::MaxWaiting));
    return true;
}

void Cuebird::Winsock1_DataArrival()
{
    RunTraced("Cuebird_Winsock1_DataArrival", [&] {
        // Armed first: a cap that drops bytes still leaves the complete packets to handle.
        armTimer(*WinsTimer);
        TakeArrivedBytes();
    });
}

void Cuebird::CheckWinsPort()
{
    RunTraced("TextWrit_CheckWinsPort", [&] {
        if (Winsock1->BytesReceived() <= 0)
            return;
        armTimer(*WinsTimer);
        TakeArrivedBytes();
    });
}

void Cuebird::WinsTimer_Timer()
{
    WinsTimer->stop();
    RunTraced("Cuebird_WinsTimer_Timer", [this] { ReceiveTurn(); });
}

void Cuebird::ReceiveTurn()
{
    // A turn that starts inside a handler's wait returns at once; the running loop handles
    // what arrived meanwhile.
    if (m_receiveBuffer.dispatching())
        return;
    // Bytes dropped at the cap are traced; the packets complete before them are still handled.
    RunTraced("Cuebird_WinsTimer_Timer", [this] { TakeArrivedBytes(); });
    // The packets the buffer holds now, at most its room's worth, all in this turn (replies
    // that came together are handled together); what the handlers' senders read meanwhile
    // waits for the next turn. Each packet leaves the buffer before its handler runs.
    const bool left = m_receiveBuffer.dispatch(
        "Cuebird_WinsTimer_Timer",
        [this](const CutPacket &cut) {
            if (DebugMode())
                WritePacketDump(ReceivedPacketDump(cut.body, QDateTime::currentDateTime()));
            DispatchPacket(cut.packet);
        },
        m_receiveBuffer.packetsWaiting());
    // A backlog, in the buffer or held back on the socket: the next turn comes after the
    // events waiting now (the watchdog's tick, the window's input and painting).
    if (left || (m_receiveBuffer.room() > 0 && Winsock1->BytesReceived() > 0))
        m_receiveMore->start();
    // What a handler's wait asked for that waits for a packet runs now that packets are
    // handled again.
    if (m_afterTurn.waiting())
        m_afterTurnTimer->start();
}

bool Cuebird::StartsAfterTurn(std::function<void()> step)
{
    if (!m_receiveBuffer.dispatching())
        return false;
    m_afterTurn.add(std::move(step));
    return true;
}

void Cuebird::DispatchPacket(const CommandPacket &packet)
{
    switch (packet.kind()) {
    case PacketKind::PasswordBReply:
        PasswordBReply(packet);
        break;
    case PacketKind::LineStatusTable:
        LineStatusTableReply(packet);
        break;
    case PacketKind::StudioNamesReply:
        StudioNamesReply(packet);
        break;
    case PacketKind::StudioStatusReply:
        StudioStatusReply(packet);
        break;
    case PacketKind::TimesReply:
        TimesReply(packet);
        break;
    case PacketKind::PodTypeReply:
        PodTypeReply(packet);
        break;
    case PacketKind::LineNumbersReply:
        LineNumbersReply(packet);
        break;
    case PacketKind::CallerDataPush:
        CallerDataPush(packet);
        break;
    case PacketKind::LineStatusPush:
        LineStatusPush(packet);
        break;
    case PacketKind::FlashMessagePush:
        FlashMessagePush(packet);
        break;
    case PacketKind::NextCallPush:
        NextCallPush(packet);
        break;
    case PacketKind::PasswordAReply:
        PasswordAReply(packet);
        break;
    case PacketKind::TimeSyncReply:
        TimeSyncReply(packet);
        break;
    case PacketKind::OrbitPhoneList:
        OrbitPhoneList(packet);
        break;
    case PacketKind::ServerNotice:
        ServerNotice(packet);
        break;
    case PacketKind::ShutdownNotice:
        ShutdownNotice(packet);
        break;
    case PacketKind::ShowDataPush:
        ShowDataPush(packet);
        break;
    case PacketKind::AccessRightsReply:
        AccessRightsReply(packet);
        break;
    case PacketKind::FirstUnblockedReply:
        FirstUnblockedReply(packet);
        break;
    case PacketKind::AllowedGroupsReply:
        AllowedGroupsReply(packet);
        break;
    default:
        // Kind 138 and any kind the console does not know: dumped and removed, nothing else.
        break;
    }
}

bool Cuebird::ConnectWait()
{
    // A monotonic clock: setting the time of day does not shorten or stretch the wait.
    return waitUntil([this] { return Winsock1->state() == Winsock::sckConnected; },
                     m_connectWaitMs);
}

void Cuebird::ConnectAnew()
{
    Winsock1->Close();
    // Bytes of a packet the old connection broke off are never joined to the new one's first.
    m_receiveBuffer.clear();
    Winsock1->Connect();
}

void Cuebird::SendCommandPacket(const CommandPacket &packet)
{
    const QByteArray wire = BuildPacket(packet);
    if (wire.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("The packet is too long to send"));
    CheckWinsPort();
    Winsock1->SendData(wire);
    // Its reply says what Linehub had when it went.
    if (packet.kind() == PacketKind::TimesRequest)
        m_keptCalls.timesRequestSent(m_keptCalls.now());
    if (DebugMode())
        WritePacketDump(SentPacketDump(wire, QDateTime::currentDateTime()));
}
