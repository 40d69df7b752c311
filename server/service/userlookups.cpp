#include "server/service/userlookups.h"

#include "server/service/passworddigest.h"
#include "server/service/securitystore.h"

#include "server/engine/linehub.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"

#include <cstdio>

namespace {

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

const QString PasswordsTable = QStringLiteral("Passwords");

// Why the accounts could not be read at the last look; empty after a look that read them.
QString &accountsFailure()
{
    static QString failure;
    return failure;
}

// A look at the accounts failed: the first failure of a stretch is told where the operator
// sees it, since every login is refused until the accounts can be read again.
void accountsUnreadable(const QString &why)
{
    const bool told = !accountsFailure().isEmpty();
    accountsFailure() = why.isEmpty() ? QStringLiteral("unknown failure") : why;
    if (told)
        return;
    const QString text =
        QStringLiteral("The accounts in %1 cannot be read (%2). Every login is refused until "
                       "they can be read again.")
            .arg(SecurityDatabasePath(), accountsFailure());
    std::fprintf(stderr, "linehub: %s\n", qPrintable(text));
    std::fflush(stderr);
    if (MainWindow())
        MainWindow()->AppendLog(text + QStringLiteral("\r\n"));
}

bool nameMatches(const Recordset &rs, const QString &wanted)
{
    return SameLoginName(TextValue(rs, QStringLiteral("LoginName")), wanted);
}

qint32 countId(const Recordset &rs)
{
    const auto id = LongField(rs, QStringLiteral("CountID"));
    if (!id)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("An account has no CountID."));
    return *id;
}

QByteArray storedRights(const Recordset &rs)
{
    const QByteArray rights = RightsFromStored(rs.value(QStringLiteral("AccessRights")));
    if (rights.size() != AccessRightsLength)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("A stored access-rights value is not 12 characters."));
    return rights;
}

bool isDefaultOrBlocked(const Recordset &rs)
{
    return LongField(rs, QStringLiteral("StudioGroup")) == DefaultGroupID ||
           RightsFromStored(rs.value(QStringLiteral("AccessRights"))) == BlockedRights;
}

} // namespace

bool SameLoginName(const QString &stored, const QString &given)
{
    return TrimBlanks(stored).toUpper() == given.toUpper();
}

QString AccountsUnreadable()
{
    return accountsFailure();
}

QList<LoginCandidate> LoginCandidates(const QByteArray &loginName)
{
    try {
        Database db = Database::open(SecurityDatabasePath());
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
        accountsFailure().clear();
        return candidates;
    } catch (const PlatformError &failure) {
        accountsUnreadable(failure.description());
        throw;
    } catch (const std::exception &failure) {
        accountsUnreadable(describe(failure));
        throw;
    }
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
        Database db = Database::open(SecurityDatabasePath());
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
    } catch (const std::exception &failure) {
        TraceError("ConfigModule_GetUserID", describe(failure));
        return NoUserID;
    }
}

QByteArray GetAccessRights(qint32 userId, int studioNumber)
{
    try {
        std::optional<qint32> identity;
        for (const StudioDef &studio : ReadStudioDefs()) {
            if (studio.studioNumber == studioNumber) {
                identity = studio.countId;
                break;
            }
        }
        if (!identity)
            return UnknownStudioRights;

        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, UserTableName(userId));
        std::optional<QByteArray> result;
        const auto firstRowOf = [&](qint32 group) {
            ForEachRow(rs, [&] {
                if (LongField(rs, QStringLiteral("StudioGroup")) != group)
                    return true;
                result = storedRights(rs);
                return false;
            });
        };
        firstRowOf(*identity);
        if (!result)
            firstRowOf(DefaultGroupID);
        return result.value_or(NoRights);
    } catch (const std::exception &failure) {
        TraceError("WinsockInt_GetAccessRights", describe(failure));
        return NoRights;
    }
}

QByteArray GetUserRights(qint32 userId)
{
    try {
        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, PasswordsTable);
        QString profile;
        ForEachRow(rs, [&] {
            if (LongField(rs, QStringLiteral("CountID")) != userId)
                return true;
            profile = TrimBlanks(TextValue(rs, QStringLiteral("UserData"))) +
                      TrimBlanks(TextValue(rs, QStringLiteral("UserData2")));
            return false;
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
        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, UserTableName(userId));
        const QList<StudioDef> studios = ReadStudioDefs();
        qint16 result = -1;
        ForEachRow(rs, [&] {
            if (isDefaultOrBlocked(rs))
                return true;
            const auto group = LongField(rs, QStringLiteral("StudioGroup"));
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
    } catch (const std::exception &failure) {
        TraceError("Module1_FindFirstAvailGroupID", describe(failure));
        return -1;
    }
}

QByteArray GetAllowedGroups(qint32 userId)
{
    try {
        QByteArray result;
        if (userId == -1) {
            for (const StudioDef &studio : ReadStudioDefs())
                result += ToAnsi(studio.name) + '\x03';
            return result;
        }
        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, UserTableName(userId));
        ForEachRow(rs, [&] {
            if (!isDefaultOrBlocked(rs))
                result += ToAnsi(TextValue(rs, QStringLiteral("StudioName"))) + '\x03';
            return true;
        });
        return result;
    } catch (const std::exception &failure) {
        TraceError("Module1_GetAllowedGroups", describe(failure));
        return {};
    }
}
