#include "platform/pathcase.h"

#include <QDir>
#include <QFileInfo>

QString findFileIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.fileName().isEmpty())
        return path;
    const QDir dir = info.dir();
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return path;
}
