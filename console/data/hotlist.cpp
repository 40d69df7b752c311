#include "console/data/hotlist.h"

#include "common/trimblanks.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace {

const QString TableName = QStringLiteral("Messages");
const QString FieldName = QStringLiteral("Message");

// The open file's table as stored; throws when the file holds no hot list.
QString messagesTable(const Database &db)
{
    const QString table = db.storedTableName(TableName);
    if (table.isEmpty())
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("%1 is not a hot list: it has no table \"%2\".")
                                .arg(db.path(), TableName));
    for (const QString &field : db.fieldNames(table)) {
        if (field.compare(FieldName, Qt::CaseInsensitive) == 0)
            return table;
    }
    throw PlatformError(
        ErrorCode::Generic,
        QStringLiteral("%1 is not a hot list: its table \"%2\" has no field \"%3\".")
            .arg(db.path(), TableName, FieldName));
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
    messagesTable(db);
}

QStringList HotList::Messages() const
{
    Database db = Database::open(m_path);
    Recordset rows(db, messagesTable(db));
    QStringList out;
    while (!rows.eof()) {
        out << rows.value(FieldName).toString();
        rows.moveNext();
    }
    return out;
}

QString HotList::Add(const QString &text) const
{
    const QString message = TrimBlanks(text.left(MessageSize));
    Database db = Database::open(m_path);
    Recordset rows(db, messagesTable(db));
    rows.addNew();
    rows.setValue(FieldName, message);
    rows.update();
    return message;
}

bool HotList::Remove(const QString &text) const
{
    const QString wanted = TrimBlanks(text);
    Database db = Database::open(m_path);
    Recordset rows(db, messagesTable(db));
    while (!rows.eof()) {
        if (TrimBlanks(rows.value(FieldName).toString()) == wanted) {
            rows.deleteCurrent();
            return true;
        }
        rows.moveNext();
    }
    return false;
}
