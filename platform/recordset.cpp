/*
 * Walks and edits one table through a list of row ids read when it opens. m_rows holds the ids and
 * m_pos the place among them; field values are fetched when value() needs them and kept in
 * m_rowCache until a move. Changes start with edit() or addNew(), are collected in m_pending by
 * setValue() and are written by update() in one statement. The SQL goes through run(), and the
 * move methods end in moveTo(), which also drops unsaved changes.
 */
#include "platform/recordset.h"

#include "platform/database.h"
#include "platform/errors.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

[[noreturn]] void fail(const QString &description)
{
    throw PlatformError(ErrorCode::Generic, description);
}

[[noreturn]] void noCurrentRecord()
{
    throw PlatformError(ErrorCode::NoCurrentRecord);
}

// Binds the parameters by position, so their order must match the question marks in the statement.
// The false keeps QtSql from opening a closed connection by itself.
QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &params)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        fail(QStringLiteral("The database is closed."));
    QSqlQuery query(db);
    // Told by its kind, as every statement is: a lock, a full disk, a read-only file.
    if (!query.prepare(sql))
        Database::failStatement(query.lastError(), db.databaseName());
    for (const QVariant &param : params)
        query.addBindValue(Database::storedValue(param));
    if (!query.exec())
        Database::failStatement(query.lastError(), db.databaseName());
    return query;
}

} // namespace

Recordset::Recordset(Database &db, const QString &table) : m_connection(db.connectionName())
{
    m_table = db.storedTableName(table);
    if (m_table.isEmpty())
        fail(QStringLiteral("Table '%1' not found.").arg(table));
    m_columns = db.columns(m_table);

    // The row id keeps the stored order; a field that happens to carry one of
    // its names hides that name, so take one that is free.
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        // SQLite matches column names without regard to case, so a field called RowID rules out
        // "rowid" and the next name is tried.
        const bool taken = std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const Column &c) {
            return c.name.compare(QLatin1StringView(alias), Qt::CaseInsensitive) == 0;
        });
        if (!taken) {
            m_rowid = QString::fromLatin1(alias);
            break;
        }
    }
    if (m_rowid.isEmpty())
        fail(QStringLiteral("Table '%1' hides its row order.").arg(m_table));
    loadRows();
    m_pos = 0;
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const Column &column : m_columns)
        names << column.name;
    return names;
}

// Clears the edit state along with the rows but leaves m_pos alone; both callers set it to 0
// afterwards.
void Recordset::loadRows()
{
    QSqlQuery query = run(m_connection,
                          QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                              .arg(m_rowid, Database::quoteIdentifier(m_table)),
                          {});
    m_rows.clear();
    while (query.next())
        m_rows << query.value(0).toLongLong();
    m_rowCache.reset();
    m_onDeleted = false;
    m_mode = Mode::None;
    m_pending.clear();
}

bool Recordset::hasCurrent() const
{
    return !m_onDeleted && m_pos >= 0 && m_pos < m_rows.size();
}

void Recordset::requireCurrent() const
{
    if (!hasCurrent())
        noCurrentRecord();
}

bool Recordset::bof() const
{
    // An empty table is at both ends at once. On a just deleted row neither end is reported while
    // other rows remain.
    if (m_rows.isEmpty())
        return true;
    return !m_onDeleted && m_pos < 0;
}

bool Recordset::eof() const
{
    if (m_rows.isEmpty())
        return true;
    return !m_onDeleted && m_pos >= m_rows.size();
}

// Takes the position unchecked: callers pass -1 to m_rows.size(), where both extremes mean no
// current row.
void Recordset::moveTo(qsizetype pos)
{
    // Moving away drops an edit that was not stored, as the platform does.
    m_mode = Mode::None;
    m_pending.clear();
    m_onDeleted = false;
    m_rowCache.reset();
    m_pos = pos;
}

void Recordset::moveFirst()
{
    if (m_rows.isEmpty())
        noCurrentRecord();
    moveTo(0);
}

void Recordset::moveLast()
{
    if (m_rows.isEmpty())
        noCurrentRecord();
    moveTo(m_rows.size() - 1);
}

void Recordset::moveNext()
{
    // With ids 5, 7, 9 and 7 deleted at position 1, the list is 5, 9 and position 1 already holds
    // 9. Had 9 been deleted, position 2 would equal the size and read as eof.
    if (m_onDeleted) {
        // The rows after the deleted one have moved up into its place.
        moveTo(m_pos);
        return;
    }
    if (eof())
        noCurrentRecord();
    moveTo(m_pos + 1);
}

void Recordset::movePrevious()
{
    if (m_onDeleted) {
        moveTo(m_pos - 1);
        return;
    }
    if (bof())
        noCurrentRecord();
    moveTo(m_pos - 1);
}

Recordset::Bookmark Recordset::bookmark() const
{
    requireCurrent();
    return m_rows.at(m_pos);
}

