/*
 * Packs and unpacks fixed-width binary fields, and reads or replaces one numbered record in a file
 * of them. RecordWriter collects the bytes that writeRecord() stores; readRecord() returns bytes
 * that a RecordReader walks in the same field order and widths, since nothing in the data marks
 * them. Both file functions get their offset from recordOffset(), which refuses bad arguments
 * before the file is touched. Failures are thrown as PlatformError, while a missing or empty file
 * is an ordinary result for reading.
 */
#include "platform/recordfile.h"

#include "platform/errors.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

// Far beyond any record file of the system; keeps a wild record number from
// making a huge file.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

qint64 recordOffset(int recordLength, int recordNumber)
{
    // The limit holds for the record's end, not its start, and the product is taken in 64 bits so
    // it cannot overflow. Length 100 and record 3 pass with an end of 300 and give offset 200.
    if (recordLength < 1 || recordNumber < 1 || qint64(recordLength) * recordNumber > MaxFileSize) {
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Bad record number %1 (length %2).")
                                                    .arg(recordNumber)
                                                    .arg(recordLength));
    }
    return qint64(recordLength) * (recordNumber - 1);
}

QString fileError(const QString &what, const QString &path, const QString &why)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, why);
}

} // namespace

void RecordWriter::appendInt16(qint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    // The length is given because the bytes may include zeros: 1 is stored as 01 00.
    m_bytes.append(raw, 2);
}

void RecordWriter::appendInt32(qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 4);
}

void RecordWriter::appendText(const QByteArray &text, int width)
{
    if (width <= 0)
        return;
    // Width 5 turns "AB" into "AB" and three spaces, and "ABCDEFG" into "ABCDE".
    QByteArray field = text.left(width);
    field.append(QByteArray(width - field.size(), ' '));
    m_bytes.append(field);
}

void RecordWriter::appendBool16(bool value)
{
    appendInt16(value ? -1 : 0);
}

QByteArray RecordReader::take(int width, char fill)
{
    QByteArray field;
    if (width <= 0)
        return field;
    if (m_pos < m_bytes.size())
        field = m_bytes.mid(m_pos, width);
    // mid() may return fewer bytes than asked, so the rest is filled; the integer readers rely on
    // getting their full 2 or 4 bytes. The position moves by the whole width even past the end.
    field.append(QByteArray(width - field.size(), fill));
    m_pos += width;
    return field;
}

qint16 RecordReader::readInt16()
{
    return qFromLittleEndian<qint16>(take(2, '\0').constData());
}

qint32 RecordReader::readInt32()
{
    return qFromLittleEndian<qint32>(take(4, '\0').constData());
}

QByteArray RecordReader::readText(int width)
{
    return take(width, ' ');
}

bool RecordReader::readBool16()
{
    return readInt16() != 0;
}

std::optional<QByteArray> readRecord(const QString &path, int recordLength, int recordNumber)
{
    const qint64 offset = recordOffset(recordLength, recordNumber);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(ErrorCode::Generic,
                            fileError(QStringLiteral("Cannot open"), path, file.errorString()));
    if (file.size() == 0)
        return std::nullopt;

    QByteArray record;
    if (offset < file.size()) {
        if (!file.seek(offset))
            throw PlatformError(ErrorCode::Generic,
                                fileError(QStringLiteral("Cannot read"), path, file.errorString()));
        record = file.read(recordLength);
    }
    record.append(QByteArray(recordLength - record.size(), '\0'));
    return record;
}

void writeRecord(const QString &path, int recordLength, int recordNumber, const QByteArray &bytes)
{
    const qint64 offset = recordOffset(recordLength, recordNumber);
    // A longer or shorter replacement would shift the records behind it.
    if (bytes.size() != recordLength) {
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("A record of %1 bytes does not fit a length of %2.")
                                .arg(bytes.size())
                                .arg(recordLength));
    }

    QByteArray whole;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            throw PlatformError(ErrorCode::Generic,
                                fileError(QStringLiteral("Cannot read"), path, old.errorString()));
        if (old.size() > MaxFileSize)
            throw PlatformError(ErrorCode::Generic, fileError(QStringLiteral("Cannot rewrite"),
                                                              path, QStringLiteral("too large")));
        whole = old.readAll();
        old.close();
    }
    // Writing past the end fills the gap with zeros. With length 10, record 3 and a 12-byte file,
    // the offset is 20, so 18 zeros bring it to 30 bytes before bytes 20 to 29 are replaced.
    if (whole.size() < offset + recordLength)
        whole.append(QByteArray(offset + recordLength - whole.size(), '\0'));
    whole.replace(offset, recordLength, bytes);

    QSaveFile out(path);
    // Unbuffered, so a write the disk cuts short (full, or over a size limit) shows in write()'s
    // count: a buffered QSaveFile reports no error for it and commits the cut file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(whole) != whole.size() || !out.commit()) {
        // An uncommitted QSaveFile removes its temporary file and leaves the old one.
        throw PlatformError(ErrorCode::Generic,
                            fileError(QStringLiteral("Cannot write"), path, out.errorString()));
    }
}
