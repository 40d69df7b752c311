#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Fixed-length records as the settings and schedule files hold them: integers
// little-endian with no gaps, text single-byte and padded with spaces,
// true/false as a 2-byte -1 or 0.

class RecordWriter {
public:
    void appendInt16(qint16 value);
    void appendInt32(qint32 value);
    // Exactly `width` bytes: the text cut to the width or filled up with spaces.
    void appendText(const QByteArray &text, int width);
    void appendBool16(bool value);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads fields in order. Reading past the end of the record gives zeros (and
// spaces for text), as a record that was never written reads.
class RecordReader {
public:
    explicit RecordReader(QByteArray record) : m_bytes(std::move(record)) {}

    qint16 readInt16();
    qint32 readInt32();
    QByteArray readText(int width);
    bool readBool16();

    int position() const { return m_pos; }

private:
    QByteArray take(int width, char fill);

    QByteArray m_bytes;
    int m_pos = 0;
};

// Record `recordNumber` (1 for the first) of a file of `recordLength`-byte
// records. nullopt when the file is missing or empty; a record cut short by
// the end of the file, or lying beyond it, comes back filled up with zero bytes.
// Throws PlatformError when the file exists but cannot be read or the
// arguments are out of range.
std::optional<QByteArray> readRecord(const QString &path, int recordLength, int recordNumber);

// Replaces record `recordNumber` and keeps every other record of the file.
// The whole file is written to a temporary file that then replaces the old
// one, so a crash leaves either the old file or the new one. `bytes` must be
// exactly one record long. Throws PlatformError on failure.
void writeRecord(const QString &path, int recordLength, int recordNumber, const QByteArray &bytes);
