#include "server/service/userlookups.h"

#include "server/service/passworddigest.h"
#include "server/service/securitystore.h"

#include "server/engine/linehub.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

const QString PasswordsTable = QStringLiteral("Passwords");

// One of the two files every login reads: Security.mdb (the accounts and their rights) and
// StudioConfig.mdb (the studios the rights name). While a file cannot be read every login is
// refused, and a refusal looks to a console like a wrong password; so the operator is told,
// on standard error and in the operator log, when a file cannot be read (once per stretch,
// with the reason) and when it can be read again.
class LoginFile {
public:
    LoginFile(QString what, QString (*path)()) : what_(std::move(what)), path_(path) {}

    // A look at the file failed; `why` says how, `remedy` what the operator can do. What
    // follows for the logins depends on "&Password Required", so a change of it within the
    // stretch is told afresh.
    void unreadable(const QString &why, const QString &remedy, bool locked)
    {
        const bool required = passwordRequired();
        const bool told = !failure_.isEmpty() && toldRequired_ == required;
        failure_ = why.isEmpty() ? QStringLiteral("unknown failure") : why;
        remedy_ = remedy;
        locked_ = locked;
        toldRequired_ = required;
        if (!told)
            tell(QStringLiteral("The %1 in %2 cannot be read (%3). %4. %5")
                     .arg(what_, path_(), failure_, remedy, consequence(required)));
    }
    // A look at the file succeeded.
    void readable()
    {
        if (failure_.isEmpty())
            return;
        failure_.clear();
        tell(QStringLiteral("The %1 in %2 can be read again.").arg(what_, path_()));
    }
    QString failure() const { return failure_; }
    // The failure for a box: the file, why, and what to do; empty while the file can be read.
    QString told() const
    {
        if (failure_.isEmpty())
            return {};
        return QStringLiteral("The %1 in %2 cannot be read%3: %4. %5, then try again.")
            .arg(what_, path_(), locked_ ? QStringLiteral(" now") : QString(), failure_, remedy_);
    }

private:
    static void tell(const QString &text) { TellOperator(text); }
    static bool passwordRequired()
    {
        // Without a main window nothing says the check is off.
        return !MainWindow() || MainWindow()->passwordRequired();
    }
    // What the file's loss means for the logins. With the check off a console's ordinary login
    // is accepted unchecked, and only what must be checked is refused: a password login, the
    // rights questions, the administrator's password. The studios also give the studio-group
    // menu of an open console whose name has no account.
    QString consequence(bool required) const
    {
        if (required)
            return QStringLiteral("Every login is refused until they can be read again.");
        if (what_ == QLatin1String("studios"))
            return QStringLiteral("\"Password Required\" is off, so consoles still log in "
                                  "unchecked; every checked login is refused, and a console "
                                  "whose name has no account is offered no studio group, until "
                                  "they can be read again.");
        return QStringLiteral("\"Password Required\" is off, so consoles still log in "
                              "unchecked; every checked login, and the administrator's password, "
                              "is refused until they can be read again.");
    }

    QString what_;
    QString (*path_)();
    QString failure_;
    QString remedy_;
    bool locked_ = false;
    bool toldRequired_ = true;
};

LoginFile &accountsFile()
{
    static LoginFile file(QStringLiteral("accounts"), &SecurityDatabasePath);
    return file;
}

LoginFile &studiosFile()
{
    static LoginFile file(QStringLiteral("studios"), &StudioConfigPath);
    return file;
}

// A value the store holds that a look-up cannot use (an account without its id, rights that
// are not 12 characters): the file was read, and what it says refuses.
struct UnusableEntry : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString reasonOf(const std::exception &failure)
{
    if (const auto *platform = dynamic_cast<const PlatformError *>(&failure))
        return platform->description();
    return describe(failure);
}

bool lockedOut(const std::exception &failure)
{
    const auto *platform = dynamic_cast<const PlatformError *>(&failure);
    return platform && platform->code() == ErrorCode::DatabaseLocked;
}

// What the operator can do about a file that cannot be read.
QString remedyOf(const std::exception &failure)
{
    if (const auto *platform = dynamic_cast<const PlatformError *>(&failure))
        return Database::remedy(*platform);
    return QStringLiteral("Put the right file back in its place");
}

// Runs `read` on Security.mdb, opened afresh: a failure to open or read it is the accounts'
// (told) and goes on to the caller, as does an entry the look-up cannot use.
template <typename Read> auto readAccounts(Read &&read)
{
    try {
        Database db = Database::open(SecurityDatabasePath());
        auto result = read(db);
        accountsFile().readable();
        return result;
    } catch (const UnusableEntry &) {
        accountsFile().readable();
        throw;
    } catch (const std::exception &failure) {
        accountsFile().unreadable(reasonOf(failure), remedyOf(failure), lockedOut(failure));
        throw;
    }
}

