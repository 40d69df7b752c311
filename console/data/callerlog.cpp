/*
 * Writes ended calls as rows into the caller log's database table, makes new logs, and reads or
 * renames the title of the user field. CallerLog::connect opens the file, checks its table and
 * prepares one INSERT with the field lengths, which Connection::add then uses for every row it is
 * given. The user field is found by its position because its title is free, the other thirteen by
 * their names. Exceptions from the database are caught in the public methods and come back as
 * false, null or an empty text, with the reason in the optional error argument.
 */
#include "console/data/callerlog.h"

#include "common/cp1252.h"
#include "common/trimblanks.h"
#include "platform/database.h"
#include "platform/errors.h"

#include <QFile>
#include <QList>
#include <QStringList>

namespace {

const QString TableName = QStringLiteral("Caller Records");

// A log keeps the journal mode it has: one the console made is a write-ahead log, one made
// elsewhere may live in a folder that consoles of other machines share, where a write-ahead
// log does not work.
constexpr Database::Journal LogJournal = Database::Journal::AsFound;

// The values in field order, as the entry's members line up with the table.
std::array<QByteArray, CallerLog::FieldCount> inFieldOrder(const CallerLogEntry &entry)
{
    // The order must match CallerLog::Fields, because add pairs value and column by index alone.
    // Comments stands before Station here, unlike in the caller-data packet, where it follows
    // Gender.
    return {entry.CallerName,  entry.StreetAddress, entry.City,         entry.State,
            entry.ZipCode,     entry.PhoneNumber,   entry.Comments,     entry.Station,
            entry.Gender,      entry.Date,          entry.Time_On_Hold, entry.Time_Placed_On_Air,
            entry.Time_On_Air, entry.User};
}

// The fixed-width fields of the caller record: stored with their padding.
bool isPadded(int position)
{
    // Positions count from 0, so 7 is Station and 8 is Gender. If the order of the fields changes,
    // these numbers must change with it, or other columns get the padding.
    return position == 7 || position == 8 || position == CallerLog::UserFieldPosition;
}

// Returns false in every case, so a caller can store the reason and leave in one statement. A null
// `error` means that nobody wants the reason.
bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The failure with the file it is about in front, as the callers report it.
QString describe(const std::exception &failure)
{
    // Only a PlatformError carries a file. When it names none, its bare description is used; any
    // other exception gives just its own text.
    if (const auto *platform = dynamic_cast<const PlatformError *>(&failure))
        return platform->file().isEmpty() ? platform->description()
                                          : QString::fromUtf8(platform->what());
    return QString::fromLocal8Bit(failure.what());
}

// Why the log could not be opened or written, as the platform's error tells it.
CallerLog::Failure failureOf(const std::exception &thrown)
{
    const auto *platform = dynamic_cast<const PlatformError *>(&thrown);
    // An exception from elsewhere has no code to judge by, so it counts as a plain refusal.
    if (!platform)
        return CallerLog::Failure::Refused;
    switch (platform->code()) {
    case ErrorCode::DatabaseLocked:
        return CallerLog::Failure::Locked;
    case ErrorCode::DiskFull:
        return CallerLog::Failure::DiskFull;
    case ErrorCode::FileNotFound:
        return CallerLog::Failure::Missing;
    case ErrorCode::DeviceIO:
        return CallerLog::Failure::Unreadable;
    case ErrorCode::PathFileAccess:
        return CallerLog::Failure::ReadOnly;
    // The Generic errors thrown by callerColumns end up here, so a database without the table, or
    // with too few fields, is reported as Refused.
    default:
        return CallerLog::Failure::Refused;
    }
}

// The table's columns; throws when the file holds no caller log.
QList<Column> callerColumns(const Database &db)
{
    // Gives the table's name as the file stores it, or an empty text when the file has no such
    // table.
    const QString table = db.storedTableName(TableName);
    if (table.isEmpty())
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("%1 has no table \"%2\".").arg(db.path(), TableName));
    const QList<Column> columns = db.columns(table);
    // More columns than needed are accepted. The check guarantees at least 14 columns, so callers
    // may index the list up to UserFieldPosition without looking at its size again.
    if (columns.size() < CallerLog::FieldCount)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("The table \"%1\" of %2 has fewer than %3 fields.")
                                .arg(TableName, db.path())
                                .arg(CallerLog::FieldCount));
    return columns;
}

} // namespace

// The table's columns in order, each with its greatest length in characters. The last one's title
// comes from the file or from the user, which is why the loops that compare titles stop before
// UserFieldPosition.
const std::array<CallerLog::Field, CallerLog::FieldCount> CallerLog::Fields = {{
    {"Caller Name", 30},
    {"Street Address", 40},
    {"City", 25},
    {"State", 15},
    {"ZipCode", 12},
    {"PhoneNumber", 15},
    {"Comments", 100},
    {"Station", 10},
    {"Gender", 6},
    {"Date", 10},
    {"Time_On_Hold", 10},
    {"Time_Placed_On_Air", 12},
    {"Time_On_Air", 10},
    {"User", 100},
}};

