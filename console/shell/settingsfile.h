#pragma once

#include "console/shell/settingsrecord.h"

#include <QByteArray>
#include <QString>

class QFile;

// The console's settings file on disk, read and written whole. A damaged file (cut short or
// holding values out of range) is left as it is until the first save, which first keeps its
// bytes beside it as "<name>.damaged".
class SettingsFile {
public:
    explicit SettingsFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    QString damagedCopyPath() const { return m_path + QStringLiteral(".damaged"); }

    struct Read {
        QByteArray bytes; // the file as found
        SettingsDecode decode;

        // A full, undamaged record: the only kind that may be rewritten as it is.
        bool intact() const
        {
            return decode.present && !decode.damaged() && bytes.size() >= SettingsRecord::Length;
        }
    };

    // Reads and decodes the file; a missing file is created empty and, like one of fewer than
    // 2 bytes, holds no settings. Remembers whether the file is damaged. Throws PlatformError
    // when the file cannot be read or created, or is no regular file (a directory, a FIFO, a
    // device): nothing else is opened, and opening never waits.
    Read load(const SettingsRecord &defaults = SettingsRecord());

    // Writes the record as the file's first 553 bytes through a temporary file that then
    // replaces the old one, so the file is always the old one or the new one. Throws
    // PlatformError and leaves the file untouched on failure.
    void save(const SettingsRecord &record);
    // The same for a record already in bytes (exactly 553 of them), such as a read record
    // with its password field blanked.
    void saveBytes(const QByteArray &record);

    bool damaged() const { return m_damaged; }

private:
    void keepDamagedCopy();
    void openRegular(QFile &file) const;

    QString m_path;
    bool m_damaged = false;
};
