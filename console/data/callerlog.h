#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/database.h"

#include <array>
#include <memory>

// One row of the caller log: the caller data typed on this console for a call that ended and
// the three times the line display kept. Texts are single-byte (Windows-1252) as the caller
// record holds them.
struct CallerLogEntry {
    QByteArray CallerName; // as the row's name label shows it
    QByteArray StreetAddress;
    QByteArray City; // as the row's city label shows it
    QByteArray State;
    QByteArray ZipCode;
    QByteArray PhoneNumber;
    QByteArray Comments; // as the row's comments label shows it
    QByteArray Station;
    QByteArray Gender;
    QByteArray Date;
    QByteArray Time_On_Hold;
    QByteArray Time_Placed_On_Air;
    QByteArray Time_On_Air;
    QByteArray User; // the user-defined field
};

// The caller log database chosen with "&Database Path" (the main window's `Data1`): an SQLite
// file with the one table "Caller Records" of fourteen text fields. The log is held by its
// path: each entry opens the file, adds its row and closes it again, so a file that went away
// is reported instead of being made anew. Rows kept for a log are written through one
// connection for the whole pass (`Connection`).
class CallerLog {
public:
    static constexpr int FieldCount = 14;
    // Position 13 is the user-defined field, named after the user column's title; the
    // others keep these names.
    struct Field {
        const char *name;
        int size;
    };
    static const std::array<Field, FieldCount> Fields;
    static constexpr int UserFieldPosition = 13;

    // `DatabaseName` of `Data1`: the chosen file, empty for none.
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &path) { m_databaseName = path; }
    // False while no caller log is chosen (the name is blank): nothing is written then.
    bool isChosen() const;

    // Why a row did not go into the log.
    enum class Failure {
        None,
        Locked,     // another program holds the file locked
        DiskFull,   // the disk holding the file has no room left
        Missing,    // the file is not there
        Unreadable, // the file is there but cannot be read now (an I/O error)
        ReadOnly,   // the file takes no change now: it or its disk is read-only
        Refused,    // anything else: no log chosen, no caller log, damaged
    };

    // Adds one row to "Caller Records" of the chosen file. The user field goes to the field at
    // position 13 whatever its name; every value is cut to its field's size and Station, Gender
    // and User are padded with spaces to 10, 6 and 100 characters. False with the reason in
    // *error when no log is chosen, the file is missing (it is not created) or is no caller
    // log, or the row cannot be stored; *failure (when given) tells which. A lock is waited
    // for `lockWaitMs` at most, so the console's window never freezes on it.
    bool AddEntry(const CallerLogEntry &entry, QString *error = nullptr, Failure *failure = nullptr,
                  int lockWaitMs = LockWaitMs) const;

    // One connection to the chosen log that adds rows as AddEntry does: the table's fields are
    // read once when it opens. Closed when it goes.
    class Connection {
    public:
        ~Connection();
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;
        bool add(const CallerLogEntry &entry, QString *error = nullptr,
                 Failure *failure = nullptr);

    private:
        friend class CallerLog;
        explicit Connection(Database db) : m_db(std::move(db)) {}
        Database m_db;
        QString m_insert;
        QList<int> m_sizes;
    };
    // Opens the chosen log for rows; null with the reason in *error and *failure when it
    // cannot be opened or holds no caller log.
    std::unique_ptr<Connection> connect(QString *error = nullptr, Failure *failure = nullptr,
                                        int lockWaitMs = LockWaitMs) const;
    static constexpr int LockWaitMs = 250;
    // Rows kept for a log are tried again without any wait: a lock answers at once.
    static constexpr int RetryLockWaitMs = 0;

    // The name of the field at position 13 of the chosen file's table; empty with the reason in
    // *error when it cannot be read, and in *failure (when given) why: the file is missing, it
    // cannot be read now (locked, its disk full, an I/O error), or it holds no caller log
    // (Refused).
    QString userFieldName(QString *error = nullptr, Failure *failure = nullptr) const;

    // Whether `title` (blanks trimmed) may name the user field: 1 to 30 characters, no control
    // codes, and not the name of one of the other thirteen fields in any letter case. False
    // with the reason in *error otherwise.
    static bool IsFieldTitle(const QString &title, QString *error = nullptr);

    // Creates a new caller log at `path`: "Caller Records" with the thirteen named fields and
    // a text field of size 100 named `userFieldTitle` (blanks trimmed). Refuses an existing
    // file and a title that `IsFieldTitle` refuses, creating nothing then. False with the reason
    // in *error on failure.
    static bool CreateDatabase(const QString &path, const QString &userFieldTitle,
                               QString *error = nullptr);

    // The user-field title as a field name: at most this many characters (the settings
    // record's field for the title).
    static constexpr int MaxUserFieldTitle = 30;
    // Why `title` (blanks already trimmed) cannot name the user field, or empty when it can:
    // empty, longer than MaxUserFieldTitle, a character outside Windows-1252 or a control
    // character, or the name of another field of "Caller Records" in any letter case.
    static QString UserFieldTitleProblem(const QString &title);

    // Renames the user field (position 13) of the chosen file's table to `title`, in one
    // transaction: its values, size and position stay. A change of letter case alone renames
    // it too. The file must exist (it is never made). False with the reason in *error when no
    // log is chosen, the file is missing or no caller log, the title cannot name the field
    // (UserFieldTitleProblem, or another field of the file's table already has the name), or
    // the file refuses the change (read-only); the table is then as it was.
    bool RenameUserField(const QString &title, QString *error = nullptr) const;

private:
    QString m_databaseName;
};