void Recordset::setBookmark(Bookmark mark)
{
    // A mark that is not found throws before anything moves, so the position and an open edit
    // survive.
    const qsizetype pos = m_rows.indexOf(mark);
    if (pos < 0)
        fail(QStringLiteral("Not a valid bookmark."));
    moveTo(pos);
}

int Recordset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    fail(QStringLiteral("Field '%1' not found in table '%2'.").arg(field, m_table));
}

QVariantList Recordset::loadCurrentRow() const
{
    QStringList names;
    for (const Column &column : m_columns)
        names << Database::quoteIdentifier(column.name);
    QSqlQuery query = run(m_connection,
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(names.join(u", "), Database::quoteIdentifier(m_table), m_rowid),
                          {m_rows.at(m_pos)});
    if (!query.next())
        fail(QStringLiteral("The record has been deleted."));
    QVariantList row;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant value = query.value(i);
        row << (value.isNull() ? QVariant() : value);
    }
    return row;
}

QVariant Recordset::value(const QString &field) const
{
    const int index = fieldIndex(field);
    // Values set so far win, then the unset fields of a new row read as invalid, and otherwise the
    // stored row is read. So an AutoNumber cannot be read before update().
    if (m_mode != Mode::None && m_pending.contains(index))
        return m_pending.value(index);
    if (m_mode == Mode::AddNew)
        return {};
    requireCurrent();
    if (!m_rowCache)
        m_rowCache = loadCurrentRow();
    return m_rowCache->at(index);
}

void Recordset::edit()
{
    requireCurrent();
    m_mode = Mode::Edit;
    m_pending.clear();
}

void Recordset::addNew()
{
    // The position stays, so cancelUpdate() returns to the row that was current. No current row is
    // needed, which lets this work on an empty table.
    m_mode = Mode::AddNew;
    m_pending.clear();
}

void Recordset::setValue(const QString &field, const QVariant &value)
{
    if (m_mode == Mode::None)
        fail(QStringLiteral("Set a value only after edit or addNew."));
    const int index = fieldIndex(field);
    if (m_columns.at(index).autoNumber)
        fail(QStringLiteral("Field '%1' is numbered automatically and cannot be set.").arg(field));
    // Kept in stored form, so value() reads back and update() measures what will be written.
    m_pending.insert(index, value.isNull() ? QVariant() : Database::storedValue(value));
}

void Recordset::update()
{
    if (m_mode == Mode::None)
        fail(QStringLiteral("Update without edit or addNew."));
    if (m_mode == Mode::Edit)
        requireCurrent();

    // Both lists are filled in the same loop so that each name meets its value. A text that is too
    // long throws before any SQL runs, and the mode and pending values stay, so the caller can
    // shorten it and call update() again.
    QStringList names;
    QVariantList values;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const Column &column = m_columns.at(it.key());
        const int limit = column.maxChars;
        if (limit > 0 && it.value().typeId() == QMetaType::QString &&
            it.value().toString().size() > limit) {
            fail(QStringLiteral("The text for field '%1' is longer than its %2 characters.")
                     .arg(column.name)
                     .arg(limit));
        }
        names << Database::quoteIdentifier(column.name);
        values << it.value();
    }

    const QString table = Database::quoteIdentifier(m_table);
    if (m_mode == Mode::Edit) {
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString &name : names)
                sets << name + QStringLiteral(" = ?");
            // The row id comes last because the WHERE placeholder follows those of SET: two
            // changed fields need three values.
            values << m_rows.at(m_pos);
            run(m_connection,
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(table, sets.join(u", "), m_rowid),
                values);
        }
        m_lastModified = m_rows.at(m_pos);
        // Moving to the same position still matters: it ends the edit and drops the cached row,
        // which may hold the old values.
        moveTo(m_pos);
        return;
    }

    QSqlQuery query =
        names.isEmpty()
            ? run(m_connection, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table), {})
            : run(m_connection,
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(u", "),
                           QStringList(names.size(), QStringLiteral("?")).join(u", ")),
                  values);
    const qint64 rowid = query.lastInsertId().toLongLong();
    m_rows << rowid;
    m_lastModified = rowid;
    moveTo(m_rows.size() - 1);
}

void Recordset::cancelUpdate()
{
    m_mode = Mode::None;
    m_pending.clear();
}

void Recordset::deleteCurrent()
{
    requireCurrent();
    run(m_connection,
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(Database::quoteIdentifier(m_table), m_rowid),
        {m_rows.at(m_pos)});
    // Removed from the list only after the statement succeeded. m_pos keeps its value, and
    // m_onDeleted makes it mean the gap until a move or requery().
    m_rows.removeAt(m_pos);
    m_mode = Mode::None;
    m_pending.clear();
    m_rowCache.reset();
    m_onDeleted = true;
}

void Recordset::requery()
{
    loadRows();
    m_pos = 0;
}
