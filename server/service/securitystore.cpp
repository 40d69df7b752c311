/*
 * Keeps the user accounts and their rights tables in Security.mdb in step with the studios listed
 * in StudioConfig.mdb. One number ties an account together: its CountID in Passwords is also the
 * name of its rights table, while StudioGroup in a rights row holds a studio's CountID. The
 * helpers in the unnamed namespace work on a database or recordset handed to them, and the public
 * procedures open the store, group the helpers into transactions and decide whether a failure is
 * traced, reported or thrown. New accounts are made in two stages, the account with its default
 * row first and the studio rows after, because the studio configuration may be unreadable when the
 * store is not.
 */
#include "server/service/securitystore.h"

#include "server/admin/configure.h"
#include "server/engine/linehub.h"
#include "server/service/passworddigest.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

// This name does not start with a number, so RightsTableNumber gives 0 for it and the passes over
// the rights tables leave it alone.
const QString PasswordsTable = QStringLiteral("Passwords");

// Makes an empty table. Its callers add the default row in the same transaction, so no other
// connection meets a rights table without one. The AccessRights column is declared as text, though
// StoredRights puts a blob in it.
void createRightsTable(Database &db, qint32 id)
{
    db.createTable(UserTableName(id), {{QStringLiteral("StudioGroup"), FieldType::Long},
                                       {QStringLiteral("AccessRights"), FieldType::Text, 12},
                                       {QStringLiteral("StudioName"), FieldType::Text, 100}});
}

// Appends one row. The length is checked before addNew, so a refused value leaves no row begun.
// Rights copied from a table's default row pass through here too, so a default row holding 11
// bytes, or no value, makes the pass that copies it throw.
void addRightsRow(Recordset &rs, qint32 group, const QByteArray &rights, const QString &name)
{
    if (rights.size() != AccessRightsLength)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("An access-rights value must be 12 characters."));
    rs.addNew();
    rs.setValue(QStringLiteral("StudioGroup"), group);
    rs.setValue(QStringLiteral("AccessRights"), StoredRights(rights));
    rs.setValue(QStringLiteral("StudioName"), name);
    rs.update();
}

// A new table's default row, written first so that the table is complete as a template even
// when the studios cannot be read.
void addDefaultRow(Database &db, const QString &table)
{
    Recordset rs(db, table);
    addRightsRow(rs, DefaultGroupID, DefaultRights, QString::fromLatin1(DefaultRowStudioName));
}

// One row per configured studio, in the order of StudioDefs, all or none.
void addStudioRows(Database &db, const QString &table, const QList<StudioDef> &studios)
{
    Database::Transaction transaction(db);
    Recordset rs(db, table);
    for (const StudioDef &studio : studios)
        addRightsRow(rs, studio.countId, DefaultRights, studio.name);
    transaction.commit();
}

// Shows the operator a message box. Other windows can be used while it is up, so what was read
// from the studio configuration before it may be out of date afterwards.
void reportStudioConfigFailure()
{
    Prompter::instance().message(MainWindow(),
                                 QStringLiteral("Error Accessing StudioConfig Database"));
}

// A rights table under both its keys: the exact name, needed to open or drop it, and the user id
// that name reads as, needed to match it with an account.
struct RightsTable {
    QString name;
    qint32 number = 0;
};

// The list is complete before it is returned, so a pass can drop tables while it walks through it.
QList<RightsTable> rightsTables(const Database &db)
{
    QList<RightsTable> tables;
    for (const QString &name : db.tableNames()) {
        const qint32 number = RightsTableNumber(name);
        if (number != 0)
            tables.append({name, number});
    }
    return tables;
}

// The ids of the accounts in stored order. A row whose CountID LongField cannot read is passed
// over.
QList<qint32> accountIds(Database &db)
{
    QList<qint32> ids;
    Recordset rs(db, PasswordsTable);
    ForEachRow(rs, [&] {
        if (const auto id = LongField(rs, QStringLiteral("CountID")))
            ids.append(*id);
        return true;
    });
    return ids;
}