// The studios of StudioConfig.mdb; a failure to read them is the studios' (told) and goes on
// to the caller.
QList<StudioDef> readStudios()
{
    try {
        QList<StudioDef> studios = ReadStudioDefs();
        studiosFile().readable();
        return studios;
    } catch (const std::exception &failure) {
        studiosFile().unreadable(reasonOf(failure), remedyOf(failure), lockedOut(failure));
        throw;
    }
}

// A user's rights table, or nothing when the user has none (no rights, not a failure).
std::optional<Recordset> rightsTable(Database &db, qint32 userId)
{
    if (!db.tableExists(UserTableName(userId)))
        return std::nullopt;
    return Recordset(db, UserTableName(userId));
}

bool nameMatches(const Recordset &rs, const QString &wanted)
{
    return SameLoginName(TextValue(rs, QStringLiteral("LoginName")), wanted);
}

qint32 countId(const Recordset &rs)
{
    const auto id = LongField(rs, QStringLiteral("CountID"));
    if (!id)
        throw UnusableEntry("An account has no CountID.");
    return *id;
}

QByteArray storedRights(const Recordset &rs)
{
    const QByteArray rights = RightsFromStored(rs.value(QStringLiteral("AccessRights")));
    if (rights.size() != AccessRightsLength)
        throw UnusableEntry("A stored access-rights value is not 12 characters.");
    return rights;
}

bool isDefaultOrBlocked(const Recordset &rs)
{
    return LongField(rs, QStringLiteral("StudioGroup")) == DefaultGroupID ||
           RightsFromStored(rs.value(QStringLiteral("AccessRights"))) == BlockedRights;
}

} // namespace

void TellOperator(const QString &text)
{
    std::fprintf(stderr, "linehub: %s\n", qPrintable(text));
    std::fflush(stderr);
    if (MainWindow())
        MainWindow()->AppendLog(text + QStringLiteral("\r\n"));
}

bool SameLoginName(const QString &stored, const QString &given)
{
    return TrimBlanks(stored).toUpper() == given.toUpper();
}

QString AccountsUnreadable()
{
    return accountsFile().failure();
}

QString AccountsUnreadableText()
{
    return accountsFile().told();
}

QList<LoginCandidate> LoginCandidates(const QByteArray &loginName)
{
    return readAccounts([&](Database &db) {
        Recordset rs(db, PasswordsTable);
        const QString wanted = FromAnsi(loginName);
        QList<LoginCandidate> candidates;
        ForEachRow(rs, [&] {
            if (!nameMatches(rs, wanted))
                return true;
            const QVariant value = rs.value(QStringLiteral("Password"));
            // An account without a password admits nobody.
            if (!value.isNull())
                candidates.append({countId(rs), ToAnsi(value.toString())});
            return true;
        });
        return candidates;
    });
}

PasswordMatch MatchPassword(const QByteArray &password, const QList<LoginCandidate> &candidates)
{
    for (const LoginCandidate &candidate : candidates) {
        if (IsPasswordDigest(candidate.stored)) {
            if (VerifyPasswordDigest(password, candidate.stored))
                return {candidate.countId, {}, {}};
            continue;
        }
        // A password from an older store: the typed one equals it trimmed, so its digest takes
        // the clear value's place.
        if (ClearPasswordMatches(password, TrimBlanks(candidate.stored)))
            return {candidate.countId, candidate.stored, MakePasswordDigest(password)};
    }
    return {};
}

void StoreMatchedDigest(const PasswordMatch &match)
{
    if (match.userId == NoUserID || match.digest.isEmpty())
        return;
    try {
        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, PasswordsTable);
        ForEachRow(rs, [&] {
            if (LongField(rs, QStringLiteral("CountID")) != match.userId)
                return true;
            const QVariant value = rs.value(QStringLiteral("Password"));
            // Changed meanwhile (an editor set a new password): that one stands.
            if (!value.isNull() && ToAnsi(value.toString()) == match.storedClear) {
                rs.edit();
                rs.setValue(QStringLiteral("Password"), QString::fromLatin1(match.digest));
                rs.update();
            }
            return false;
        });
    } catch (const std::exception &failure) {
        TraceError("ConfigModule_CheckPassDatabase", describe(failure));
    }
}

