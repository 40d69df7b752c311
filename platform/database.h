#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/dbtypes.h"
#include "platform/errors.h"
#include "platform/recordset.h"

class Database {
public:
    // What a look at the file at `path` finds. Missing only when nothing is there (no such
    // file or folder); any other failed look (a folder that cannot be searched, an I/O error,
    // a stale handle of a network share) is Unreadable: the file may be there but cannot be
    // read now. `why` (when given) receives the system's reason for a failed look.
    enum class Look { There, Missing, Unreadable };
    static Look look(const QString &path, QString *why = nullptr);

    // Every failure of a file names no file: its description is the reason in plain words, for
    // a caller that names the file once ("it is read-only", "it holds text, not a database").
    // The reasons of the kinds a caller acts on:
    static inline const QString LockedReason = QStringLiteral("another program holds it locked");
    static inline const QString ReadOnlyReason = QStringLiteral("it is read-only");
    static inline const QString FullReason = QStringLiteral("its disk is full");
    static inline const QString MissingReason = QStringLiteral("it is missing");
    static inline const QString ReplacedReason =
        QStringLiteral("another file has been put in its place since it was opened");
    // What an operator can do about such a failure, as a sentence without its full stop:
    // "Close the program that holds it", "Put the file back in its place", ...
    static QString remedy(const PlatformError &failure);

    // Opens an existing database. A missing file throws
    // PlatformError(FileNotFound) (SQLite would create it silently); a file
    // that is not an SQLite database throws a Generic PlatformError saying so
    // and is left untouched. The file name's last component matches without
    // regard to case. `busyTimeoutMs` is how long a statement waits while
    // another program holds the file locked; a statement that still finds it
    // locked throws PlatformError(DatabaseLocked); one that finds no room on
    // the disk throws PlatformError(DiskFull). A file that is there but cannot
    // be read now (an I/O error, a file beside it that cannot be opened)
    // throws PlatformError(DeviceIO), and so does a file that cannot be looked
    // at (look() says Unreadable).
    // `journal` says whether the file is switched to write-ahead logging (Wal) or keeps the
    // journal mode it has (AsFound: a file other machines may share, where write-ahead
    // logging does not work). A file that a connection of this process holds is never
    // opened outside SQLite: its header is checked only before the first connection.
    enum class Journal { Wal, AsFound };
    static Database open(const QString &path, int busyTimeoutMs = 1000,
                         Journal journal = Journal::Wal);
    // Makes a new, empty database file; refuses (Generic) when it exists.
    static Database create(const QString &path);

    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    // Closes the connection and removes it. Queries and models made on
    // connection() must be gone by then.
    ~Database();
    // (close(), closeWhole() and the destructor: a connection whose file another file has
    // replaced at its path first writes what its write-ahead log holds into its own file,
    // wherever that is now, and the last one of the process removes that log and its index from
    // beside the path, so the file there never takes them for its own.)

    // What a write through a connection whose file is no longer at its path throws (see
    // requireFileAtPath()): nothing was written. Its description is ReplacedReason.
    class Replaced : public PlatformError {
    public:
        explicit Replaced(const QString &path);
    };

    QString path() const { return m_path; }
    // Whether the file at path() is the file this connection holds (the same device and inode).
    // False once another program has renamed or copied another file over it, or removed it:
    // SQLite names the files beside a database by its path, so a write through this connection
    // would then go into the log or journal beside the other file, and its next reader would
    // take the pages for its own. False also for a closed connection.
    bool holdsFileAtPath() const;
    // Throws Replaced when the connection does not hold the file at its path.
    void requireFileAtPath() const;
    // Switches the file to write-ahead logging, for a file opened as found that is known now to
    // be the program's own. A file that cannot switch now (held by another connection,
    // read-only) keeps working in its own mode.
    void useWriteAheadLog();
    QString connectionName() const { return m_connection; }
    QSqlDatabase connection() const;
    bool isOpen() const;
    void close();
    // Writes what the write-ahead log holds into the database file (as far as other programs'
    // readers allow, waiting for them no longer than the busy time-out) and closes: the file
    // alone then holds the data, and the last connection to close removes the log and its
    // index. The journal mode stays as it is.
    void closeWhole();
    // At the program's end, which runs no destructors: every connection of the process writes
    // what its write-ahead log holds into the database file (as far as other programs' readers
    // allow) and closes, so the file alone holds the data; the last connection to close
    // removes the log and its index.
    static void closeAllConnections();

    // Runs one statement with its values bound in order (bool goes in as -1
    // or 0). Throws PlatformError with the driver's text on failure: DatabaseLocked for a
    // lock another program holds, DiskFull for a disk without room, PathFileAccess for a
    // file that takes no change now (it or its disk is read-only), DeviceIO for one that
    // cannot be read or written now (an I/O error, a file beside it that cannot be opened),
    // Generic for anything else.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {}) const;
    // Throws the failure of a statement on the file at `path` by its kind, as exec() does.
    [[noreturn]] static void failStatement(const QSqlError &error, const QString &path);

    bool tableExists(const QString &name) const;
    // The table's name as stored, found without regard to case; empty when none.
    QString storedTableName(const QString &name) const;
    // User tables in the order they were created.
    QStringList tableNames() const;
    QList<Column> columns(const QString &table) const;
    QStringList fieldNames(const QString &table) const;

    void createTable(const QString &name, const QList<FieldDef> &fields);
    void dropTable(const QString &name);
    void addField(const QString &table, const FieldDef &field);
    void dropField(const QString &table, const QString &field);

    // "name" with embedded quotes doubled. Throws (Generic) for an empty name
    // or one holding a NUL character.
    static QString quoteIdentifier(const QString &name);
    // The stored form of a value: bool becomes -1 or 0, everything else as is.
    static QVariant storedValue(const QVariant &value);

    // Changes that belong together: commit() keeps them, leaving the scope
    // without commit() rolls them back.
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        QString m_connection;
        bool m_active = false;
    };

private:
    Database(QString path, QString connection, QString key);

    QString m_path;
    QString m_connection;
    // The file's device and inode while this connection holds it; empty when closed.
    QString m_key;
    // The device and inode of the write-ahead log beside it while this connection uses one;
    // empty when it uses none.
    QString m_logKey;
};
