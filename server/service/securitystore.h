#pragma once

#include "common/trimblanks.h"

#include "server/service/userlookups.h"

#include "platform/database.h"
#include "platform/recordset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Security.mdb: the user accounts (table Passwords) and one rights table per account, named by
// the account's CountID, with a default row and one row per configured studio. This file holds
// the store's procedures; the look-ups that serve logins are in userlookups.h.
//
// Passwords (LoginName Text 40, Password Text 255, CountID AutoNumber, UserData Text 255,
// UserData2 Text 255). Password holds a digest (passworddigest.h), which needs more room than
// a clear password did. Rights tables: StudioGroup Long, AccessRights Text 12 (the 12 bytes
// kept as they are, as a blob), StudioName Text 100.

// The login name of the administrator account, which the administrator gate checks and the
// user editor may not remove.
inline constexpr char AdministratorLoginName[] = "Administrator";
// The administrator's password in a new store unless LINEHUB_ADMIN_PASSWORD says otherwise.
inline constexpr char DefaultAdministratorPassword[] = "Robin";
inline constexpr char DefaultRowStudioName[] = "None-Default";
// UserData takes 254 characters of a long profile and UserData2 the rest.
inline constexpr int ProfileFirstPartLength = 254;
inline constexpr int MaxStoredProfileLength = ProfileFirstPartLength + 255;

// Security.mdb and StudioConfig.mdb, both in the directory the server started in.
QString SecurityDatabasePath();
QString StudioConfigPath();
// The password a new store gives the administrator: LINEHUB_ADMIN_PASSWORD when set.
QByteArray AdministratorPassword();

// The stored form of an access-rights value and back. A text value written by other means
// reads as Windows-1252; no value reads as empty.
QVariant StoredRights(const QByteArray &rights);
QByteArray RightsFromStored(const QVariant &stored);

// The user id a table's name reads as (the number at its start, rounded); 0 for a table that
// is not a rights table (Passwords, anything not starting with a number).
qint32 RightsTableNumber(const QString &tableName);
// The name of a user's rights table.
QString UserTableName(qint32 userId);

// A whole-number field, or nothing for no value or a value that is not a 32-bit whole number.
std::optional<qint32> LongField(const Recordset &rs, const QString &field);
// A text field, empty for no value.
QString TextValue(const Recordset &rs, const QString &field);

// Visits every row from the first in stored order; an empty table has none to visit. `visit`
// returns false to stop. It may delete the current row.
template <typename Visit> void ForEachRow(Recordset &rs, Visit &&visit)
{
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    while (!rs.eof()) {
        if (!visit())
            return;
        rs.moveNext();
    }
}

// One row of StudioDefs as the security store and the look-ups use it.
struct StudioDef {
    qint32 countId = 0;                 // the studio's stable identity
    std::optional<qint32> studioNumber; // its position in the configuration
    QString name;                       // "Studio ID"
};
// The StudioDefs rows of StudioConfig.mdb in stored order. Throws when the file or the table
// cannot be read.
QList<StudioDef> ReadStudioDefs();

namespace SecurityStore {

// The open step of the user-accounts window: opens `db` on Security.mdb with `view` on
// Passwords; when that fails, creates the store and opens once more (a second failure throws
// to the caller); then runs the upkeep (whose failure is traced only) and refreshes the view.
void OpenStep(std::optional<Database> &db, std::unique_ptr<Recordset> &view);

// Creates Security.mdb with the administrator account and its rights table: the default row,
// then one row per studio. False when the file or the account could not be made (traced).
bool CreateDatabase();

// Creates user `TheID`'s rights table with its default row, then a row per studio. False when
// the table could not be created (traced); a failure to read the studios is reported to the
// operator and traced, and leaves the table with its default row.
bool CreateUserTable(qint32 TheID);

// The AccessRights of the default row of user `TheTableID`'s rights table, or DefaultRights
// when it has none. Empty on failure (traced).
QByteArray GetMasterInfo(qint32 TheTableID);

// Brings the store into step with the accounts and the configured studios. A failure is traced,
// ends the run (what was done before stays) and is thrown on to the caller.
void CleanDatabase();

// Stores a console's profile (without the login name) on the first account of that login name
// (SameLoginName): UserData alone when it has at most 254 characters, otherwise 254 there and
// the rest in UserData2. False when no account has the name. Throws when the store cannot be
// written or the profile is longer than MaxStoredProfileLength; nothing is stored then.
bool SaveUserProfile(const QByteArray &loginName, const QByteArray &profile);
// The same for the account with that user id: a session that logged in stores on its own
// account, whichever other account shares its name.
bool SaveUserProfile(qint32 userId, const QByteArray &profile);
// The same two on Security.mdb opened by the caller (with the busy time-out it chose).
bool SaveUserProfile(Database &db, const QByteArray &loginName, const QByteArray &profile);
bool SaveUserProfile(Database &db, qint32 userId, const QByteArray &profile);
// Throws, saying why, when a profile does not fit the store.
void CheckProfileFits(const QByteArray &profile);

// Stores the digest of `password` trimmed of blanks as the account's password. False when no
// account has the id; throws when the store cannot be written.
bool SetUserPassword(qint32 userId, const QByteArray &password);

// Adds an account (name trimmed of blanks, digest of the trimmed password) and returns its
// user id. The caller then makes its rights table with CreateUserTable. Throws on failure.
qint32 AddUserAccount(const QByteArray &loginName, const QByteArray &password);
// The user editor's Add User: the account, its rights table and the table's default row in one
// transaction, so a failure leaves nothing of them (and throws); then a row per studio, as
// CreateUserTable adds them. The new user id.
qint32 AddUser(const QByteArray &loginName, const QByteArray &password);

} // namespace SecurityStore
