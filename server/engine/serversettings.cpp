#include "server/engine/serversettings.h"

#include "common/passcode.h"
#include "platform/errors.h"
#include "platform/recordfile.h"

#include <QFile>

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
    RecordReader reader(bytes.leftJustified(Length, '\0', true));
    ServerSettingsRecord record;
    record.ListenPort = reader.readInt32();
    record.ServerPassword = PassDecode(reader.readText(15).trimmed());
    record.PasswordRequired = reader.readInt16() != 0;
    return record;
}

std::optional<ServerSettingsRecord> readServerSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(ServerSettingsRecord::Length);
    file.close();
    if (bytes.isEmpty())
        return std::nullopt;
    return ServerSettingsRecord::decode(bytes);
}

void writeServerSettings(const QString &path, const ServerSettingsRecord &record)
{
    writeRecord(path, ServerSettingsRecord::Length, 1, record.encode());
}
