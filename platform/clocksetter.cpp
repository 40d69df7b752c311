/*
 * Sets the clock with two asynchronous calls to the time service: setTime() reads whether network
 * time is on, and askToSet() sends the new time only when it is off. Each reply arrives through a
 * watcher and ends in finish(), which emits the result; errors of both calls get their text from
 * reasonFor(). The requested time and the interactive flag travel in the lambdas' captures, not in
 * members, so requests that overlap do not mix.
 */
#include "platform/clocksetter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace {
const QString Service = QStringLiteral("org.freedesktop.timedate1");
const QString Path = QStringLiteral("/org/freedesktop/timedate1");
const QString Interface = QStringLiteral("org.freedesktop.timedate1");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// An administrator's authorization dialog may stay open a while; the bus's usual 25 s would
// answer "no reply" under the person's hands.
constexpr int InteractiveTimeout = 5 * 60 * 1000;
} // namespace

SystemClockSetter::SystemClockSetter(QObject *parent)
    : ClockSetter(parent), bus_(QDBusConnection::systemBus())
{
}

// Known errors are matched by name, since messages are free text. Any other error gives its
// message, else its name, else a fixed sentence, so a refusal always carries a reason.
QString SystemClockSetter::reasonFor(const QString &errorName, const QString &errorMessage)
{
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return ClockSetReason::NotAllowed;
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return ClockSetReason::AuthorizationNeeded;
    if (errorName == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
        return ClockSetReason::NetworkTimeOn;
    // Nobody owns the service's name, its object is absent, or the bus itself is out of reach: to
    // the caller these are the same.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NoServer"))
        return ClockSetReason::NoTimeService;
    const QString message = errorMessage.isEmpty() ? errorName : errorMessage;
    return message.isEmpty() ? QStringLiteral("the time service did not say why") : message;
}

void SystemClockSetter::setTime(const QDateTime &when, bool interactive)
{
    if (!when.isValid()) {
        // Put off to the event loop, so that finished() does not come before this call returns;
        // with this object as context, the timer does nothing once it is destroyed.
        QTimer::singleShot(0, this, [this, when] {
            finish(when, ClockSetResult::Outcome::Refused, ClockSetReason::InvalidTime);
        });
        return;
    }

    QDBusMessage get =
        QDBusMessage::createMethodCall(Service, Path, Properties, QStringLiteral("Get"));
    get << Interface << QStringLiteral("NTP");
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, when, interactive](QDBusPendingCallWatcher *call) {
                // Deleted later because the watcher's own signal is still being delivered.
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // When the property cannot be read, the request ends here and no time is sent.
                if (reply.isError()) {
                    finish(when, ClockSetResult::Outcome::Refused,
                           reasonFor(reply.error().name(), reply.error().message()));
                    return;
                }
                // Get wraps the property in a variant, so the boolean is unwrapped twice: from the
                // reply, then from the variant.
                if (reply.value().variant().toBool()) {
                    finish(when, ClockSetResult::Outcome::NetworkTimeOn,
                           ClockSetReason::NetworkTimeOn);
                    return;
                }
                askToSet(when, interactive);
            });
}

void SystemClockSetter::askToSet(const QDateTime &when, bool interactive)
{
    // SetTime takes a signed 64-bit integer and two booleans, hence the qlonglong: 1700000000000
    // ms is sent as 1700000000000000.
    QDBusMessage set =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("SetTime"));
    // Microseconds since the epoch in UTC, absolute (relative false).
    set << qlonglong(when.toMSecsSinceEpoch() * 1000) << false << interactive;
    // The argument tells the service, this flag marks the message itself; both follow the same
    // value, so a background request allows no dialog in either place.
    set.setInteractiveAuthorizationAllowed(interactive);
    // -1 keeps the bus library's usual time-out; an interactive call waits up to 300000 ms.
    auto *watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(set, interactive ? InteractiveTimeout : -1), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, when](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<> reply = *call;
                if (reply.isError()) {
                    // Network time may have been switched on since the property was read. The
                    // service then refuses, and the reason text turns that into the same outcome
                    // as the earlier check.
                    const QString reason = reasonFor(reply.error().name(), reply.error().message());
                    finish(when,
                           reason == ClockSetReason::NetworkTimeOn
                               ? ClockSetResult::Outcome::NetworkTimeOn
                               : ClockSetResult::Outcome::Refused,
                           reason);
                    return;
                }
                finish(when, ClockSetResult::Outcome::Done, QString());
            });
}

// Every path of a request ends here; the requested time goes back with the result, so a receiver
// can tell which request it answers.
void SystemClockSetter::finish(const QDateTime &when, ClockSetResult::Outcome outcome,
                               const QString &reason)
{
    Q_EMIT finished(ClockSetResult{outcome, reason, when});
}
