#include "console/link/linehubbus.h"

#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"

#include "common/dbusnames.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QStringList>

namespace {
// Linehub answers between its other events; a nested wait of its own may hold an answer a
// while, but not this long.
constexpr int CallTimeoutMs = 25000;
// A try of the link's own waits this long for an answer.
constexpr int BriefTimeoutMs = 5000;
// Starting Linehub opens its databases and its Pods before it first lets events run.
constexpr int StartTimeoutMs = 60000;
// The bus ends a call that gets no answer itself; this only guards against a lost wake-up.
constexpr int WaitMarginMs = 5000;

// Sends `call` and waits for the answer while other events run. A failure comes back as an
// error message.
QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &call, int timeoutMs)
{
    QDBusConnection bus = connection;
    const QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    // The watcher's signal wakes the wait once the answer is in.
    QDBusPendingCallWatcher watcher(pending);
    bool finished = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                     [&finished] { finished = true; });
    if (!waitUntil([&] { return finished || pending.isFinished(); }, timeoutMs + WaitMarginMs))
        return call.createErrorReply(QDBusError::NoReply,
                                     QStringLiteral("Linehub did not answer in time"));
    return pending.reply();
}

QDBusMessage linehubCall(const QString &path, const QString &interface, const QString &member,
                         const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(LinehubBus::serviceName(), path, interface, member);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    return call;
}

int timeoutFor(LinehubWait wait)
{
    return wait == LinehubWait::Brief ? BriefTimeoutMs : CallTimeoutMs;
}

LinehubWait waitFor(LinehubReach reach)
{
    return reach == LinehubReach::RunningOnly ? LinehubWait::Brief : LinehubWait::Full;
}

QString failure(const QString &member, const QDBusMessage &reply)
{
    return QStringLiteral("%1 failed: %2 (%3)")
        .arg(member, reply.errorMessage(), reply.errorName());
}

// Whether an error reply to a call of Linehub's name is the bus saying that nobody holds it.
bool nobodyHolds(const QString &errorName)
{
    static const QStringList names{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
    };
    return names.contains(errorName) ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

// Makes sure Linehub owns its name, letting the bus start it unless `reach` says otherwise:
// what creating one of its objects means.
void reachLinehub(const std::shared_ptr<ConsoleBus> &bus, LinehubReach reach)
{
    QDBusMessage ping = QDBusMessage::createMethodCall(
        LinehubBus::serviceName(), LinehubBus::serialInputPath(),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const bool mayStart = reach == LinehubReach::StartIfNeeded;
    ping.setAutoStartService(mayStart);
    const QDBusMessage reply = callAndWait(bus->connection(), ping,
                                           mayStart ? StartTimeoutMs : timeoutFor(waitFor(reach)));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    const QString why = QStringLiteral(" (%1: %2)").arg(reply.errorName(), reply.errorMessage());
    // The bus's own word that nobody holds the name (none, none to start, a start that failed
    // or never took the name) or that there is no bus: the server cannot be found. Anything
    // else came from a holder of the name, or is no answer in time (from a holder, or from a
    // daemon that is slow or stopped): the link has failed and tries again, but the server may
    // be there. Asking the daemon now would wait on it once more.
    if (!nobodyHolds(reply.errorName()))
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 did not answer as Linehub does").arg(LinehubBus::serviceName()) +
                why);
    throw PlatformError(ErrorCode::CannotCreateObject,
                        PlatformError::standardDescription(ErrorCode::CannotCreateObject) + why);
}

// The result of a reply, which must be of type T.
template <typename T> T result(const QString &member, const QDBusMessage &reply)
{
    const QVariant first = reply.arguments().value(0);
    if (first.metaType() != QMetaType::fromType<T>())
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 failed: Linehub answered \"%2\"").arg(member, reply.signature()));
    return first.value<T>();
}

QVariant n(qint16 value)
{
    return QVariant::fromValue(value);
}

QVariant i(qint32 value)
{
    return QVariant::fromValue(value);
}

QVariant ay(const QByteArray &value)
{
    return QVariant::fromValue(value);
}
} // namespace

SerialInputProxy::SerialInputProxy(std::shared_ptr<ConsoleBus> bus, LinehubReach reach)
    : bus_(std::move(bus)), wait_(waitFor(reach))
{
    reachLinehub(bus_, reach);
}

QDBusMessage SerialInputProxy::call(const QString &member, const QVariantList &arguments)
{
    const QDBusMessage reply =
        callAndWait(bus_->connection(),
                    linehubCall(LinehubBus::serialInputPath(), LinehubBus::serialInputInterface(),
                                member, arguments),
                    timeoutFor(wait_));
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw PlatformError(reply.errorName() == QDBusError::errorString(QDBusError::LimitsExceeded)
                                ? ErrorCode::ServerBusy
                                : ErrorCode::Generic,
                            failure(member, reply));
    return reply;
}

