#include "console/shell/settingsfile.h"

#include "platform/errors.h"
#include "platform/recordfile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// More than any settings file holds; a larger file is read only this far.
constexpr qint64 ReadLimit = 64 * 1024;

PlatformError fileError(const QString &what, const QString &path, const QString &why)
{
    return PlatformError(ErrorCode::Generic, QStringLiteral("%1 %2: %3").arg(what, path, why));
}

} // namespace

SettingsFile::Read SettingsFile::load(const SettingsRecord &defaults)
{
    QFile file(m_path);
    // Opening for reading and writing creates a missing file empty, as the console always
    // did, without touching one that exists.
    if (!file.open(QIODevice::ReadWrite) && !file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("Cannot open"), m_path, file.errorString());
    Read read;
    read.bytes = file.read(ReadLimit);
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("Cannot read"), m_path, file.errorString());
    file.close();
    read.decode = decodeSettingsRecord(read.bytes, defaults);
    m_damaged = read.decode.damaged();
    return read;
}

void SettingsFile::save(const SettingsRecord &record)
{
    saveBytes(encodeSettingsRecord(record));
}

void SettingsFile::saveBytes(const QByteArray &record)
{
    if (record.size() != SettingsRecord::Length)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("A settings record of %1 bytes is not %2 bytes long.")
                                .arg(record.size())
                                .arg(SettingsRecord::Length));
    if (m_damaged)
        keepDamagedCopy();
    writeRecord(m_path, SettingsRecord::Length, 1, record);
    m_damaged = false;
}

void SettingsFile::keepDamagedCopy()
{
    QFile damaged(m_path);
    if (!damaged.exists())
        return; // gone meanwhile: nothing left to keep
    if (!damaged.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("Cannot read"), m_path, damaged.errorString());
    QByteArray bytes = damaged.readAll();
    damaged.close();
    // An older console kept a scrambled password here; the copy keeps everything but that.
    if (bytes.size() > SettingsRecord::PasswordOffset) {
        const qsizetype width = qMin<qsizetype>(SettingsRecord::PasswordWidth,
                                                bytes.size() - SettingsRecord::PasswordOffset);
        bytes.replace(SettingsRecord::PasswordOffset, width, QByteArray(width, ' '));
    }
    QSaveFile copy(damagedCopyPath());
    // Unbuffered: a short write must show (see writeRecord).
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        copy.write(bytes) != bytes.size() || !copy.commit())
        throw fileError(QStringLiteral("Cannot keep"), damagedCopyPath(), copy.errorString());
}
