/*
 * Finds files whose names differ from the given path only in letter case, by listing folders and
 * comparing names. The whole-path search applies the single-name search to one component after
 * another.
 */
#include "platform/pathcase.h"

#include <QDir>
#include <QFileInfo>

QString findFileIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    // A path ending in a slash has no last name to match and comes back unchanged.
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

QString findPathIgnoringCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString found = QStringLiteral("/");
    for (int i = 0; i < parts.size(); ++i) {
        // If only /srv/shows exists, "/SRV/Shows/New/a.txt" becomes "/srv/shows/New/a.txt": the
        // walk stops at "New".
        const QString candidate = QDir(found).filePath(parts[i]);
        const QString match = findFileIgnoringCase(candidate);
        if (!QFileInfo::exists(match)) {
            // Nothing further can match: keep the rest as given.
            QStringList rest = parts.mid(i);
            return QDir(found).filePath(rest.join(QLatin1Char('/')));
        }
        found = match;
    }
    return found;
}
