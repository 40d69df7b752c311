#include "console/link/requestpackets.h"

#include "common/passcode.h"
#include "common/trimblanks.h"
#include "platform/errors.h"

namespace {
quint8 packetByte(int value, const char *field)
{
    if (value < 0 || value > 255)
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 %2 does not fit in one byte").arg(QLatin1String(field)).arg(value));
    return quint8(value);
}

CommandPacket requestPacket(PacketKind kind, int group, int console)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.GroupNo = packetByte(group, "Studio group");
    packet.Console = packetByte(console, "Console number");
    return packet;
}

CommandPacket loginPacket(PacketKind kind, int group, int console, QByteArray buffer)
{
    CommandPacket packet = requestPacket(kind, group, console);
    packet.Buffer = std::move(buffer);
    return packet;
}
} // namespace

QByteArray CredentialsBuffer(const QByteArray &name, const QByteArray &password,
                             std::optional<int> second)
{
    return PassEncode(TrimBlanks(name), second) + PacketItemEnd +
           PassEncode(TrimBlanks(password), second);
}

CommandPacket PasswordAPacket(int group, int console, bool noCredentials, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second)
{
    return loginPacket(PacketKind::PasswordARequest, group, console,
                       noCredentials ? QByteArray() : CredentialsBuffer(name, password, second));
}

CommandPacket PasswordBPacket(int group, int console, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second)
{
    return loginPacket(PacketKind::PasswordBRequest, group, console,
                       CredentialsBuffer(name, password, second));
}

CommandPacket AccessRightsPacket(int group, const QByteArray &name, const QByteArray &password,
                                 std::optional<int> second)
{
    return loginPacket(PacketKind::AccessRightsRequest, group, PacketNone,
                       CredentialsBuffer(name, password, second));
}

CommandPacket FirstUnblockedPacket(int group, const QByteArray &name, const QByteArray &password,
                                   std::optional<int> second)
{
    return loginPacket(PacketKind::FirstUnblockedRequest, group, PacketNone,
                       CredentialsBuffer(name, password, second));
}

QList<CommandPacket> RegistrationBurst(int group, int console, bool producer, bool afterGroupChange)
{
    const quint8 consoleByte = packetByte(console, "Console number");
    QList<CommandPacket> burst;
    const auto add = [&](PacketKind kind, int groupNo) {
        CommandPacket packet = requestPacket(kind, groupNo, console);
        packet.AltInfo = consoleByte;
        burst.append(packet);
    };
    add(PacketKind::StudioRegister, group);
    if (!afterGroupChange)
        add(PacketKind::StudioListRequest, PacketNone);
    add(PacketKind::TimesRequest, group);
    add(PacketKind::PodTypeRequest, group);
    add(PacketKind::LineStatusRequest, group);
    add(PacketKind::LineNumbersRequest, group);
    add(PacketKind::ModeNotice, group);
    burst.last().AltInfo = producer ? 1 : 0;
    return burst;
}

CommandPacket LineNumbersPacket(int group, int console)
{
    return requestPacket(PacketKind::LineNumbersRequest, group, console);
}

CommandPacket StudioUnregisterPacket(int group, int console)
{
    return requestPacket(PacketKind::StudioUnregister, group, console);
}

CommandPacket TimeSyncPacket(int group, int console)
{
    return requestPacket(PacketKind::TimeSyncRequest, group, console);
}

CommandPacket OrbitPhoneListPacket(int group, int console)
{
    return requestPacket(PacketKind::OrbitPhoneListRequest, group, console);
}

CommandPacket CallerDataClearPacket(int row, int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::CallerDataPost, group, console);
    packet.LineNo = packetByte(row, "Line");
    return packet;
}
