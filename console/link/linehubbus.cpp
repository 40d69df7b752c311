#include "console/link/linehubbus.h"

#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"

#include "common/dbusnames.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace {
// Linehub answers between its other events; a nested wait of its own may hold an answer a
// while, but not this long.
constexpr int CallTimeoutMs = 25000;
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

QString failure(const QString &member, const QDBusMessage &reply)
{
    return QStringLiteral("%1 failed: %2 (%3)")
        .arg(member, reply.errorMessage(), reply.errorName());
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
    const QDBusMessage reply =
        callAndWait(bus->connection(), ping, mayStart ? StartTimeoutMs : CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw PlatformError(
            ErrorCode::CannotCreateObject,
            PlatformError::standardDescription(ErrorCode::CannotCreateObject) +
                QStringLiteral(" (%1: %2)").arg(reply.errorName(), reply.errorMessage()));
}

QDBusMessage callSerialInput(const std::shared_ptr<ConsoleBus> &bus, const QString &member,
                             const QVariantList &arguments)
{
    const QDBusMessage reply =
        callAndWait(bus->connection(),
                    linehubCall(LinehubBus::serialInputPath(), LinehubBus::serialInputInterface(),
                                member, arguments),
                    CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw PlatformError(ErrorCode::Generic, failure(member, reply));
    return reply;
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
    : bus_(std::move(bus))
{
    reachLinehub(bus_, reach);
}

QByteArray SerialInputProxy::text(const QString &member, const QVariantList &arguments)
{
    return result<QByteArray>(member, callSerialInput(bus_, member, arguments));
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

QByteArray SerialInputProxy::OutputSerialPort(qint16 StudGrp)
{
    return text(QStringLiteral("OutputSerialPort"), {n(StudGrp)});
}

qint16 SerialInputProxy::GetPodType(qint16 StudGrp)
{
    const QString member = QStringLiteral("GetPodType");
    return result<qint16>(member, callSerialInput(bus_, member, {n(StudGrp)}));
}

QByteArray SerialInputProxy::GetLineNumbers(qint16 StudGrp)
{
    return text(QStringLiteral("GetLineNumbers"), {n(StudGrp)});
}

void SerialInputProxy::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal)
{
    callSerialInput(bus_, QStringLiteral("SetNextCall"),
                    {n(TheNextCallValue), n(TheMessageGroupVal)});
}

void SerialInputProxy::SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue)
{
    callSerialInput(bus_, QStringLiteral("SetInputSerialPort"), {n(StudGrp), ay(VNewValue)});
}

void SerialInputProxy::SetCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                           const QByteArray &VNewValue)
{
    callSerialInput(bus_, QStringLiteral("SetCallerDataServer"),
                    {n(Linenumber), n(StudGrp), ay(VNewValue)});
}

void SerialInputProxy::SetMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                           qint32 TheForeColor, const QByteArray &VNewValue)
{
    callSerialInput(bus_, QStringLiteral("SetMessageGroupData"),
                    {n(MessageGroupNumber), i(TheBackColor), i(TheForeColor), ay(VNewValue)});
}

CBServerProxy::CBServerProxy(std::shared_ptr<ConsoleBus> bus, LinehubReach reach)
    : bus_(std::move(bus))
{
    reachLinehub(bus_, reach);
}

bool CBServerProxy::reference(const QString &member, const BusClientClass &Caller, qint16 StudGrp)
{
    const QDBusMessage reply = callAndWait(
        bus_->connection(),
        linehubCall(LinehubBus::serverClassPath(), LinehubBus::serverClassInterface(), member,
                    {Caller.busName(), QVariant::fromValue(Caller.path()), n(StudGrp)}),
        CallTimeoutMs);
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
