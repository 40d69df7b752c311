/*
 * Builds readable dumps of received and sent packets, for the debug window and the debug log. Both
 * builders take the header fields from fixed positions and replace the data of credential packets
 * by its length before any line is made. The window gets its lines as QString, the log the same
 * content as bytes with the time in front. WritePacketDump then hands both on.
 */
#include "console/link/packetdump.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "common/datetimetext.h"
#include "common/trace.h"

namespace {
const QByteArray LineEnd = QByteArrayLiteral("\r\n");
const QByteArray Tabs = QByteArrayLiteral("\t\t\t");

// CMD, LineNo, GroupNo, AltInfo, Console, Bank and the two Size bytes.
constexpr qsizetype HeaderSize = 8;
constexpr qsizetype MarkSize = 2;

const char *const FieldLabels[] = {"CMD ", "LineNo ", "GroupNo ", "AltInfo ", "Console ", "Bank "};

// A position past the end reads as a blank, as the fixed-width fields of the record do.
int byteAt(const QByteArray &bytes, qsizetype index)
{
    // Without the uchar cast a byte of 255 would print as -1 where char is signed.
    return index < bytes.size() ? uchar(bytes.at(index)) : ' ';
}

QByteArray hiddenBuffer(qsizetype size)
{
    return "[" + QByteArray::number(size) + (size == 1 ? " byte]" : " bytes]");
}

// "CMD 21" ... "Bank 255", "Size 0 5" from the eight header bytes at `offset`.
QList<QByteArray> fieldLines(const QByteArray &bytes, qsizetype offset)
{
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < 6; ++i)
        lines.append(FieldLabels[i] + QByteArray::number(byteAt(bytes, offset + i)));
    lines.append("Size " + QByteArray::number(byteAt(bytes, offset + 6)) + ' ' +
                 QByteArray::number(byteAt(bytes, offset + 7)));
    return lines;
}

QByteArray printed(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + LineEnd;
    return text;
}
} // namespace

// Decides which packets have their data hidden in both builders. A new kind that carries a login
// or password must be added here, or its data appears in the window and the log.
bool IsCredentialKind(quint8 cmd)
{
    switch (PacketKind(cmd)) {
    case PacketKind::PasswordBRequest:
    case PacketKind::PasswordARequest:
    case PacketKind::AccessRightsRequest:
    case PacketKind::FirstUnblockedRequest:
        return true;
    default:
        return false;
    }
}

PacketDump ReceivedPacketDump(const QByteArray &body, const QDateTime &when)
{
    // The data part as the handlers get it: from the ninth byte, less one trailing pad byte.
    QByteArray data = body.size() > HeaderSize ? body.mid(HeaderSize) : QByteArray();
    if (data.endsWith(char(PacketNone)))
        data.chop(1);
    QByteArray raw = body;
    if (IsCredentialKind(quint8(byteAt(body, 0)))) {
        // This length includes the pad byte, the Buffer line's does not: a 14-byte body ending in
        // one shows "[6 bytes]" in the raw line and "[5 bytes]" after Buffer.
        const qsizetype hidden = qMax<qsizetype>(body.size() - HeaderSize, 0);
        raw = body.left(HeaderSize) + hiddenBuffer(hidden);
        data = hiddenBuffer(data.size());
    }

    QList<QByteArray> fields;
    for (const QByteArray &line : fieldLines(body, 0))
        fields.append(Tabs + line);
    fields.append(Tabs + "Buffer " + data);

    PacketDump dump;
    dump.windowLines.append(FromAnsi(Tabs + raw));
    dump.windowLines.append(QString());
    for (const QByteArray &line : fields)
        dump.windowLines.append(FromAnsi(line));
    dump.windowLines.append(QString());

    QList<QByteArray> log{Tabs + FormatDateTime(when), Tabs + raw};
    log.append(fields);
    log.append(QByteArray());
    dump.logText = printed(log);
    return dump;
}

PacketDump SentPacketDump(const QByteArray &wire, const QDateTime &when)
{
    const qsizetype bufferStart = MarkSize + HeaderSize;
    // The wire has a two-byte mark at each end: 17 bytes leave 17 - 10 - 2 = 5 for the buffer. A
    // wire too short for a buffer counts as 0, not as a negative length.
    const qsizetype bufferSize = qMax<qsizetype>(wire.size() - bufferStart - MarkSize, 0);
    QByteArray text = wire;
    QByteArray buffer = wire.mid(bufferStart, bufferSize);
    if (IsCredentialKind(quint8(byteAt(wire, MarkSize)))) {
        buffer = hiddenBuffer(bufferSize);
        // Only the buffer is replaced; the marks and the header stay readable.
        text = wire.left(bufferStart) + buffer + wire.mid(bufferStart + bufferSize);
    }

    QList<QByteArray> lines{text};
    lines.append(fieldLines(wire, MarkSize));
    lines.append("Buffer " + buffer);
    lines.append(QByteArray());

    PacketDump dump;
    for (const QByteArray &line : lines)
        dump.windowLines.append(FromAnsi(line));
    // Added after the window's lines were copied, so only the log shows the time.
    lines.prepend(FormatDateTime(when));
    dump.logText = printed(lines);
    return dump;
}

// Nothing is hidden at this point: a dump must have had its credentials replaced when it was
// built.
void WritePacketDump(const PacketDump &dump)
{
    for (const QString &line : dump.windowLines)
        AppendDebugWindow(line);
    WriteDebugLog(dump.logText);
}