bool hasRowFor(Database &db, const QString &table, qint32 group)
{
    Recordset rs(db, table);
    bool found = false;
    ForEachRow(rs, [&] {
        // An empty optional equals no number, so a row without a StudioGroup never counts as a
        // match.
        found = LongField(rs, QStringLiteral("StudioGroup")) == group;
        return !found;
    });
    return found;
}

// The default row's rights, or DefaultRights when the table has none.
QByteArray masterInfo(Database &db, const QString &table)
{
    Recordset rs(db, table);
    QByteArray rights = DefaultRights;
    ForEachRow(rs, [&] {
        if (LongField(rs, QStringLiteral("StudioGroup")) != DefaultGroupID)
            return true;
        // The first default row decides. If it has no rights value the result is empty bytes;
        // DefaultRights stands in when the row itself is missing, not when its value is.
        rights = RightsFromStored(rs.value(QStringLiteral("AccessRights")));
        return false;
    });
    return rights;
}

// Drops each rights table whose number belongs to no account. With accounts 1 and 3 and tables
// "1", "2" and "3", table "2" goes. The accounts are read inside the same transaction as the
// drops.
void removeOrphanTables(Database &db)
{
    Database::Transaction transaction(db);
    const QList<qint32> accounts = accountIds(db);
    for (const RightsTable &table : rightsTables(db)) {
        if (!accounts.contains(table.number))
            db.dropTable(table.name);
    }
    transaction.commit();
}

// Each account without a table gets one. A table that cannot be created is asked for once in a
// run, so an account whose table the engine refuses cannot hold the upkeep in a loop.
void createMissingTables(Database &db)
{
    QSet<qint32> tried;
    for (;;) {
        // Both lists are read again in each round, since CreateUserTable may show a message box
        // during which accounts can change. It also writes through a connection of its own, so no
        // transaction is held here that could shut it out. With accounts 1, 2 and 3 and only table
        // "1", the rounds create "2", then "3", then find nothing missing.
        const QList<RightsTable> tables = rightsTables(db);
        std::optional<qint32> missing;
        for (const qint32 id : accountIds(db)) {
            const bool hasTable =
                std::any_of(tables.cbegin(), tables.cend(),
                            [id](const RightsTable &t) { return t.number == id; });
            if (!hasTable && !tried.contains(id)) {
                missing = id;
                break;
            }
        }
        if (!missing)
            return;
        // Noted before the attempt because CreateUserTable answers false instead of throwing and
        // its answer is not looked at here; otherwise the next round would pick the same id again.
        tried.insert(*missing);
        SecurityStore::CreateUserTable(*missing);
    }
}

// Deletes the rows of studios that are no longer configured. With studios 4 and 7, a row for 5
// goes while the rows for 4 and 7 and the default row stay. An empty list means no studios are
// configured and removes every studio row that has a readable number, so it must come from a read
// that succeeded.
void removeRowsOfRemovedStudios(Database &db, const QList<StudioDef> &studios)
{
    QSet<qint32> known;
    for (const StudioDef &studio : studios)
        known.insert(studio.countId);
    Database::Transaction transaction(db);
    for (const RightsTable &table : rightsTables(db)) {
        Recordset rs(db, table.name);
        ForEachRow(rs, [&] {
            const auto group = LongField(rs, QStringLiteral("StudioGroup"));
            // A row whose StudioGroup cannot be read is kept, as nothing tells which studio it was
            // for.
            if (group && *group != DefaultGroupID && !known.contains(*group))
                rs.deleteCurrent();
            return true;
        });
    }
    transaction.commit();
}

// Gives a table that lost its default row a new one with DefaultRights. This must come before
// addRowsOfNewStudios, which copies the default row's rights.
void addMissingDefaultRows(Database &db)
{
    Database::Transaction transaction(db);
    for (const RightsTable &table : rightsTables(db)) {
        if (!hasRowFor(db, table.name, DefaultGroupID))
            addDefaultRow(db, table.name);
    }
    transaction.commit();
}

