#include "server/service/userlookups.h"

#include "server/service/passworddigest.h"
#include "server/service/securitystore.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"

namespace {

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

const QString PasswordsTable = QStringLiteral("Passwords");

bool nameMatches(const Recordset &rs, const QString &wantedUpper)
{
    return TrimBlanks(TextValue(rs, QStringLiteral("LoginName"))).toUpper() == wantedUpper;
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

qint32 CheckPassDatabase(const QByteArray &loginName, const QByteArray &password)
{
    try {
        Database db = Database::open(SecurityDatabasePath());
        Recordset rs(db, PasswordsTable);
        const QString wanted = FromAnsi(loginName).toUpper();
        qint32 result = NoUserID;
        bool storedInClear = false;
        ForEachRow(rs, [&] {
            if (!nameMatches(rs, wanted))
                return true;
            const QVariant value = rs.value(QStringLiteral("Password"));
            if (value.isNull())
                return true; // an account without a password admits nobody
            const QByteArray stored = ToAnsi(value.toString());
            const bool digest = IsPasswordDigest(stored);
            const bool match = digest ? VerifyPasswordDigest(password, stored)
                                      : ClearPasswordMatches(password, TrimBlanks(stored));
            if (!match)
                return true;
            result = countId(rs);
            storedInClear = !digest;
            return false;
        });
        if (storedInClear) {
            // A password from an older store: the typed one equals it trimmed, so its digest
            // takes the clear value's place. The login stands even if that cannot be written.
            try {
                rs.edit();
                rs.setValue(QStringLiteral("Password"),
                            QString::fromLatin1(MakePasswordDigest(password)));
                rs.update();
            } catch (const std::exception &failure) {
                TraceError("ConfigModule_CheckPassDatabase", describe(failure));
            }
        }
        return result;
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
        const QString wanted = FromAnsi(loginName).toUpper();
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
