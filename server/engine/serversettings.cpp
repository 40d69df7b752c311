/*
 * Loads and saves the server's settings as one fixed-size binary record. A read passes the file's
 * bytes to decode; a write asks settingsUnwritable first, then hands encode's bytes to
 * writeRecord. The record carries no field tags, so encode and decode must keep the same fields,
 * order and widths.
 */
#include "server/engine/serversettings.h"

#include "common/passcode.h"
#include "platform/errors.h"
#include "platform/recordfile.h"

#include <QFile>
#include <QFileInfo>

QByteArray ServerSettingsRecord::encode() const
{
    RecordWriter writer;
    writer.appendInt32(ListenPort);
    writer.appendText(PassEncode(ServerPassword), 15);
    writer.appendBool16(PasswordRequired);
    return writer.bytes();
}

ServerSettingsRecord ServerSettingsRecord::decode(const QByteArray &bytes)
{
    // Padded or cut to exactly 21 bytes: a 4-byte input still gives its port, and the 17 zeros
    // after it make PasswordRequired false.
    RecordReader reader(bytes.leftJustified(Length, '\0', true));
    ServerSettingsRecord record;
    record.ListenPort = reader.readInt32();
    record.ServerPassword = PassDecode(reader.readText(15).trimmed());
    // Any nonzero value counts as true, not just -1.
    record.PasswordRequired = reader.readInt16() != 0;
    return record;
}

std::optional<ServerSettingsRecord> readServerSettings(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        // Created empty, as the first start finds it.
        if (!file.open(QIODevice::WriteOnly))
            throw PlatformError(
                ErrorCode::Generic,
                QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
        file.close();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(ServerSettingsRecord::Length);
    // Tested before isEmpty: a failed read also returns no bytes and would otherwise pass for an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    file.close();
    if (bytes.isEmpty())
        return std::nullopt;
    return ServerSettingsRecord::decode(bytes);
}

std::optional<QString> settingsUnwritable(const QString &path)
{
    const QFileInfo file(path);
    // A missing file passes this test and the next, so its folder alone decides.
    if (file.exists() && !file.isFile())
        return QStringLiteral("it is not a file");
    if (file.exists() && (!file.isWritable() || !file.permission(QFileDevice::WriteOwner)))
        return QStringLiteral("it is read-only");
    // The record replaces the file through a new file beside it.
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return QStringLiteral("its folder %1 cannot be written").arg(folder.filePath());
    return std::nullopt;
}

void writeServerSettings(const QString &path, const ServerSettingsRecord &record)
{
    // Replacing a file needs write access to its folder only, so without this check a read-only
    // file could be replaced.
    if (const auto why = settingsUnwritable(path))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Cannot write %1: %2").arg(path, *why));
    writeRecord(path, ServerSettingsRecord::Length, 1, record.encode());
}
