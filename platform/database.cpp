#include "platform/database.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/pathcase.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

constexpr int MaxTextSize = 255;

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("platform-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

[[noreturn]] void fail(const QString &description)
{
    throw PlatformError(ErrorCode::Generic, description);
}

// Whether a statement failed because another program holds the file locked (SQLite's busy and
// locked results, extended codes included).
bool isLocked(const QSqlError &error)
{
    bool numeric = false;
    const int primary = error.nativeErrorCode().toInt(&numeric) & 0xff;
    return numeric && (primary == 5 || primary == 6);
}

// The result code of a failed statement (SQLite's extended code), -1 when it has none.
int resultCode(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? code : -1;
}

// Whether the disk holding `path` has no room left: no block, or no file it could make (a
// write-ahead log or its shared-memory file beside the database).
bool diskHasNoRoom(const QString &path)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) != 0)
        return false;
    // A file system that counts no files (f_files 0) has no limit on them.
    return (disk.f_blocks > 0 && disk.f_bavail == 0) || (disk.f_files > 0 && disk.f_favail == 0);
}

// Whether a statement on the file at `path` failed because its disk has no room left: SQLite's
// full result, the I/O error it gives when the shared-memory file beside a write-ahead log
// cannot be grown, or a file beside it that cannot be made or written on a disk that is full.
bool isFull(const QSqlError &error, const QString &path)
{
    const int code = resultCode(error);
    constexpr int Full = 13;
    constexpr int IoError = 10;
    constexpr int CantOpen = 14;
    constexpr int ShmSizeError = IoError | (19 << 8);
    if (code < 0)
        return false;
    if ((code & 0xff) == Full || code == ShmSizeError)
        return true;
    return ((code & 0xff) == IoError || (code & 0xff) == CantOpen) && diskHasNoRoom(path);
}

// Whether a file that is there cannot be read now, whatever it holds: an I/O error, a file
// beside it that cannot be opened or made, no memory, no permission.
bool isUnreadable(const QSqlError &error)
{
    const int code = resultCode(error);
    if (code < 0)
        return false;
    switch (code & 0xff) {
    case 3:  // permission denied
    case 7:  // out of memory
    case 8:  // read-only where the reader must write (a shared-memory file)
    case 10: // I/O error
    case 14: // cannot open
    case 15: // file locking protocol
        return true;
    default:
        return false;
    }
}

// Whether a statement failed because the file takes no change now: it, or the disk holding it,
// is read-only (SQLite's read-only result, extended codes included).
bool isReadOnly(const QSqlError &error)
{
    const int code = resultCode(error);
    return code >= 0 && (code & 0xff) == 8;
}

// SQLite's own words for a failure, without the driver's words for the step that failed.
QString sqliteText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// A statement on the file at `path` that failed: a lock, a full disk, a file that takes no
// change now and one that cannot be read or written now are told apart, so a caller can try
// again later.
[[noreturn]] void failQuery(const QSqlError &error, const QString &path)
{
    if (isLocked(error))
        throw PlatformError(ErrorCode::DatabaseLocked, Database::LockedReason, path);
    if (isFull(error, path))
        throw PlatformError(ErrorCode::DiskFull, Database::FullReason, path);
    if (isReadOnly(error))
        throw PlatformError(ErrorCode::PathFileAccess, Database::ReadOnlyReason, path);
    if (isUnreadable(error))
        throw PlatformError(
            ErrorCode::DeviceIO,
            QStringLiteral("it cannot be read or written (%1)").arg(sqliteText(error)), path);
    throw PlatformError(ErrorCode::Generic, sqliteText(error), path);
}

// The files this process holds through SQLite, by device and inode, with their count of open
// connections. A file's locks belong to the process: closing any descriptor of it drops every
// lock SQLite holds on it, and another program then takes itself for the file's only user
// (it checkpoints and removes the write-ahead log under our connections). So the file is
// opened outside SQLite only while no connection of ours holds it. Connections live on the
// program's one thread.
QString fileKey(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
}