bool CallerLog::isChosen() const
{
    // A name of blanks alone counts as no log chosen.
    return !m_databaseName.trimmed().isEmpty();
}

// Returns a connection ready for add, or null with the reason told. The connection keeps the
// database open, so a run of calls can be written without reading the table's columns again for
// each one.
std::unique_ptr<CallerLog::Connection> CallerLog::connect(QString *error, Failure *failure,
                                                        int lockWaitMs) const
{
    // Set first, so that leaving early still gives the caller a definite answer. Only the
    // successful end changes it to None; the catch block replaces it with a more exact cause.
    if (failure)
        *failure = Failure::Refused;
    if (!isChosen()) {
        failWith(error, QStringLiteral("No caller log is chosen."));
        return nullptr;
    }
    try {
        // Database::open refuses a missing file instead of letting SQLite make an empty one.
        std::unique_ptr<Connection> log(
            new Connection(Database::open(m_databaseName, lockWaitMs, LogJournal)));
        const QList<Column> columns = callerColumns(log->m_db);
        QStringList names;
        QStringList marks;
        // Names, marks and sizes grow together in this loop, so the same index means the same
        // field in all three. add relies on this when it binds its values.
        for (int i = 0; i < FieldCount; ++i) {
            // The first thirteen by name; the user field by its position, whatever its title.
            const QString name =
                i == UserFieldPosition ? columns[i].name : QString::fromLatin1(Fields[i].name);
            // A file of our own declares the same sizes; a smaller one declared elsewhere
            // holds, since its field takes no more.
            log->m_sizes << (columns[i].maxChars > 0 ? qMin(columns[i].maxChars, Fields[i].size)
                                                      : Fields[i].size);
            names << Database::quoteIdentifier(name);
            marks << QStringLiteral("?");
        }
        // Table and column names are quoted into the statement, while the call's texts are bound
        // to the question marks and never become part of the SQL.
        log->m_insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Database::quoteIdentifier(log->m_db.storedTableName(TableName)),
                                 names.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
        if (failure)
            *failure = Failure::None;
        return log;
    } catch (const std::exception &thrown) {
        if (failure)
            *failure = failureOf(thrown);
        failWith(error, describe(thrown));
        return nullptr;
    }
}

CallerLog::Connection::~Connection() = default;

bool CallerLog::Connection::add(const CallerLogEntry &entry, QString *error, Failure *failure)
{
    if (failure)
        *failure = Failure::Refused;
    try {
        const std::array<QByteArray, FieldCount> values = inFieldOrder(entry);
        QVariantList bound;
        for (int i = 0; i < FieldCount; ++i) {
            // Converted to characters before it is cut, since the sizes count characters. A caller
            // name of 35 characters with size 30 keeps its first 30.
            QString value = FromAnsi(values[i]).left(m_sizes[i]);
            // Padding comes after the cut and uses the same size, so the stored text has exactly
            // that length: a gender "F" with size 6 is stored as "F" and five blanks.
            if (isPadded(i))
                value = value.leftJustified(m_sizes[i], u' ');
            bound << value;
        }
        m_db.exec(m_insert, bound);
        if (failure)
            *failure = Failure::None;
        return true;
    } catch (const std::exception &thrown) {
        if (failure)
            *failure = failureOf(thrown);
        return failWith(error, describe(thrown));
    }
}

bool CallerLog::AddEntry(const CallerLogEntry &entry, QString *error, Failure *failure,
                         int lockWaitMs) const
{
    // When connect returns null it has already filled `error` and `failure`, and add is not
    // called. When it succeeds, add sets `failure` anew for the row itself. The connection lasts
    // for this one entry.
    const std::unique_ptr<Connection> log = connect(error, failure, lockWaitMs);
    return log && log->add(entry, error, failure);
}

// An empty result goes with a reason in `error`; the title is read from the file at each call and
// not remembered.
QString CallerLog::userFieldName(QString *error, Failure *failure) const
{
    if (failure)
        *failure = Failure::Refused;
    if (!isChosen()) {
        failWith(error, QStringLiteral("No caller log is chosen."));
        return {};
    }
    try {
        const Database db = Database::open(m_databaseName, 1000, LogJournal);
        const QString name = callerColumns(db)[UserFieldPosition].name;
        if (failure)
            *failure = Failure::None;
        return name;
    } catch (const std::exception &thrown) {
        if (failure)
            *failure = failureOf(thrown);
        failWith(error, describe(thrown));
        return {};
    }
}

