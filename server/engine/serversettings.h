#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Linehub.inf: one 21-byte record, little-endian, no gaps.
//   0  4  ListenPort (signed 32-bit)
//   4 15  ServerPassword, scrambled, space-padded or cut
//  19  2  PasswordRequired, -1 or 0
struct ServerSettingsRecord {
    static constexpr int Length = 21;
    static constexpr const char *DefaultPassword = "plumage";

    qint32 ListenPort = 2001;
    QByteArray ServerPassword = DefaultPassword; // plain text
    bool PasswordRequired = true;

    // The record's bytes; the password is scrambled on the way out.
    QByteArray encode() const;
    // Reads a stored record; a short record reads its missing bytes as zeros.
    static ServerSettingsRecord decode(const QByteArray &bytes);
};

// Reads Linehub.inf (read-only), creating it empty when it is missing. An empty file gives
// nothing: the caller keeps its defaults. Throws PlatformError, with the file's name and the
// reason, when the file cannot be read or created.
std::optional<ServerSettingsRecord> readServerSettings(const QString &path);
// Why the record cannot be written to `path`, or nothing when it can: not a file, a file made
// read-only (by its mode, which counts even for root), or a folder that takes no new file.
std::optional<QString> settingsUnwritable(const QString &path);
// Writes the whole record so that the file is always either the old record or the new one.
// Throws PlatformError, with the file's name and the reason, when it cannot be written; a
// read-only file is left as it is.
void writeServerSettings(const QString &path, const ServerSettingsRecord &record);
