/*
 * Turns command packets into marked byte runs and cuts them back out of a stream that may deliver
 * them in pieces or several at once. Bytes gathered by append stay in the buffer until cut finds a
 * whole packet, so a caller repeats next or cut until it returns nothing. The end of a packet is
 * found by its end mark and not by its Size; sizeAgrees compares the two afterwards on the raw
 * body.
 */
#include "common/commandpacket.h"

#include "common/lengthcodec.h"

namespace {
const QByteArray StartMark = QByteArrayLiteral("\x04\x04");
const QByteArray EndMark = QByteArrayLiteral("\x05\x05");

// The body holds CMD, five header bytes and the two Size bytes before Buffer.
constexpr qsizetype HeaderSize = 8;
// An end mark closer to the start mark than this lies inside the header.
constexpr qsizetype MinBodySize = 7;
} // namespace

bool IsNoPadKind(quint8 cmd)
{
    switch (PacketKind(cmd)) {
    case PacketKind::AccessRightsRequest:
    case PacketKind::FirstUnblockedRequest:
    case PacketKind::PasswordBReply:
    case PacketKind::CallerDataPush:
    case PacketKind::PasswordAReply:
        return true;
    default:
        return false;
    }
}

// Gives an empty array when the size cannot be encoded. The length is capped at one past the limit
// before it is narrowed to int, so a huge buffer cannot wrap round to a length that passes.
QByteArray BuildPacket(const CommandPacket &packet)
{
    // SizeEncode refuses (and traces) a length past MaxBufferSize.
    const QByteArray size =
        SizeEncode(int(qMin<qsizetype>(packet.Buffer.size(), MaxBufferSize + 1)));
    if (size.size() != 2)
        return {};

    QByteArray wire;
    wire.reserve(StartMark.size() + HeaderSize + packet.Buffer.size() + 1 + EndMark.size());
    wire += StartMark;
    wire += char(packet.CMD);
    wire += char(packet.LineNo);
    wire += char(packet.GroupNo);
    wire += char(packet.AltInfo);
    wire += char(packet.Console);
    wire += char(packet.Bank);
    wire += size;
    wire += packet.Buffer;
    // The pad makes an odd buffer even but is not counted in Size: three bytes go out as four with
    // Size 3.
    if (packet.Buffer.size() % 2 == 1 && !IsNoPadKind(packet.CMD))
        wire += char(PacketNone);
    wire += EndMark;
    return wire;
}

void PacketReceiver::append(const QByteArray &bytes)
{
    m_buffer += bytes;
}

std::optional<CommandPacket> PacketReceiver::next()
{
    std::optional<CutPacket> piece = cut();
    if (!piece)
        return std::nullopt;
    return std::move(piece->packet);
}

bool LacksEndMarkByte(const QByteArray &text)
{
    return !text.contains(EndMark.at(0));
}

std::optional<CutPacket> PacketReceiver::cut()
{
    const qsizetype start = m_buffer.indexOf(StartMark);
    if (start < 0) {
        // Nothing can begin here except a start mark whose first byte has just arrived.
        if (m_buffer.endsWith('\x04'))
            m_buffer = m_buffer.right(1);
        else
            m_buffer.clear();
        return std::nullopt;
    }
    if (start > 0)
        m_buffer.remove(0, start);

    // The search starts at index 9, so header bytes such as LineNo 5 and GroupNo 5 are not taken
    // for an end mark, and the body has the six bytes read by index below.
    const qsizetype end = m_buffer.indexOf(EndMark, StartMark.size() + MinBodySize);
    // The unfinished packet stays at the front of the buffer, to be searched again after the next
    // append.
    if (end < 0)
        return std::nullopt;

    QByteArray body = m_buffer.mid(StartMark.size(), end - StartMark.size());
    m_buffer.remove(0, end + EndMark.size());

    CommandPacket packet;
    packet.CMD = quint8(body.at(0));
    packet.LineNo = quint8(body.at(1));
    packet.GroupNo = quint8(body.at(2));
    packet.AltInfo = quint8(body.at(3));
    packet.Console = quint8(body.at(4));
    packet.Bank = quint8(body.at(5));
    if (body.size() > HeaderSize)
        packet.Buffer = body.mid(HeaderSize);
    // One trailing PacketNone is dropped as the pad; body keeps it, so sizeAgrees can still count
    // it.
    if (packet.Buffer.endsWith(char(PacketNone)))
        packet.Buffer.chop(1);
    return CutPacket{std::move(packet), std::move(body)};
}

bool CutPacket::sizeAgrees() const
{
    if (body.size() < HeaderSize)
        return false;
    // High byte first: 1 and 44 make 300.
    const qsizetype size = qsizetype(quint8(body.at(6))) << 8 | quint8(body.at(7));
    const qsizetype carried = body.size() - HeaderSize;
    // One byte more than Size passes only if it is the pad: Size 3 with four carried bytes, the
    // last PacketNone.
    return carried == size || (carried == size + 1 && body.endsWith(char(PacketNone)));
}