// Adds the rows for studios a table does not know yet. Their rights come from that table's own
// default row, so an account with changed defaults gets those for a new studio, whereas
// addStudioRows fills a fresh table with DefaultRights.
void addRowsOfNewStudios(Database &db, const QList<StudioDef> &studios)
{
    // A table with the studio numbers it already holds, gathered once so that the loop below need
    // not scan the table again for each studio.
    struct TableGroups {
        RightsTable table;
        QSet<qint32> groups;
    };
    QList<TableGroups> tables;
    for (const RightsTable &table : rightsTables(db)) {
        Recordset rs(db, table.name);
        QSet<qint32> groups;
        ForEachRow(rs, [&] {
            if (const auto group = LongField(rs, QStringLiteral("StudioGroup")))
                groups.insert(*group);
            return true;
        });
        tables.append({table, groups});
    }
    // Studio by studio, so each table gets its new rows in the order of StudioDefs.
    Database::Transaction transaction(db);
    for (const StudioDef &studio : studios) {
        for (TableGroups &entry : tables) {
            if (entry.groups.contains(studio.countId))
                continue;
            Recordset rs(db, entry.table.name);
            addRightsRow(rs, studio.countId, masterInfo(db, entry.table.name), studio.name);
            // Noted at once, so a CountID that occurs twice in the studio list still adds one row
            // to each table.
            entry.groups.insert(studio.countId);
        }
    }
    transaction.commit();
}

// Carries changed studio names into the rights tables. Rows are matched by CountID, so a studio
// renamed in the configuration keeps its rights and only StudioName is rewritten. The default row
// names no studio and is skipped.
void renameStudioRows(Database &db, const QList<StudioDef> &studios)
{
    Database::Transaction transaction(db);
    for (const RightsTable &table : rightsTables(db)) {
        Recordset rs(db, table.name);
        ForEachRow(rs, [&] {
            const auto group = LongField(rs, QStringLiteral("StudioGroup"));
            if (!group || *group == DefaultGroupID)
                return true;
            for (const StudioDef &studio : studios) {
                // The comparison with the stored name keeps rows that are already right from being
                // written again.
                if (studio.countId == *group &&
                    studio.name != TextValue(rs, QStringLiteral("StudioName"))) {
                    rs.edit();
                    rs.setValue(QStringLiteral("StudioName"), studio.name);
                    rs.update();
                }
            }
            return true;
        });
    }
    transaction.commit();
}

// The first account of that login name, as the look-ups compare names; the recordset is left
// on that row.
bool findAccountByName(Recordset &rs, const QByteArray &loginName)
{
    // The name arrives as Windows-1252 bytes and the table holds text, so it is converted once
    // before the rows are compared.
    const QString wanted = FromAnsi(loginName);
    bool found = false;
    ForEachRow(rs, [&] {
        found = SameLoginName(TextValue(rs, QStringLiteral("LoginName")), wanted);
        return !found;
    });
    return found;
}

// The account with that user id; the recordset is left on that row.
bool findAccountById(Recordset &rs, qint32 userId)
{
    bool found = false;
    ForEachRow(rs, [&] {
        found = LongField(rs, QStringLiteral("CountID")) == userId;
        return !found;
    });
    return found;
}

// Stores a profile on the account the recordset stands on.
void storeProfile(Recordset &rs, const QByteArray &profile)
{
    const QString text = FromAnsi(profile);
    // A profile of 254 characters still fits UserData alone. One of 300 is split into 254
    // characters there and 46 in UserData2.
    const bool whole = text.size() <= ProfileFirstPartLength;
    rs.edit();
    rs.setValue(QStringLiteral("UserData"), whole ? text : text.left(ProfileFirstPartLength));
    // UserData2 is written for a short profile too; otherwise the tail of an earlier, longer one
    // would stay behind it.
    rs.setValue(QStringLiteral("UserData2"),
                whole ? QStringLiteral("") : text.mid(ProfileFirstPartLength));
    rs.update();
}

