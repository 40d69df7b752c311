#include "console/shell/settingsfile.h"

#include "platform/errors.h"
#include "platform/recordfile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QFile file;
    openRegular(file);
    Read read;
    read.bytes = file.read(ReadLimit);
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("Cannot read"), m_path, file.errorString());
    file.close();
    read.decode = decodeSettingsRecord(read.bytes, defaults);
    m_damaged = read.decode.damaged();
    return read;
}

void SettingsFile::openRegular(QFile &file) const
{
    const QByteArray name = QFile::encodeName(m_path);
    // Opening for reading and writing creates a missing file empty, as the console always
    // did, without touching one that exists. Never blocking: a FIFO in the file's place opens
    // at once and is refused below like a directory or a device.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        throw fileError(QStringLiteral("Cannot open"), m_path,
                        QString::fromLocal8Bit(std::strerror(why)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw fileError(QStringLiteral("Cannot open"), m_path,
                        QStringLiteral("it is not a regular file"));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileError(QStringLiteral("Cannot open"), m_path, file.errorString());
    }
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
    // The file is read before it is rewritten: a directory, FIFO or device in its place is
    // refused at once rather than read (a FIFO would wait for ever).
    struct stat info {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw fileError(QStringLiteral("Cannot write"), m_path,
                        QStringLiteral("it is not a regular file"));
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
