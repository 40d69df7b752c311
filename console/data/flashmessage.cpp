#include "console/data/flashmessage.h"

#include "platform/errors.h"

#include <QGuiApplication>
#include <QPalette>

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

// The system colours by their number, as the palette of this desktop gives them.
std::optional<QPalette::ColorRole> systemColourRole(int number)
{
    switch (number) {
    case 0: return QPalette::Mid;              // scroll bar
    case 1: return QPalette::Window;           // desktop
    case 2: return QPalette::Highlight;        // active title
    case 3: return QPalette::Mid;              // inactive title
    case 4: return QPalette::Window;           // menu
    case 5: return QPalette::Base;             // window background
    case 6: return QPalette::Shadow;           // window frame
    case 7: return QPalette::WindowText;       // menu text
    case 8: return QPalette::Text;             // window text
    case 9: return QPalette::HighlightedText;  // active title text
    case 10: return QPalette::Mid;             // active border
    case 11: return QPalette::Mid;             // inactive border
    case 12: return QPalette::Dark;            // application workspace
    case 13: return QPalette::Highlight;       // highlight
    case 14: return QPalette::HighlightedText; // highlighted text
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 17: return QPalette::PlaceholderText; // grey text
    case 18: return QPalette::ButtonText;      // button text
    case 19: return QPalette::WindowText;      // inactive title text
    case 20: return QPalette::Light;           // button highlight
    case 21: return QPalette::Shadow;          // dark 3D shadow
    case 22: return QPalette::Midlight;        // 3D light
    case 23: return QPalette::ToolTipText;     // tip text
    case 24: return QPalette::ToolTipBase;     // tip background
    default: return std::nullopt;
    }
}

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
        const std::optional<QPalette::ColorRole> role = systemColourRole(int(bits & 0xFF));
        if (!role)
            return std::nullopt;
        return QGuiApplication::palette().color(QPalette::Active, *role);
    }
    return std::nullopt;
}
