#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <optional>

#include "platform/dbtypes.h"

class Database;

// A walk over one table in stored order (the order rows were added), as the
// system's code walks its tables: first, next, previous, last, bookmarks, and
// edit, add and delete of the current row. Rows added elsewhere after opening
// show after requery(). Reading a field with no current row throws
// PlatformError(NoCurrentRecord); so do moves past either end and moveFirst or
// moveLast on an empty table.
class Recordset {
public:
    using Bookmark = qint64;

    // Opens on `table` (any letter case) at its first row. Throws when there
    // is no such table. The recordset reaches the database by its connection
    // name, so it may outlive a move of the Database object; once the
    // Database is gone every call throws.
    Recordset(Database &db, const QString &table);

    QString tableName() const { return m_table; }
    QStringList fieldNames() const;

    bool bof() const;
    bool eof() const;
    int recordCount() const { return int(m_rows.size()); }

    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    Bookmark bookmark() const;
    void setBookmark(Bookmark mark);
    // The row most recently added or changed through this recordset.
    std::optional<Bookmark> lastModified() const { return m_lastModified; }

    // The field's value (field name in any case); NULL reads as an invalid
    // QVariant. While editing or adding, the values set so far are read.
    QVariant value(const QString &field) const;

    void edit();
    void addNew();
    void setValue(const QString &field, const QVariant &value);
    // Stores the edited or added row. After addNew the new row becomes the
    // current row, so its AutoNumber can be read at once. A text longer than
    // its field's size throws and stores nothing.
    void update();
    void cancelUpdate();

    // Deletes the current row; there is then no current row until a move
    // (moveNext goes to the row that followed it).
    void deleteCurrent();
    // Reads the table's rows afresh and goes to the first one.
    void requery();

private:
    enum class Mode { None, Edit, AddNew };

    bool hasCurrent() const;
    void requireCurrent() const;
    int fieldIndex(const QString &field) const;
    void loadRows();
    void moveTo(qsizetype pos);
    QVariantList loadCurrentRow() const;

    QString m_connection;
    QString m_table;
    QString m_rowid;
    QList<Column> m_columns;
    QList<qint64> m_rows;
    qsizetype m_pos = 0; // -1 before the first row, size() after the last
    bool m_onDeleted = false;
    Mode m_mode = Mode::None;
    QMap<int, QVariant> m_pending;
    std::optional<Bookmark> m_lastModified;
    mutable std::optional<QVariantList> m_rowCache;
};