bool CallerLog::IsFieldTitle(const QString &title, QString *error)
{
    // The title is judged without its outer blanks, and the trimmed text is not handed back. A
    // caller that stores the title must trim it too, as CreateDatabase does.
    const QString name = TrimBlanks(title);
    if (name.isEmpty() || name.size() > 30)
        return failWith(error, QStringLiteral("The user field's title must have 1 to 30 "
                                              "characters; \"%1\" has %2.")
                                   .arg(name)
                                   .arg(name.size()));
    for (const QChar c : name) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return failWith(error,
                            QStringLiteral("The user field's title cannot hold control codes."));
    }
    // Compared without regard to case because SQLite treats column names that way: "city" would
    // clash with "City".
    for (int i = 0; i < UserFieldPosition; ++i) {
        if (QString::fromLatin1(Fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return failWith(error, QStringLiteral("The user field cannot be named \"%1\"; "
                                                  "another field has that name.")
                                       .arg(name));
    }
    return true;
}

bool CallerLog::CreateDatabase(const QString &path, const QString &userFieldTitle, QString *error)
{
    const QString title = TrimBlanks(userFieldTitle);
    try {
        // Checked before the file is made, so a bad title leaves nothing behind.
        if (!IsFieldTitle(title, error))
            return false;
        // The quoted name is not kept. The call matters only if it throws, and at this point no
        // file has been made yet.
        Database::quoteIdentifier(title);
        QList<FieldDef> fields;
        for (int i = 0; i < FieldCount; ++i) {
            const QString name =
                i == UserFieldPosition ? title : QString::fromLatin1(Fields[i].name);
            fields << FieldDef{name, FieldType::Text, Fields[i].size};
        }
        for (int i = 0; i < UserFieldPosition; ++i) {
            if (QString::fromLatin1(Fields[i].name).compare(title, Qt::CaseInsensitive) == 0)
                return failWith(error, QStringLiteral("The user field cannot be named \"%1\"; "
                                                      "another field has that name.")
                                           .arg(title));
        }
        // The first step that touches the disk; the title has passed its checks and the field list
        // is complete by now.
        Database db = Database::create(path);
        db.createTable(TableName, fields);
        return true;
    } catch (const std::exception &failure) {
        return failWith(error, describe(failure));
    }
}

// Returns the reason a title is refused, or an empty text when it is accepted. Unlike IsFieldTitle
// it trims nothing, so outer blanks count towards the length.
QString CallerLog::UserFieldTitleProblem(const QString &title)
{
    if (title.isEmpty())
        return QStringLiteral("The title of the user field cannot be empty.");
    if (title.size() > MaxUserFieldTitle)
        return QStringLiteral("The title of the user field may have at most %1 characters.")
            .arg(MaxUserFieldTitle);
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control || c.unicode() == 0x7f)
            return QStringLiteral("The title of the user field cannot hold control characters.");
    }
    // A title must survive the way to Windows-1252 and back unchanged. A Greek omega has no place
    // in that set, so a title with one is refused.
    if (FromAnsi(ToAnsi(title)) != title)
        return QStringLiteral(
            "The title of the user field can hold only characters of the Windows-1252 set.");
    for (int i = 0; i < UserFieldPosition; ++i) {
        if (QString::fromLatin1(Fields[i].name).compare(title, Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is the name of another field of the caller log.")
                .arg(QString::fromLatin1(Fields[i].name));
    }
    return {};
}

bool CallerLog::RenameUserField(const QString &title, QString *error) const
{
    if (!isChosen())
        return failWith(error, QStringLiteral("No caller log is chosen."));
    const QString problem = UserFieldTitleProblem(title);
    if (!problem.isEmpty())
        return failWith(error, problem);
    try {
        Database db = Database::open(m_databaseName, 1000, LogJournal);
        // The columns are read and the field renamed within one transaction. The early returns
        // below leave without a commit, having changed nothing.
        Database::Transaction transaction(db);
        const QList<Column> columns = callerColumns(db);
        const QString table = db.storedTableName(TableName);
        const QString old = columns[UserFieldPosition].name;
        // Compared exactly, so changing only the case, from "team" to "Team", still goes on to the
        // rename.
        if (old == title)
            return true;
        // Looks at the columns the file really has, including those past the fourteenth, which
        // UserFieldTitleProblem cannot know about. The user field itself is skipped, or a change
        // of case would clash with its own old title.
        for (int i = 0; i < columns.size(); ++i) {
            if (i != UserFieldPosition && columns[i].name.compare(title, Qt::CaseInsensitive) == 0)
                return failWith(error, QStringLiteral("The caller log has a field \"%1\" already.")
                                           .arg(columns[i].name));
        }
        // Renamed in place, so the field keeps its values, its size and position 13.
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                    .arg(Database::quoteIdentifier(table), Database::quoteIdentifier(old),
                         Database::quoteIdentifier(title)));
        // Reached only when the rename did not throw; a failure goes to the catch block with
        // nothing committed.
        transaction.commit();
        return true;
    } catch (const std::exception &failure) {
        return failWith(error, describe(failure));
    }
}
