#include "console/data/flashmessage.h"

#include "platform/errors.h"

#include <QGuiApplication>
#include <QPalette>

#include <iterator>
#include <optional>

QByteArray FlashText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (uchar(c) >= 32 || c == '\r' || c == '\n')
            out.append(c);
    }
    return out;
}

QByteArray FlashMessageString(const QByteArray &senderName, const QByteArray &displayText)
{
    return FlashText(senderName) + PacketItemEnd + FlashText(displayText);
}

QByteArray FlashMessageData(qint32 backColor, qint32 foreColor, const QByteArray &messageString)
{
    return QByteArray::number(backColor) + PacketFieldEnd + QByteArray::number(foreColor) +
           PacketFieldEnd + messageString;
}

CommandPacket FlashMessagePostPacket(int group, int console, const QByteArray &data)
{
    if (group < 0 || group > 255 || console < 0 || console > 255)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Studio group %1 or console %2 does not fit a packet")
                                .arg(group)
                                .arg(console));
    CommandPacket packet;
    packet.setKind(PacketKind::FlashMessagePost);
    packet.LineNo = PacketNone;
    packet.GroupNo = quint8(group);
    packet.AltInfo = PacketNone;
    packet.Console = quint8(console);
    packet.Bank = PacketNone;
    packet.Buffer = data;
    return packet;
}

int FlashTextRoom(qint32 backColor, qint32 foreColor, const QByteArray &senderName)
{
    const qsizetype fixed =
        FlashMessageData(backColor, foreColor, FlashMessageString(senderName, {})).size();
    return int(MaxBufferSize - fixed);
}

int FlashBoxRoom(qint32 backColor, qint32 foreColor, const QByteArray &senderName)
{
    const qsizetype room =
        FlashTextRoom(backColor, foreColor, senderName) - (senderName.size() + 2);
    return int(qMax<qsizetype>(0, room));
}

QByteArray DropOldestLines(const QByteArray &text, int room)
{
    if (room <= 0)
        return {};
    QByteArray out = text;
    while (out.size() > room) {
        const qsizetype lineEnd = out.indexOf("\r\n");
        if (lineEnd < 0)
            return out.right(room);
        out = out.mid(lineEnd + 2);
    }
    return out;
}

namespace {

// The system colours by their number (scroll bar, desktop, active title, inactive title, menu,
// window background, window frame, menu text, window text, active title text, active border,
// inactive border, application workspace, highlight, highlighted text, button face, button
// shadow, grey text, button text, inactive title text, button highlight, dark 3D shadow, 3D
// light, tip text, tip background), as this desktop's palette gives them.
constexpr QPalette::ColorRole SystemColourRoles[] = {
    QPalette::Mid,
    QPalette::Window,
    QPalette::Highlight,
    QPalette::Mid,
    QPalette::Window,
    QPalette::Base,
    QPalette::Shadow,
    QPalette::WindowText,
    QPalette::Text,
    QPalette::HighlightedText,
    QPalette::Mid,
    QPalette::Mid,
    QPalette::Dark,
    QPalette::Highlight,
    QPalette::HighlightedText,
    QPalette::Button,
    QPalette::Dark,
    QPalette::PlaceholderText,
    QPalette::ButtonText,
    QPalette::WindowText,
    QPalette::Light,
    QPalette::Shadow,
    QPalette::Midlight,
    QPalette::ToolTipText,
    QPalette::ToolTipBase,
};

} // namespace

std::optional<QColor> PlatformColour(qint64 value)
{
    if (value >= 0 && value <= 0xFFFFFF)
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    // A system colour: the top bit of the 32-bit value set, its number in the low byte.
    if (value < 0 && value >= -0x80000000LL) {
        const quint32 bits = quint32(qint32(value));
        if ((bits & 0x7FFFFF00u) != 0)
            return std::nullopt;
        const quint32 number = bits & 0xFF;
        if (number >= std::size(SystemColourRoles))
            return std::nullopt;
        return QGuiApplication::palette().color(QPalette::Active, SystemColourRoles[number]);
    }
    return std::nullopt;
}
