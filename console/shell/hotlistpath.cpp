/*
 * Converts a hot list's path to the text its fixed-width settings field holds, and back. Both
 * directions take the start directory, and a relative text names the same file again only if both
 * are given the same one.
 */
#include "console/shell/hotlistpath.h"

#include "common/cp1252.h"
#include "common/trimblanks.h"

#include <QDir>
#include <QFileInfo>

namespace {

// `path` relative to `directory` when it lies in or below it; empty otherwise.
QString below(const QString &directory, const QString &path)
{
    const QString relative = QDir(directory).relativeFilePath(path);
    // A result that climbs out or stays absolute lies outside; a name such as "..list", with no
    // slash after the dots, still passes.
    if (relative.isEmpty() || relative == QLatin1String(".") || QDir::isAbsolutePath(relative) ||
        relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return {};
    return relative;
}

} // namespace

namespace HotListRecordPath {

std::optional<QByteArray> Stored(const QString &path, const QString &startDirectory)
{
    if (path.trimmed().isEmpty())
        return QByteArray();
    const QString full = QDir::cleanPath(QDir(startDirectory).absoluteFilePath(path));
    QString kept = below(QDir::cleanPath(startDirectory), full);
    if (kept.isEmpty()) {
        // The same folders reached through a link.
        const QString canonicalStart = QFileInfo(startDirectory).canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist, so such a path ends up kept
        // as given.
        const QString canonicalPath = QFileInfo(full).canonicalFilePath();
        if (!canonicalStart.isEmpty() && !canonicalPath.isEmpty())
            kept = below(canonicalStart, canonicalPath);
    }
    if (kept.isEmpty())
        kept = path;
    // Measured after the conversion because the field counts bytes, not characters.
    const QByteArray text = ToAnsi(kept);
    if (text.size() > FieldSize)
        return std::nullopt;
    return text;
}

QByteArray Resolved(const QByteArray &stored, const QString &startDirectory)
{
    const QByteArray text = TrimBlanks(stored);
    if (text.size() <= 3 || QDir::isAbsolutePath(FromAnsi(text)))
        return text;
    return ToAnsi(QDir::cleanPath(QDir(startDirectory).filePath(FromAnsi(text))));
}

} // namespace HotListRecordPath
