/*
 * Decides whether a D-Bus call may be served, by how many calls its peer has made in the running
 * second and by the Unix user behind its unique name. admit() counts the call through
 * withinBound() and looks the sender up in uids_. A call from an unknown sender is parked in
 * waiting_ while the bus is asked, and learned() later runs or refuses what was parked. counted_
 * carries a count from withinBound() to the admit() of the same bus method, so that order matters.
 */
#include "server/service/dbuscaller.h"

#include "server/service/bushealth.h"

#include "common/trace.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

#include <utility>

namespace {
// Users of unique names known now. A unique name is never given out twice on one bus, and a name
// that leaves the bus is forgotten; past this many the store starts afresh, which costs only a
// question to the bus per caller.
constexpr qsizetype MaxKnownCallers = 4096;
// Calls that may wait for the bus to tell a caller's user: per caller, and callers in all.
constexpr qsizetype MaxWaitingPerCaller = 8;
// With 8 calls per caller, at most 32 x 8 = 256 calls are stored at once.
constexpr qsizetype MaxWaitingCallers = 32;
// Calls one peer may have served in a second.
constexpr int MaxCallsPerSecond = 200;
} // namespace

BusCallerGate::BusCallerGate(QObject *parent) : QObject(parent) {}

bool BusCallerGate::allowedUid(uint uid)
{
    // With Linehub running as user 1000, this admits 1000 and 0 and refuses 1001.
    return uid == ::geteuid() || uid == 0;
}

// Takes the connection and message themselves, not a QDBusContext, because learned() also refuses
// calls whose bus method returned long ago.
void BusCallerGate::refuse(const QDBusConnection &connection, const QDBusMessage &call,
                           const char *member, const QString &uidText)
{
    WriteTrace(QStringLiteral("%1 Error - Refused a caller of another user (%2)")
                   .arg(QLatin1String(member), uidText));
    connection.send(call.createErrorReply(QDBusError::AccessDenied,
                                          QStringLiteral("Linehub serves only its own user")));
}

BusCallerGate::Admission BusCallerGate::admit(QDBusContext &context, const char *member,
                                              std::function<QVariantList()> later)
{
    if (!context.calledFromDBus())
        return Admission::Now;
    // A count already made by the method's own withinBound() is used up here; otherwise the call
    // is counted now.
    if (!std::exchange(counted_, false) && !withinBound(context))
        return Admission::Refused;
    // withinBound() may just have set the flag again. Left set, it would let the next bus method's
    // call go uncounted.
    counted_ = false;
    const QString sender = context.message().service();
    const auto known = uids_.constFind(sender);
    if (known != uids_.constEnd()) {
        if (allowedUid(*known))
            return Admission::Now;
        refuse(context.connection(), context.message(), member, QString::number(*known));
        return Admission::Refused;
    }
    auto waiting = waiting_.find(sender);
    const bool asking = waiting != waiting_.end();
    // A ninth call of a waiting caller is refused, and so is the first call of a 33rd caller;
    // callers already waiting may still fill their own lists.
    if ((asking && waiting->size() >= MaxWaitingPerCaller) ||
        (!asking && waiting_.size() >= MaxWaitingCallers)) {
        context.sendErrorReply(QDBusError::LimitsExceeded,
                               QStringLiteral("Too many calls wait for Linehub"));
        return Admission::Refused;
    }
    // Without this QtDBus would answer with the method's placeholder result as soon as it returns,
    // ahead of the real reply.
    context.setDelayedReply(true);
    // The context describes this call only while the method runs, so message and connection are
    // copied. The member pointer is stored as it is and must outlive the wait; a string literal
    // does.
    Waiting entry{context.message(), context.connection(), std::move(later), member};
    if (asking) {
        waiting->append(std::move(entry));
        return Admission::Later;
    }
    // Only a sender's first waiting call gets this far and asks the bus; later ones join its list,
    // and one answer settles them all.
    waiting_.insert(sender, {std::move(entry)});
    QDBusConnection bus = context.connection();
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask.setArguments({sender});
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, sender] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> uid = *watcher;
        // A failed question, a timeout included, arrives as no uid.
        learned(sender, uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt);
    });
    return Admission::Later;
}

void BusCallerGate::learned(const QString &sender, std::optional<uint> uid)
{
    // The whole list leaves waiting_ before anything is run, and its calls are then handled in the
    // order they came.
    const QList<Waiting> calls = waiting_.take(sender);
    // A failure is not remembered, so the sender's next call asks the bus again.
    if (uid) {
        if (uids_.size() >= MaxKnownCallers)
            uids_.clear();
        uids_.insert(sender, *uid);
    }
    for (const Waiting &call : calls) {
        if (!uid) {
            // The caller has left the bus: nobody waits for the reply.
            continue;
        }
        if (!allowedUid(*uid)) {
            refuse(call.connection, call.call, call.member, QString::number(*uid));
            continue;
        }
        // The reply carries the result, then every argument back, as an immediate one does.
        try {
            // For AddObjectReference this gives four values: the bool result, then name, path and
            // group from the call. An action's later() gives an empty list, so its reply holds the
            // arguments alone.
            call.connection.send(call.call.createReply(call.later() + call.call.arguments()));
        } catch (const BusCallRefused &refused) {
            call.connection.send(call.call.createErrorReply(refused.name, refused.message));
        }
    }
}

bool BusCallerGate::withinBound(QDBusContext &context)
{
    if (!context.calledFromDBus())
        return true;
    BusHealth::took();
    const QString sender = context.message().service();
    // One window serves all peers: the first call at 1000 ms or more after its start opens a new
    // one and resets every peer's count.
    if (!second_.isValid() || second_.elapsed() >= 1000) {
        second_.start();
        calls_.clear();
    }
    const int calls = ++calls_[sender];
    if (calls <= MaxCallsPerSecond) {
        counted_ = true;
        return true;
    }
    // Call 200 is still served, call 201 is traced and refused, and from 202 on calls are refused
    // without a trace.
    if (calls == MaxCallsPerSecond + 1)
        WriteTrace(QStringLiteral("Linehub_BusService Error - More than %1 calls in a second "
                                  "from %2: the rest of the second's are refused")
                       .arg(MaxCallsPerSecond)
                       .arg(sender));
    context.sendErrorReply(QDBusError::LimitsExceeded,
                           QStringLiteral("Too many calls from one peer"));
    return false;
}

void BusCallerGate::forget(const QString &name)
{
    // Calls parked in waiting_ stay there; the bus's answer, or its failure, brings them to
    // learned().
    uids_.remove(name);
    calls_.remove(name);
}

void BusCallerGate::forgetAll()
{
    uids_.clear();
    // Parked calls are dropped without a reply, as the connection they would be answered on is the
    // replaced one.
    waiting_.clear();
    calls_.clear();
}

bool BusCallerOwns(QDBusContext &context, const QString &name, const char *member)
{
    if (!context.calledFromDBus())
        return true;
    const QString sender = context.message().service();
    // For an incoming call service() is the sender's unique name, so a well-known name is refused
    // even if the caller owns it.
    if (name == sender)
        return true;
    // The name is text chosen by the peer, so the trace takes at most 300 characters of it.
    WriteTrace(QStringLiteral("%1 Error - Refused a bus name that is not the caller's (%2 "
                              "named %3)")
                   .arg(QLatin1String(member), sender, name.left(300)));
    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("A console may name only its own bus name"));
    return false;
}