QHash<QString, int> &heldFiles()
{
    // Never destroyed: a connection closed during the program's end still finds it.
    static auto *held = new QHash<QString, int>;
    return *held;
}

void holdFile(const QString &key)
{
    if (!key.isEmpty())
        ++heldFiles()[key];
}

// False while another connection of this process still holds the file.
bool releaseFile(const QString &key)
{
    if (key.isEmpty())
        return true;
    auto it = heldFiles().find(key);
    if (it != heldFiles().end() && --it.value() <= 0)
        heldFiles().erase(it);
    return !heldFiles().contains(key);
}

void checkpointAll(const QSqlDatabase &db);

// The first 100 bytes of a database file (its header) and its size, read once; why the file
// could not be read, when it could not.
struct FileHead {
    QByteArray header;
    qint64 size = 0;
    QString unreadable;
};

FileHead readHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, 0, file.errorString()};
    FileHead head{file.read(100), file.size(), {}};
    if (head.header.size() < qMin<qint64>(100, head.size))
        head.unreadable = file.errorString();
    return head;
}

bool looksLikeSqlite(const FileHead &head)
{
    return head.header.startsWith(QByteArray("SQLite format 3\0", 16));
}

// What a file that is no database is, as far as its first bytes tell.
QString whatItIs(const QFileInfo &info, const FileHead &head)
{
    if (info.isDir())
        return QStringLiteral("it is a folder, not a database");
    if (!info.isFile())
        return QStringLiteral("it is not a plain file, so not a database");
    if (head.size == 0)
        return QStringLiteral("it is empty (0 bytes), not a database");
    const bool text = std::all_of(head.header.cbegin(), head.header.cend(), [](char c) {
        const auto byte = quint8(c);
        return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
    });
    return text ? QStringLiteral("it holds text, not a database")
                : QStringLiteral("it is not a database");
}

// What is wrong with a database file whose header promises more than the file holds (cut
// short, or cut inside a page), empty when nothing is. SQLite would read the missing pages as
// empty and write over them, so such a file is never handed to it.
QString cutShort(const QString &path, const FileHead &head)
{
    // A write-ahead log or a rollback journal beside it holds pages the file may lack until
    // SQLite has replayed or rolled them back (after a crash, say): SQLite knows better then.
    for (const char *beside : {"-wal", "-journal"}) {
        if (QFileInfo(path + QLatin1String(beside)).size() > 0)
            return {};
    }
    const QByteArray &header = head.header;
    const qint64 size = head.size;
    if (header.size() < 100)
        return QStringLiteral("it is %1 bytes, shorter than a database's header").arg(size);
    const auto number = [&header](int at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(header.at(at + i));
        return value;
    };
    const quint32 pageField = number(16, 2);
    const qint64 pageSize = pageField == 1 ? 65536 : pageField;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("its header names a page size of %1").arg(pageField);
    if (size % pageSize != 0)
        return QStringLiteral("it is %1 bytes, not a whole number of %2-byte pages")
            .arg(size)
            .arg(pageSize);
    // The page count is the header's own only while its change counter matches.
    const quint32 pages = number(28, 4);
    if (pages > 0 && number(24, 4) == number(92, 4) && size < qint64(pages) * pageSize)
        return QStringLiteral("it is %1 bytes, but its header counts %2 pages of %3 bytes")
            .arg(size)
            .arg(pages)
            .arg(pageSize);
    return {};
}

// Opens the connection; a connection that failed is removed again and throws `failure`.
void openConnection(const QString &path, const QString &name, int busyTimeoutMs = 1000,
                    ErrorCode failure = ErrorCode::Generic)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // One thread per program: waiting on our own lock never helps, so the
    // wait is short and only serves another process reading the file.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        const QString why = sqliteText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw PlatformError(failure, QStringLiteral("it cannot be opened (%1)").arg(why), path);
    }
}

