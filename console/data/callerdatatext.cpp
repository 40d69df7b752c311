/*
 * Turns a caller record into the text of a caller-data packet, and filters what a caller-data box
 * accepts. CallerFieldsOf puts the record's members in order, BuildCallerDataString cleans and
 * joins them behind the identity, and CallerDataPostPacket wraps the result with its row, group
 * and console. Cleaning comes before joining, so the only field ends in the text are those the
 * builder adds.
 */
#include "console/data/callerdatatext.h"

#include "console/lines/callerrecord.h"
#include "console/link/callerdata.h"

#include "common/cp1252.h"
#include "platform/errors.h"

namespace {

QByteArray withoutControlCodes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without the cast, a signed char would make bytes from 128 up negative, and accented
        // letters would be dropped too.
        if (uchar(c) >= 32)
            out.append(c);
    }
    return out;
}

quint8 packetByte(int value, const char *what)
{
    // Checked before the cast, which would silently turn 256 into 0.
    if (value < 0 || value > 255)
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 %2 does not fit a packet").arg(QLatin1String(what)).arg(value));
    return quint8(value);
}

} // namespace

QByteArray CallerDataField(const QByteArray &field)
{
    return IdentityInCallerData(withoutControlCodes(field));
}

QByteArray BuildCallerDataString(const QByteArray &identity,
                                 const std::array<QByteArray, 10> &fields)
{
    QByteArray text = CallerDataField(identity) + PacketFieldEnd;
    for (const QByteArray &field : fields)
        text += CallerDataField(field) + PacketFieldEnd;
    return text;
}

std::array<QByteArray, 10> CallerFieldsOf(const CallerRecordData &record)
{
    return {record.Name,        record.Street,  record.City,   record.State,    record.ZipCode,
            record.PhoneNumber, record.Station, record.Gender, record.Comments, record.User};
}

CommandPacket CallerDataPostPacket(int row, int group, int console, const QByteArray &text)
{
    CommandPacket packet;
    packet.setKind(PacketKind::CallerDataPost);
    packet.LineNo = packetByte(row, "Line");
    packet.GroupNo = packetByte(group, "Studio group");
    packet.AltInfo = PacketNone;
    packet.Console = packetByte(console, "Console");
    packet.Bank = PacketNone;
    packet.Buffer = text;
    return packet;
}

QString CallerBoxText(const QString &text, int maxLength)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32)
            continue;
        const QString one(c);
        if (FromAnsi(ToAnsi(one)) != one)
            continue;
        out.append(c);
    }
    // Cut after filtering, so dropped characters use up no room: "a", a tab and "bcd" with a limit
    // of 3 give "abc".
    return out.left(maxLength);
}