// Adds an account (name trimmed of blanks, digest of the trimmed password); its user id.
qint32 addAccount(Database &db, const QByteArray &loginName, const QByteArray &password)
{
    Recordset rs(db, PasswordsTable);
    rs.addNew();
    rs.setValue(QStringLiteral("LoginName"), FromAnsi(TrimBlanks(loginName)));
    rs.setValue(QStringLiteral("Password"),
                QString::fromLatin1(MakePasswordDigest(TrimBlanks(password))));
    rs.update();
    // The database assigns CountID when the row is stored, so it can be read only after update.
    const auto id = LongField(rs, QStringLiteral("CountID"));
    if (!id)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("The new account has no CountID."));
    return *id;
}

} // namespace

// Refuses a profile longer than the two columns hold together, 254 + 255 = 509: 509 bytes pass and
// 510 throw. The count is in bytes, which equals the characters stored because Windows-1252 uses
// one byte for each.
void SecurityStore::CheckProfileFits(const QByteArray &profile)
{
    if (profile.size() > MaxStoredProfileLength)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("A profile of %1 characters does not fit the store.")
                                .arg(profile.size()));
}

QString SecurityDatabasePath()
{
    return ServerFilePath(QStringLiteral("Security.mdb"));
}

QString StudioConfigPath()
{
    return Configure::databasePath();
}

QByteArray AdministratorPassword()
{
    // An empty setting would let a cancelled password question through, so it counts as unset.
    if (qEnvironmentVariableIsEmpty("LINEHUB_ADMIN_PASSWORD"))
        return QByteArray(DefaultAdministratorPassword);
    return ToAnsi(qEnvironmentVariable("LINEHUB_ADMIN_PASSWORD"));
}

QVariant StoredRights(const QByteArray &rights)
{
    // A blob keeps the bytes with code 0 and 128 to 159 exactly as they are.
    return QVariant(rights);
}

QByteArray RightsFromStored(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return ToAnsi(stored.toString());
}

// 0 doubles as the mark for "not a rights table", so a leading number that does not convert to 32
// bits is treated the same way and its table is skipped by the upkeep.
qint32 RightsTableNumber(const QString &tableName)
{
    return toInt32(leadingNumber(tableName)).value_or(0);
}

// Plain decimal digits, so RightsTableNumber turns the name back into the id: 12 gives "12", which
// reads as 12.
QString UserTableName(qint32 userId)
{
    return QString::number(userId);
}

std::optional<qint32> LongField(const Recordset &rs, const QString &field)
{
    const QVariant value = rs.value(field);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // Read as 64 bits first, so that a value such as 2147483648 is seen to be out of range and
    // gives nothing instead of wrapping to a negative id.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

QString TextValue(const Recordset &rs, const QString &field)
{
    const QVariant value = rs.value(field);
    return value.isNull() ? QString() : value.toString();
}

QList<StudioDef> ReadStudioDefs()
{
    // Only read: a file of another program in the configuration's place keeps its journal mode.
    Database db = Database::open(StudioConfigPath(), 1000, Database::Journal::AsFound);
    Recordset rs(db, QStringLiteral("StudioDefs"));
    QList<StudioDef> studios;
    ForEachRow(rs, [&] {
        const auto countId = LongField(rs, QStringLiteral("CountID"));
        // One studio without an id fails the whole read. A list that silently left it out would
        // make removeRowsOfRemovedStudios delete that studio's rights.
        if (!countId)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("A studio has no CountID."));
        studios.append({*countId, LongField(rs, QStringLiteral("Studio Number")),
                        TextValue(rs, QStringLiteral("Studio ID"))});
        return true;
    });
    return studios;
}