qint32 CheckPassDatabase(const QByteArray &loginName, const QByteArray &password)
{
    try {
        const PasswordMatch match = MatchPassword(password, LoginCandidates(loginName));
        StoreMatchedDigest(match);
        return match.userId;
    } catch (const std::exception &failure) {
        TraceError("ConfigModule_CheckPassDatabase", describe(failure));
        return NoUserID;
    }
}

qint32 GetUserID(const QByteArray &loginName)
{
    try {
        return readAccounts([&](Database &db) {
            Recordset rs(db, PasswordsTable);
            const QString wanted = FromAnsi(loginName);
            qint32 result = NoUserID;
            ForEachRow(rs, [&] {
                if (!nameMatches(rs, wanted))
                    return true;
                result = countId(rs);
                return false;
            });
            return result;
        });
    } catch (const std::exception &failure) {
        TraceError("ConfigModule_GetUserID", describe(failure));
        return NoUserID;
    }
}

QByteArray GetAccessRights(qint32 userId, int studioNumber)
{
    // A file that cannot be read refuses as "no rights" on the wire, which is all a console
    // understands; the operator learns which file and why (LoginFile).
    try {
        std::optional<qint32> identity;
        for (const StudioDef &studio : readStudios()) {
            if (studio.studioNumber == studioNumber) {
                identity = studio.countId;
                break;
            }
        }
        if (!identity)
            return UnknownStudioRights;

        return readAccounts([&](Database &db) {
            std::optional<Recordset> rs = rightsTable(db, userId);
            std::optional<QByteArray> result;
            const auto firstRowOf = [&](qint32 group) {
                ForEachRow(*rs, [&] {
                    if (LongField(*rs, QStringLiteral("StudioGroup")) != group)
                        return true;
                    result = storedRights(*rs);
                    return false;
                });
            };
            if (rs) {
                firstRowOf(*identity);
                if (!result)
                    firstRowOf(DefaultGroupID);
            }
            return result.value_or(NoRights);
        });
    } catch (const std::exception &failure) {
        TraceError("WinsockInt_GetAccessRights", describe(failure));
        return NoRights;
    }
}

QByteArray GetUserRights(qint32 userId)
{
    try {
        const QString profile = readAccounts([&](Database &db) {
            Recordset rs(db, PasswordsTable);
            QString found;
            ForEachRow(rs, [&] {
                if (LongField(rs, QStringLiteral("CountID")) != userId)
                    return true;
                found = TrimBlanks(TextValue(rs, QStringLiteral("UserData"))) +
                        TrimBlanks(TextValue(rs, QStringLiteral("UserData2")));
                return false;
            });
            return found;
        });
        // Anything this short cannot be a profile a console stored.
        return profile.size() > 10 ? ToAnsi(profile) : QByteArray();
    } catch (const std::exception &failure) {
        TraceError("WinsockInt_GetUserRights", describe(failure));
        return {};
    }
}

qint16 FindFirstAvailGroupID(qint32 userId)
{
    try {
        const QList<StudioDef> studios = readStudios();
        return readAccounts([&](Database &db) {
            std::optional<Recordset> rs = rightsTable(db, userId);
            qint16 result = -1;
            if (!rs)
                return result;
            ForEachRow(*rs, [&] {
                if (isDefaultOrBlocked(*rs))
                    return true;
                const auto group = LongField(*rs, QStringLiteral("StudioGroup"));
                for (const StudioDef &studio : studios) {
                    if (group != studio.countId)
                        continue;
                    const qint32 number = studio.studioNumber.value_or(-1);
                    if (number < 1 || number > 32767)
                        return true; // not a number a console can ask for
                    result = qint16(number);
                    return false;
                }
                return true; // the studio no longer exists
            });
            return result;
        });
    } catch (const std::exception &failure) {
        TraceError("Module1_FindFirstAvailGroupID", describe(failure));
        return -1;
    }
}

QByteArray GetAllowedGroups(qint32 userId)
{
    try {
        if (userId == -1) {
            QByteArray result;
            for (const StudioDef &studio : readStudios())
                result += ToAnsi(studio.name) + '\x03';
            return result;
        }
        return readAccounts([&](Database &db) {
            QByteArray result;
            std::optional<Recordset> rs = rightsTable(db, userId);
            if (!rs)
                return result;
            ForEachRow(*rs, [&] {
                if (!isDefaultOrBlocked(*rs))
                    result += ToAnsi(TextValue(*rs, QStringLiteral("StudioName"))) + '\x03';
                return true;
            });
            return result;
        });
    } catch (const std::exception &failure) {
        TraceError("Module1_GetAllowedGroups", describe(failure));
        return {};
    }
}