QString columnDefinition(const FieldDef &field)
{
    const QString name = Database::quoteIdentifier(field.name);
    switch (field.type) {
    case FieldType::AutoNumber:
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Text: {
        const int size = field.size == 0 ? MaxTextSize : field.size;
        if (size < 1 || size > MaxTextSize)
            fail(QStringLiteral("The size of text field %1 must be 1 to 255.").arg(field.name));
        return name + QStringLiteral(" TEXT(%1)").arg(size);
    }
    case FieldType::Memo:
        return name + QStringLiteral(" TEXT");
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::YesNo:
        return name + QStringLiteral(" INTEGER");
    }
    fail(QStringLiteral("Unknown type of field %1.").arg(field.name));
}

int textSize(const QString &declaredType)
{
    static const QRegularExpression sized(QStringLiteral("^\\s*TEXT\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sized.match(declaredType);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

Database::Database(QString path, QString connection, QString key)
    : m_path(std::move(path)), m_connection(std::move(connection)), m_key(std::move(key))
{
    holdFile(m_key);
}

Database::Look Database::look(const QString &path, QString *why)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return Look::There;
    const int error = errno;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return error == ENOENT || error == ENOTDIR ? Look::Missing : Look::Unreadable;
}

QString Database::remedy(const PlatformError &failure)
{
    switch (failure.code()) {
    case ErrorCode::DatabaseLocked:
        return QStringLiteral("Close the program that holds it");
    case ErrorCode::PathFileAccess:
        return QStringLiteral("Make it, or its disk, writable");
    case ErrorCode::DiskFull:
        return QStringLiteral("Make room on its disk");
    case ErrorCode::FileNotFound:
    case ErrorCode::FileNotFoundOnDisk:
    case ErrorCode::PathNotFound:
        return QStringLiteral("Put the file back in its place");
    case ErrorCode::DeviceIO:
        return QStringLiteral("Make it readable, or put a good copy in its place");
    default:
        return QStringLiteral("Put the right file back in its place");
    }
}

Database Database::open(const QString &path, int busyTimeoutMs, Journal journal)
{
    const QString found = findFileIgnoringCase(path);
    QString why;
    switch (look(found, &why)) {
    case Look::Missing:
        throw PlatformError(ErrorCode::FileNotFound, MissingReason, found);
    case Look::Unreadable:
        throw PlatformError(ErrorCode::DeviceIO, QStringLiteral("it cannot be read (%1)").arg(why),
                            found);
    case Look::There:
        break;
    }
    const QFileInfo info(found);
    const QString key = fileKey(found);
    // A file a connection of ours holds is an SQLite database already, and reading it outside
    // SQLite would drop that connection's locks: only SQLite looks at it then.
    const bool held = !key.isEmpty() && heldFiles().contains(key);
    // Only a file that already says it is an SQLite database is handed to
    // SQLite, so a foreign file is never changed.
    const FileHead head = info.isFile() && !held ? readHead(found) : FileHead{};
    // A file that is there but cannot be read now says nothing of what it holds.
    if (!head.unreadable.isEmpty())
        throw PlatformError(ErrorCode::DeviceIO,
                            QStringLiteral("it cannot be read (%1)").arg(head.unreadable), found);
    if (!info.isFile() || (!held && !looksLikeSqlite(head)))
        throw PlatformError(ErrorCode::Generic, whatItIs(info, head), found);
    if (const QString cut = held ? QString() : cutShort(found, head); !cut.isEmpty())
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("it is not a whole database (%1)").arg(cut), found);

    const QString name = newConnectionName();
    openConnection(found, name, busyTimeoutMs, ErrorCode::DeviceIO);
    Database db(found, name, key);
    QSqlQuery check(db.connection());
    if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError error = check.lastError();
        if (isLocked(error))
            throw PlatformError(ErrorCode::DatabaseLocked, LockedReason, found);
        if (isFull(error, found))
            throw PlatformError(ErrorCode::DiskFull, FullReason, found);
        if (isUnreadable(error))
            throw PlatformError(ErrorCode::DeviceIO,
                                QStringLiteral("it cannot be read (%1)").arg(sqliteText(error)),
                                found);
        const QString text = sqliteText(error);
        throw PlatformError(ErrorCode::Generic,
                            text == QLatin1String("file is not a database")
                                ? QStringLiteral("it is not a database")
                                : QStringLiteral("it is not a database (%1)").arg(text),
                            found);
    }
    check.finish();
    // A file in write-ahead-log mode has its log now.
    db.m_logKey = fileKey(found + QStringLiteral("-wal"));
    if (journal == Journal::Wal)
        db.useWriteAheadLog();
    return db;
}

