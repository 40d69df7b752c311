#include "server/service/dbuscaller.h"

#include "common/trace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QHash>

#include <unistd.h>

namespace {
// A unique bus name is never given out twice on one bus, so its user id can be kept. The
// cache is emptied now and then so that a long run with many short-lived callers stays small.
constexpr int MaxRemembered = 1000;

std::optional<uint> callerUid(const QDBusContext &context)
{
    static QHash<QString, uint> known;
    const QString sender = context.message().service();
    const auto found = known.constFind(sender);
    if (found != known.constEnd())
        return *found;
    QDBusConnectionInterface *bus = context.connection().interface();
    if (!bus)
        return std::nullopt;
    const QDBusReply<uint> uid = bus->serviceUid(sender);
    if (!uid.isValid())
        return std::nullopt;
    if (known.size() >= MaxRemembered)
        known.clear();
    known.insert(sender, uid.value());
    return uid.value();
}
} // namespace

bool BusCallerAllowed(const QDBusContext &context, const char *member)
{
    if (!context.calledFromDBus())
        return true;
    const auto uid = callerUid(context);
    if (uid && (*uid == ::geteuid() || *uid == 0))
        return true;
    WriteTrace(
        QStringLiteral("%1 Error - Refused a caller of another user (%2)")
            .arg(QLatin1String(member), uid ? QString::number(*uid) : QStringLiteral("unknown")));
    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("Linehub serves only its own user"));
    return false;
}

bool BusCallerOwns(const QDBusContext &context, const QString &name, const char *member)
{
    if (!context.calledFromDBus())
        return true;
    const QString sender = context.message().service();
    if (name == sender)
        return true;
    // A well-known name is the caller's while the bus gives the caller as its owner; a unique
    // name is only ever its own connection's.
    if (!name.startsWith(QLatin1Char(':'))) {
        if (QDBusConnectionInterface *bus = context.connection().interface()) {
            const QDBusReply<QString> owner = bus->serviceOwner(name);
            if (owner.isValid() && owner.value() == sender)
                return true;
        }
    }
    WriteTrace(QStringLiteral("%1 Error - Refused a bus name that is not the caller's (%2 "
                              "named %3)")
                   .arg(QLatin1String(member), sender, name.left(300)));
    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("A console may name only its own bus name"));
    return false;
}
