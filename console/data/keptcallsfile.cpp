/*
 * Saves kept calls as JSON and reads them back, with fieldsOf giving both directions the same
 * field order. The absence of the file stands for an empty list: save removes it when there are no
 * rows, and load takes a missing file as success. Loading is all or nothing, so one malformed call
 * rejects the whole file.
 */
#include "console/data/keptcallsfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>

namespace {

const QString Format = QStringLiteral("Cuebird kept calls 1");

// The entry's members in field order, as the log's table has them.
std::array<QByteArray *, CallerLog::FieldCount> fieldsOf(CallerLogEntry &e)
{
    // The position in this array is the field's position in the file, so reordering it would put
    // the fields of existing files into the wrong members. The pointers lead into `e` and last
    // only as long as it does.
    return {&e.CallerName,   &e.StreetAddress,      &e.City,        &e.State,  &e.ZipCode,
            &e.PhoneNumber,  &e.Comments,           &e.Station,     &e.Gender, &e.Date,
            &e.Time_On_Hold, &e.Time_Placed_On_Air, &e.Time_On_Air, &e.User};
}

bool failWith(QString *error, const QString &why)
{
    // A caller may pass null when it does not want the reason.
    if (error)
        *error = why;
    return false;
}

} // namespace

namespace KeptCallsFile {

QString pathIn(const QString &directory)
{
    return QDir(directory).filePath(QLatin1String(FileName));
}

bool save(const QString &path, const QList<CallerLogBacklog::Row> &rows, QString *error)
{
    if (rows.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return failWith(error, QStringLiteral("%1 cannot be removed").arg(path));
        return true;
    }
    QJsonArray calls;
    for (const CallerLogBacklog::Row &row : rows) {
        // A copy, because fieldsOf needs an entry it may hand out writable pointers to.
        CallerLogEntry entry = row.entry;
        QJsonArray fields;
        // Latin-1 maps each byte to the character of the same number, so byte 0xE9 becomes U+00E9
        // and load turns it back unchanged.
        for (const QByteArray *field : fieldsOf(entry))
            fields.append(QString::fromLatin1(*field));
        calls.append(
            QJsonObject{{QStringLiteral("log"), row.path}, {QStringLiteral("fields"), fields}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("format"), Format},
                                                       {QStringLiteral("calls"), calls}})
                                 .toJson(QJsonDocument::Indented);
    // The new content replaces the old file only at commit; returning earlier discards it.
    QSaveFile file(path);
    // Unbuffered, a write the disk cuts short shows, and the old file stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return failWith(error,
                        QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return true;
}

bool load(const QString &path, QList<CallerLogBacklog::Row> *rows, QString *error)
{
    // Cleared first, so each failure below leaves the caller an empty list.
    rows->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error,
                        QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject top = document.object();
    if (parse.error != QJsonParseError::NoError || top.value(QStringLiteral("format")) != Format)
        return failWith(error, QStringLiteral("%1 holds no kept calls of this console").arg(path));
    // Gathered aside, so a bad call halfway through does not leave the earlier ones in *rows.
    QList<CallerLogBacklog::Row> read;
    for (const QJsonValue &call : top.value(QStringLiteral("calls")).toArray()) {
        const QJsonObject object = call.toObject();
        const QString log = object.value(QStringLiteral("log")).toString();
        const QJsonArray fields = object.value(QStringLiteral("fields")).toArray();
        // The exact count also keeps the index below within the array.
        if (log.trimmed().isEmpty() || fields.size() != CallerLog::FieldCount)
            return failWith(error, QStringLiteral("%1 holds a call that is not whole").arg(path));
        CallerLogEntry entry;
        int i = 0;
        for (QByteArray *field : fieldsOf(entry)) {
            const QString text = fields.at(i++).toString();
            // A character above U+00FF has no single byte to go back to, so it fails the load
            // instead of being altered.
            for (const QChar c : text) {
                if (c.unicode() > 0xff)
                    return failWith(error,
                                    QStringLiteral("%1 holds a call that is not whole").arg(path));
            }
            *field = text.toLatin1();
        }
        read.append({log, entry});
    }
    *rows = read;
    return true;
}

} // namespace KeptCallsFile
