/*
 * Reads and edits a message list held in one SQLite table. Messages, Add and Remove each open the
 * file afresh, ask messagesPlace for the names to build their SQL with, and drop the Database at
 * the end of the call, so only the path carries over between calls. Names are spliced into the SQL
 * text, while limits, message text and row ids are bound as parameters.
 */
#include "console/data/hotlist.h"

#include "common/trimblanks.h"
#include "platform/database.h"
#include "platform/errors.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

const QString TableName = QStringLiteral("Messages");
const QString FieldName = QStringLiteral("Message");

// Where the messages are in an open file: the table and field as stored, and a name of the
// row id that no field hides (it keeps the order the rows were added in).
struct Place {
    // Table and field come already quoted for SQL; the row id name stays bare.
    QString table;
    QString field;
    QString rowid;
};

// The open file's table as stored; throws when the file holds no hot list.
Place messagesPlace(const Database &db)
{
    const QString table = db.storedTableName(TableName);
    if (table.isEmpty())
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("%1 is not a hot list: it has no table \"%2\".")
                                .arg(db.path(), TableName));
    const QStringList fields = db.fieldNames(table);
    // SQLite matches column names without regard to case, so the test does too.
    const auto named = [&](QStringView name) {
        return std::any_of(fields.cbegin(), fields.cend(), [&](const QString &field) {
            return field.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    if (!named(FieldName))
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 is not a hot list: its table \"%2\" has no field \"%3\".")
                .arg(db.path(), TableName, FieldName));
    // A declared column takes precedence over SQLite's row id of the same name. With a column
    // called "rowid", the loop passes over that name and settles on "_rowid_".
    for (const QString &rowid :
         {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        if (!named(rowid))
            return {Database::quoteIdentifier(table), Database::quoteIdentifier(FieldName), rowid};
    }
    throw PlatformError(
        ErrorCode::Generic,
        QStringLiteral("%1 is not a hot list: its table \"%2\" hides its row order.")
            .arg(db.path(), TableName));
}

// A query that walks its rows once, keeping none of them.
QSqlQuery walk(const Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(db.connection());
    // Must be set before the query runs to keep passed rows from being cached.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw PlatformError(ErrorCode::Generic, query.lastError().text());
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        throw PlatformError(ErrorCode::Generic, query.lastError().text());
    return query;
}

} // namespace

void HotList::Create(const QString &path)
{
    Database db = Database::create(path);
    db.createTable(TableName, {FieldDef{FieldName, FieldType::Text, MessageSize}});
}

void HotList::Check(const QString &path)
{
    const Database db = Database::open(path);
    // The result is dropped: the check is that messagesPlace does not throw.
    messagesPlace(db);
}

QStringList HotList::Messages(int limit, bool *more) const
{
    const Database db = Database::open(m_path);
    const Place at = messagesPlace(db);
    // One row past the limit tells whether there are more.
    QSqlQuery rows = walk(db,
                          QStringLiteral("SELECT substr(%1, 1, ?) FROM %2 ORDER BY %3 LIMIT ?")
                              .arg(at.field, at.table, at.rowid),
                          {ReadLength, qint64(limit) + 1});
    QStringList out;
    bool past = false;
    while (rows.next()) {
        // With a limit of 2 and three rows stored, the third is fetched, sets the flag and is not
        // returned.
        if (out.size() >= limit) {
            past = true;
            break;
        }
        out << rows.value(0).toString();
    }
    if (more)
        *more = past;
    return out;
}

QString HotList::Add(const QString &text) const
{
    // Cut before trimming, so a blank that the cut leaves at the end goes too: 253 letters, a
    // blank and more text are stored as 253 letters.
    const QString message = TrimBlanks(text.left(MessageSize));
    const Database db = Database::open(m_path);
    const Place at = messagesPlace(db);
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(at.table, at.field), {message});
    return message;
}

bool HotList::Remove(const QString &text) const
{
    const QString wanted = TrimBlanks(text);
    const Database db = Database::open(m_path);
    const Place at = messagesPlace(db);
    std::optional<qint64> found;
    {
        // The inner scope destroys this query before the DELETE, so no half-read SELECT is open by
        // then.
        QSqlQuery rows = walk(
            db,
            QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(at.rowid, at.field, at.table),
            {});
        while (rows.next()) {
            if (TrimBlanks(rows.value(1).toString()) == wanted) {
                found = rows.value(0).toLongLong();
                break;
            }
        }
    }
    if (!found)
        return false;
    // Deleting by row id spares duplicates: of equal messages in rows 3 and 7, only row 3 goes.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(at.table, at.rowid), {*found});
    return true;
}