void Database::useWriteAheadLog()
{
    // Write-ahead logging lets a bound view keep reading while another connection to the same
    // file writes.
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (const PlatformError &) {
    }
    if (m_logKey.isEmpty())
        m_logKey = fileKey(m_path + QStringLiteral("-wal"));
}

Database::Replaced::Replaced(const QString &path)
    : PlatformError(ErrorCode::Generic, ReplacedReason, path)
{
}

bool Database::holdsFileAtPath() const
{
    return !m_key.isEmpty() && fileKey(m_path) == m_key;
}

void Database::requireFileAtPath() const
{
    if (!holdsFileAtPath())
        throw Replaced(m_path);
}

Database Database::create(const QString &path)
{
    const QString found = findFileIgnoringCase(path);
    if (QFileInfo::exists(found))
        fail(QStringLiteral("The database '%1' already exists.").arg(found));

    const QString name = newConnectionName();
    openConnection(path, name);
    Database db(path, name, {});
    // Switching the journal mode writes the file header, so the new file is a
    // database at once and not an empty file.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.m_key = fileKey(path);
    db.m_logKey = fileKey(path + QStringLiteral("-wal"));
    holdFile(db.m_key);
    return db;
}

Database::Database(Database &&other) noexcept
    : m_path(std::move(other.m_path)), m_connection(std::exchange(other.m_connection, {})),
      m_key(std::exchange(other.m_key, {})), m_logKey(std::exchange(other.m_logKey, {}))
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_connection = std::exchange(other.m_connection, {});
        m_key = std::exchange(other.m_key, {});
        m_logKey = std::exchange(other.m_logKey, {});
    }
    return *this;
}

Database::~Database()
{
    close();
}

QSqlDatabase Database::connection() const
{
    if (m_connection.isEmpty())
        return {};
    return QSqlDatabase::database(m_connection, false);
}

bool Database::isOpen() const
{
    return connection().isOpen();
}

void Database::close()
{
    if (m_connection.isEmpty())
        return;
    // SQLite names the log beside a file by its path, and on closing leaves it as it is when its
    // file has been moved: the file now at the path would read this file's newest pages from
    // it as its own.
    const bool replaced = !m_key.isEmpty() && fileKey(m_path) != m_key;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (replaced)
            checkpointAll(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    const bool last = releaseFile(std::exchange(m_key, {}));
    const QString log = m_path + QStringLiteral("-wal");
    if (replaced && last && !m_logKey.isEmpty() && fileKey(log) == m_logKey) {
        QFile::remove(log);
        QFile::remove(m_path + QStringLiteral("-shm"));
    }
    m_logKey.clear();
}

namespace {

// A checkpoint waits at most the busy time-out for another program's readers and changes
// nothing that program relies on (the journal mode stays as it is). One another program's
// reader or writer blocks leaves the newest changes in the write-ahead log beside the file
// (SQLite reads them from there, but a copy of the file alone lacks them): traced, so that
// whoever finds the -wal file kept knows why.
void checkpointAll(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QSQLITE"))
        return;
    QSqlQuery checkpoint(db);
    if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
        WriteTrace(QStringLiteral("Database_Close Error - %1 could not be checkpointed: %2")
                       .arg(db.databaseName(), checkpoint.lastError().text()));
        return;
    }
    // One row: whether it was blocked, the pages in the log, the pages written into the file
    // (-1 and -1 for a file that keeps no write-ahead log).
    if (!checkpoint.next() || checkpoint.value(0).toInt() == 0)
        return;
    WriteTrace(QStringLiteral("Database_Close Error - Another program holds %1 open, so its "
                              "write-ahead log could not be emptied into it (%2 of %3 pages "
                              "written): the newest changes stay in %1-wal until a later close "
                              "or checkpoint")
                   .arg(db.databaseName())
                   .arg(checkpoint.value(2).toInt())
                   .arg(checkpoint.value(1).toInt()));
}

} // namespace