namespace SecurityStore {

void OpenStep(std::optional<Database> &db, std::unique_ptr<Recordset> &view)
{
    const auto open = [&] {
        // The view goes before the database it reads from. Clearing both here lets the same steps
        // serve the first try and the second.
        view.reset();
        db.reset();
        // Looked at as found until its accounts table shows it is the store: a file of another
        // program in its place is never written.
        db.emplace(Database::open(SecurityDatabasePath(), 1000, Database::Journal::AsFound));
        view = std::make_unique<Recordset>(*db, PasswordsTable);
        db->useWriteAheadLog();
    };
    try {
        open();
    } catch (const std::exception &) {
        view.reset();
        db.reset();
        // The answer is not needed: if the store could not be made, the open that follows throws.
        CreateDatabase();
        open(); // a second failure is the caller's to handle
    }
    try {
        CleanDatabase();
    } catch (const std::exception &) {
        // Traced; the accounts that are there can still be edited.
    }
    view->requery();
}

// Works in two stages. A failure in the first is traced and answers false. A failure in the
// second, which adds the studio rows, is shown to the operator but still answers true, because the
// account and its default row are already committed.
bool CreateDatabase()
{
    // Declared outside the try blocks so that the second stage goes on with the connection the
    // first one opened.
    std::optional<Database> db;
    qint32 id = 0;
    try {
        db.emplace(Database::create(SecurityDatabasePath()));
        // The account and its table come into being together or not at all.
        Database::Transaction transaction(*db);
        db->createTable(PasswordsTable, {{QStringLiteral("LoginName"), FieldType::Text, 40},
                                         {QStringLiteral("Password"), FieldType::Text, 255},
                                         {QStringLiteral("CountID"), FieldType::AutoNumber},
                                         {QStringLiteral("UserData"), FieldType::Text, 255},
                                         {QStringLiteral("UserData2"), FieldType::Text, 255}});
        {
            // The inner block closes this recordset before the rights table is created on the same
            // connection.
            Recordset passwords(*db, PasswordsTable);
            passwords.addNew();
            passwords.setValue(QStringLiteral("LoginName"),
                               QString::fromLatin1(AdministratorLoginName));
            passwords.setValue(QStringLiteral("Password"),
                               QString::fromLatin1(MakePasswordDigest(AdministratorPassword())));
            passwords.update();
            // The table was created just above and holds this one row, so the first row is the
            // administrator's.
            passwords.moveFirst();
            id = LongField(passwords, QStringLiteral("CountID")).value_or(0);
        }
        createRightsTable(*db, id);
        addDefaultRow(*db, UserTableName(id));
        transaction.commit();
    } catch (const std::exception &failure) {
        TraceError("UserData_CreateDatabase", describe(failure));
        return false;
    }
    try {
        addStudioRows(*db, UserTableName(id), ReadStudioDefs());
    } catch (const std::exception &) {
        // Closed first, so this connection does not hold the store open while the message box
        // waits for the operator.
        db.reset();
        reportStudioConfigFailure();
    }
    return true;
}

bool CreateUserTable(qint32 TheID)
{
    std::optional<Database> db;
    try {
        db.emplace(Database::open(SecurityDatabasePath()));
        Database::Transaction transaction(*db);
        // Table and default row are committed together. createMissingTables looks only for the
        // table's name, so a table left without its row would pass there as present.
        createRightsTable(*db, TheID);
        addDefaultRow(*db, UserTableName(TheID));
        transaction.commit();
    } catch (const std::exception &failure) {
        TraceError("UserData_CreateUserTable", describe(failure));
        return false;
    }
    try {
        addStudioRows(*db, UserTableName(TheID), ReadStudioDefs());
    } catch (const std::exception &failure) {
        db.reset();
        reportStudioConfigFailure();
        TraceError("UserData_CreateUserTable", describe(failure));
    }
    return true;
}

QByteArray GetMasterInfo(qint32 TheTableID)
{
    try {
        Database db = Database::open(SecurityDatabasePath());
        // Checked first so that the trace names the missing table. An empty answer therefore means
        // a failure or a default row without a value, while a table with no default row gives
        // DefaultRights.
        if (!db.tableExists(UserTableName(TheTableID)))
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("Table '%1' not found.").arg(TheTableID));
        return masterInfo(db, UserTableName(TheTableID));
    } catch (const std::exception &failure) {
        TraceError("UserData_GetMasterInfo", describe(failure));
        return {};
    }
}

