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
    m_clientCallback = std::make_unique<cuebird::CBClientClass>(*this);
    connectBusLinkEvents();
}

void Cuebird::Winsock1_Connect()
{
    WinsockMenu->setChecked(true);
}

void Cuebird::Winsock1_DataArrival()
{
    RunTraced("Cuebird_Winsock1_DataArrival", [&] {
        const QByteArray bytes = Winsock1->GetData();
        if (bytes.isEmpty())
            return;
        if (!m_receiveBuffer.append(bytes))
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("More than %1 bytes without an end mark; dropped")
                                    .arg(ReceiveBuffer::MaxWaiting));
        armTimer(*WinsTimer);
    });
}

void Cuebird::CheckWinsPort()
{
    RunTraced("TextWrit_CheckWinsPort", [&] {
        if (Winsock1->BytesReceived() <= 0)
            return;
        const QByteArray bytes = Winsock1->GetData();
        const bool kept = m_receiveBuffer.append(bytes);
        armTimer(*WinsTimer);
        if (!kept)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("More than %1 bytes without an end mark; dropped")
                                    .arg(ReceiveBuffer::MaxWaiting));
    });
}

void Cuebird::WinsTimer_Timer()
{
    WinsTimer->stop();
    // Each packet leaves the buffer before its handler runs; a tick that starts inside a
    // handler's wait returns at once and this loop handles what arrived meanwhile.
    m_receiveBuffer.dispatchAll("Cuebird_WinsTimer_Timer", [this](const CutPacket &cut) {
        if (DebugMode())
            WritePacketDump(ReceivedPacketDump(cut.body, QDateTime::currentDateTime()));
        DispatchPacket(cut.packet);
    });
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
    if (DebugMode())
        WritePacketDump(SentPacketDump(wire, QDateTime::currentDateTime()));
}