void Database::closeWhole()
{
    if (m_connection.isEmpty())
        return;
    checkpointAll(connection());
    close();
}

void Database::closeAllConnections()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen())
            continue;
        checkpointAll(db);
        db.close();
    }
}

QVariant Database::storedValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool() ? -1 : 0);
    return value;
}

void Database::failStatement(const QSqlError &error, const QString &path)
{
    failQuery(error, path);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params) const
{
    if (m_connection.isEmpty())
        fail(QStringLiteral("The database is closed."));
    QSqlQuery query(connection());
    if (!query.prepare(sql))
        failQuery(query.lastError(), m_path);
    for (const QVariant &param : params)
        query.addBindValue(storedValue(param));
    if (!query.exec())
        failQuery(query.lastError(), m_path);
    return query;
}

QString Database::storedTableName(const QString &name) const
{
    QSqlQuery query =
        exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? "
                            "COLLATE NOCASE ORDER BY rowid"),
             {name});
    return query.next() ? query.value(0).toString() : QString();
}

bool Database::tableExists(const QString &name) const
{
    return !storedTableName(name).isEmpty();
}

QStringList Database::tableNames() const
{
    QSqlQuery query =
        exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QList<Column> Database::columns(const QString &table) const
{
    QSqlQuery query = exec(
        QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    QList<Column> result;
    while (query.next()) {
        Column column;
        column.name = query.value(0).toString();
        column.declaredType = query.value(1).toString();
        column.autoNumber = query.value(2).toInt() > 0 &&
                            column.declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        column.maxChars = textSize(column.declaredType);
        result << column;
    }
    return result;
}

QStringList Database::fieldNames(const QString &table) const
{
    QStringList names;
    for (const Column &column : columns(table))
        names << column.name;
    return names;
}

void Database::createTable(const QString &name, const QList<FieldDef> &fields)
{
    if (fields.isEmpty())
        fail(QStringLiteral("Table %1 needs at least one field.").arg(name));
    QStringList definitions;
    int autoNumbers = 0;
    for (const FieldDef &field : fields) {
        if (field.type == FieldType::AutoNumber && ++autoNumbers > 1)
            fail(QStringLiteral("Table %1 can have only one AutoNumber field.").arg(name));
        definitions << columnDefinition(field);
    }
    exec(QStringLiteral("CREATE TABLE %1 (%2)")
             .arg(quoteIdentifier(name), definitions.join(QStringLiteral(", "))));
}

void Database::dropTable(const QString &name)
{
    exec(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(name)));
}

void Database::addField(const QString &table, const FieldDef &field)
{
    if (field.type == FieldType::AutoNumber)
        fail(QStringLiteral("An AutoNumber field cannot be added to table %1.").arg(table));
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
             .arg(quoteIdentifier(table), columnDefinition(field)));
}

void Database::dropField(const QString &table, const QString &field)
{
    exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
             .arg(quoteIdentifier(table), quoteIdentifier(field)));
}

QString Database::quoteIdentifier(const QString &name)
{
    if (name.isEmpty())
        fail(QStringLiteral("A name cannot be empty."));
    if (name.contains(QChar(0)))
        fail(QStringLiteral("A name cannot contain a NUL character."));
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

Database::Transaction::Transaction(Database &db) : m_connection(db.connectionName())
{
    QSqlDatabase connection = db.connection();
    if (!connection.transaction())
        fail(QStringLiteral("Cannot begin a transaction: %1").arg(connection.lastError().text()));
    m_active = true;
}

Database::Transaction::~Transaction()
{
    if (m_active)
        QSqlDatabase::database(m_connection, false).rollback();
}

void Database::Transaction::commit()
{
    if (!m_active)
        fail(QStringLiteral("The transaction has already ended."));
    QSqlDatabase connection = QSqlDatabase::database(m_connection, false);
    if (!connection.commit())
        fail(QStringLiteral("Cannot commit: %1").arg(connection.lastError().text()));
    m_active = false;
}