// The order of the passes matters. Orphans go first so that later passes skip them, and missing
// tables come next so that the row passes cover them too. Default rows are restored before new
// studio rows copy them. When studio 5 has been replaced by 8, row 5 is deleted and row 8 is added
// with the default row's rights.
void CleanDatabase()
{
    try {
        Database db = Database::open(SecurityDatabasePath());
        // Without the configuration no pass runs. The studios are read afresh for each pass
        // that uses them, as a message box in between lets the editor change them.
        ReadStudioDefs();
        removeOrphanTables(db);
        createMissingTables(db);
        removeRowsOfRemovedStudios(db, ReadStudioDefs());
        addMissingDefaultRows(db);
        addRowsOfNewStudios(db, ReadStudioDefs());
        renameStudioRows(db, ReadStudioDefs());
    } catch (const std::exception &failure) {
        TraceError("UserData_CleanDatabase", describe(failure));
        throw;
    }
}

bool SaveUserProfile(const QByteArray &loginName, const QByteArray &profile)
{
    // Checked before the store is opened, so a profile that is too long fails without touching the
    // file. The overload called below checks again because callers can also reach it directly.
    CheckProfileFits(profile);
    Database db = Database::open(SecurityDatabasePath());
    return SaveUserProfile(db, loginName, profile);
}

bool SaveUserProfile(qint32 userId, const QByteArray &profile)
{
    CheckProfileFits(profile);
    Database db = Database::open(SecurityDatabasePath());
    return SaveUserProfile(db, userId, profile);
}

bool SaveUserProfile(Database &db, const QByteArray &loginName, const QByteArray &profile)
{
    CheckProfileFits(profile);
    Recordset rs(db, PasswordsTable);
    if (!findAccountByName(rs, loginName))
        return false;
    storeProfile(rs, profile);
    return true;
}

bool SaveUserProfile(Database &db, qint32 userId, const QByteArray &profile)
{
    CheckProfileFits(profile);
    Recordset rs(db, PasswordsTable);
    // An unknown id ends here, before any edit has begun.
    if (!findAccountById(rs, userId))
        return false;
    storeProfile(rs, profile);
    return true;
}

bool SetUserPassword(qint32 userId, const QByteArray &password)
{
    Database db = Database::open(SecurityDatabasePath());
    Recordset rs(db, PasswordsTable);
    if (!findAccountById(rs, userId))
        return false;
    rs.edit();
    // Trimmed in the same way as in addAccount, so a password counts the same whether it was given
    // with the new account or set later.
    rs.setValue(QStringLiteral("Password"),
                QString::fromLatin1(MakePasswordDigest(TrimBlanks(password))));
    rs.update();
    return true;
}

// Stores the account alone. If its rights table is not made afterwards, createMissingTables adds
// it in the next upkeep.
qint32 AddUserAccount(const QByteArray &loginName, const QByteArray &password)
{
    Database db = Database::open(SecurityDatabasePath());
    return addAccount(db, loginName, password);
}

qint32 AddUser(const QByteArray &loginName, const QByteArray &password)
{
    Database db = Database::open(SecurityDatabasePath());
    qint32 id = 0;
    {
        // The account, its rights table and the table's default row: all of them or none.
        Database::Transaction transaction(db);
        // The account comes first because its new CountID is the name of the table created next.
        id = addAccount(db, loginName, password);
        createRightsTable(db, id);
        addDefaultRow(db, UserTableName(id));
        transaction.commit();
    }
    try {
        // Runs after the commit, so an unreadable studio configuration cannot undo the new
        // account.
        addStudioRows(db, UserTableName(id), ReadStudioDefs());
    } catch (const std::exception &failure) {
        // The default row stands for every studio until the upkeep adds their rows.
        reportStudioConfigFailure();
        TraceError("UserData_CreateUserTable", describe(failure));
    }
    return id;
}

} // namespace SecurityStore
