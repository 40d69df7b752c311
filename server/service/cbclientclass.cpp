#include "server/service/cbclientclass.h"

#include "common/commandpacket.h"
#include "common/nextcallrule.h"
#include "common/trace.h"
#include "platform/errors.h"

namespace {

// A header field carries one byte; a number outside it has no form on the wire.
quint8 headerByte(int value, const char *what)
{
    if (value < 0 || value > 255)
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 %2 does not fit a packet").arg(QLatin1String(what)).arg(value));
    return quint8(value);
}

// The bytes of a packet. A push run sends the same packet to every console of a studio, so
// the last one built is kept and built again only when another packet comes.
QByteArray wireOf(const CommandPacket &packet)
{
    static CommandPacket last;
    static QByteArray wire;
    if (wire.isEmpty() || packet != last) {
        wire = BuildPacket(packet);
        last = packet;
    }
    return wire;
}

// The slot a push is owed in (ConsoleOutlet): caller data per group and line, the message and
// the next call per group. Line states and key events have none: every one goes, in order.
quint32 slotOf(const CommandPacket &packet)
{
    switch (packet.kind()) {
    case PacketKind::CallerDataPush:
        return quint32(packet.CMD) | quint32(packet.GroupNo) << 8 | quint32(packet.LineNo) << 16;
    case PacketKind::FlashMessagePush:
    case PacketKind::NextCallPush:
        return quint32(packet.CMD) | quint32(packet.GroupNo) << 8;
    default:
        return ConsoleOutlet::NoSlot;
    }
}

// One packet in one write, handed to the network at once, or owed in its slot while packets
// wait for the console (ConsoleOutlet). A failure is traced under the member's name and the
// push goes on as if it had been delivered.
template <typename Build> void send(const char *where, ConsoleOutlet &outlet, const Build &build)
{
    RunTraced(where, [&] {
        const CommandPacket packet = build();
        if (!outlet.connected())
            throw PlatformError(ErrorCode::SocketNotConnected);
        const QByteArray wire = wireOf(packet);
        if (wire.isEmpty())
            throw PlatformError(ErrorCode::Generic, QStringLiteral("The data is too long"));
        // Handed to the network now rather than at the next pass of the event loop: a pass
        // here would poll every console's socket once per push, which makes a push run cost
        // the square of the number of consoles.
        if (!outlet.send(wire, slotOf(packet)))
            throw PlatformError(ErrorCode::Generic, outlet.socket()
                                                        ? outlet.socket()->errorString()
                                                        : QStringLiteral("No connection"));
    });
}

CommandPacket push(PacketKind kind, quint8 lineNo, qint16 group, const QByteArray &buffer)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.LineNo = lineNo;
    packet.GroupNo = headerByte(group, "Studio group");
    packet.Buffer = buffer;
    return packet;
}

} // namespace

bool CBClientClass::stalled(const char *where)
{
    if (stalled_)
        return true;
    const qint64 unsent = outlet_.unsent();
    if (unsent <= MaxUnsentBytes)
        return false;
    stalled_ = true;
    TraceError(where, QStringLiteral("%1 bytes wait unsent for a console that does not read; "
                                     "connection closed")
                          .arg(unsent));
    if (onStalled_)
        onStalled_();
    return true;
}

void CBClientClass::ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                     qint16 AGroup)
{
    if (stalled("CBClientClass_ReturnCallerData"))
        return;
    send("CBClientClass_ReturnCallerData", outlet_, [&] {
        return push(PacketKind::CallerDataPush, headerByte(ALineNumber - 1, "Line"), AGroup,
                    ReturnData);
    });
}

void CBClientClass::ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup)
{
    if (stalled("CBClientClass_ReturnCommand"))
        return;
    send("CBClientClass_ReturnCommand", outlet_,
         [&] { return push(PacketKind::LineStatusPush, PacketNone, AGroup, ReturnCode); });
}

void CBClientClass::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                      qint32 TheBackColor, qint32 TheForeColor)
{
    if (stalled("CBClientClass_ReturnMessageData"))
        return;
    send("CBClientClass_ReturnMessageData", outlet_, [&] {
        const QByteArray buffer = QByteArray::number(TheBackColor) + PacketFieldEnd +
                                  QByteArray::number(TheForeColor) + PacketFieldEnd + MessageString;
        return push(PacketKind::FlashMessagePush, PacketNone, MessageGroupValue, buffer);
    });
}

void CBClientClass::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal)
{
    if (stalled("CBClientClass_ReturnNextCall"))
        return;
    send("CBClientClass_ReturnNextCall", outlet_, [&] {
        // The model counts studio lines from 1; the wire counts from 0 with 255 for none.
        const int line = NextCallOrNone(TheNextCall);
        const quint8 lineNo = line == 0 ? PacketNone : headerByte(line - 1, "Next call");
        return push(PacketKind::NextCallPush, lineNo, TheMessageGroupVal, {});
    });
}

void CBClientClass::RegistrationsDiscarded()
{
    if (onDiscarded_)
        onDiscarded_();
}