QByteArray SerialInputProxy::text(const QString &member, const QVariantList &arguments)
{
    return result<QByteArray>(member, call(member, arguments));
}

QByteArray SerialInputProxy::GetStudioNames()
{
    return text(QStringLiteral("GetStudioNames"), {});
}

QByteArray SerialInputProxy::GetStudioStatus(qint16 StdGrp)
{
    return text(QStringLiteral("GetStudioStatus"), {n(StdGrp)});
}

QByteArray SerialInputProxy::GetTimes(qint16 StdGrp)
{
    return text(QStringLiteral("GetTimes"), {n(StdGrp)});
}

QDBusPendingCall SerialInputProxy::AskTimes(qint16 StdGrp)
{
    return bus_->connection().asyncCall(linehubCall(LinehubBus::serialInputPath(),
                                                    LinehubBus::serialInputInterface(),
                                                    QStringLiteral("GetTimes"), {n(StdGrp)}),
                                        timeoutFor(wait_));
}

QByteArray SerialInputProxy::TimesOf(const QDBusMessage &reply)
{
    const QString member = QStringLiteral("GetTimes");
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw PlatformError(ErrorCode::Generic, failure(member, reply));
    return result<QByteArray>(member, reply);
}

QByteArray SerialInputProxy::OutputSerialPort(qint16 StudGrp)
{
    return text(QStringLiteral("OutputSerialPort"), {n(StudGrp)});
}

qint16 SerialInputProxy::GetPodType(qint16 StudGrp)
{
    const QString member = QStringLiteral("GetPodType");
    return result<qint16>(member, call(member, {n(StudGrp)}));
}

QByteArray SerialInputProxy::GetLineNumbers(qint16 StudGrp)
{
    return text(QStringLiteral("GetLineNumbers"), {n(StudGrp)});
}

void SerialInputProxy::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal)
{
    call(QStringLiteral("SetNextCall"), {n(TheNextCallValue), n(TheMessageGroupVal)});
}

void SerialInputProxy::SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue)
{
    call(QStringLiteral("SetInputSerialPort"), {n(StudGrp), ay(VNewValue)});
}

void SerialInputProxy::SetCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                           const QByteArray &VNewValue)
{
    call(QStringLiteral("SetCallerDataServer"), {n(Linenumber), n(StudGrp), ay(VNewValue)});
}

void SerialInputProxy::SetMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                           qint32 TheForeColor, const QByteArray &VNewValue)
{
    call(QStringLiteral("SetMessageGroupData"),
         {n(MessageGroupNumber), i(TheBackColor), i(TheForeColor), ay(VNewValue)});
}

CBServerProxy::CBServerProxy(std::shared_ptr<ConsoleBus> bus, LinehubReach reach)
    : bus_(std::move(bus)), wait_(waitFor(reach))
{
    reachLinehub(bus_, reach);
}

bool CBServerProxy::reference(const QString &member, const BusClientClass &Caller, qint16 StudGrp)
{
    const QDBusMessage reply = callAndWait(
        bus_->connection(),
        linehubCall(LinehubBus::serverClassPath(), LinehubBus::serverClassInterface(), member,
                    {Caller.busName(), QVariant::fromValue(Caller.path()), n(StudGrp)}),
        timeoutFor(wait_));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    const QVariant first = reply.arguments().value(0);
    return first.metaType() == QMetaType::fromType<bool>() && first.toBool();
}

bool CBServerProxy::AddObjectReference(const BusClientClass &Caller, qint16 StudGrp)
{
    return reference(QStringLiteral("AddObjectReference"), Caller, StudGrp);
}

bool CBServerProxy::DropObjectReference(const BusClientClass &Caller, qint16 StudGrp)
{
    return reference(QStringLiteral("DropObjectReference"), Caller, StudGrp);
}

QDBusPendingCall CBServerProxy::HasObjectReference(const BusClientClass &Caller, qint16 StudGrp)
{
    return bus_->connection().asyncCall(
        linehubCall(LinehubBus::serverClassPath(), LinehubBus::serverClassInterface(),
                    LinehubBus::registrationCheckMethod(),
                    {Caller.busName(), QVariant::fromValue(Caller.path()), n(StudGrp)}),
        BriefTimeoutMs);
}

RegistrationCheck RegistrationCheckOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
                   ? RegistrationCheck::Held
                   : RegistrationCheck::Unknown;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return RegistrationCheck::Unknown;
    const QVariant first = reply.arguments().value(0);
    if (first.metaType() != QMetaType::fromType<bool>())
        return RegistrationCheck::Unknown;
    return first.toBool() ? RegistrationCheck::Held : RegistrationCheck::Dropped;
}
