/*
 * Serves a time service over D-Bus that records SetTime calls and answers them as the test
 * chooses. start() points this process's system bus at a private one, checks that the two are the
 * same bus, and then exports the object and takes its name on a second connection. withdraw() and
 * restore() find that connection again by its name. service() and reset() need the object that
 * start() creates.
 */
#include "tests/support/timedatestandin.h"

#include <QDBusConnection>
#include <QDBusMessage>

void TimedateStandIn::SetTime(qlonglong usec_utc, bool relative, bool interactive)
{
    calls.append({usec_utc, relative, interactive, message().isInteractiveAuthorizationAllowed()});
    // Without an error reply here, QtDBus answers the call with an empty reply when the slot
    // returns.
    if (!errorName.isEmpty())
        sendErrorReply(errorName, QStringLiteral("Stand-in refusal"));
}

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.timedate1");

QString busId(const QDBusConnection &bus)
{
    return bus
        .call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))
        .arguments()
        .value(0)
        .toString();
}

bool failed(const char *why)
{
    qWarning("time service stand-in: %s", why);
    return false;
}

} // namespace

TimedateBus::~TimedateBus()
{
    QDBusConnection::disconnectFromBus(m_connection);
    m_service.reset();
}

bool TimedateBus::start()
{
    if (!m_bus.start())
        return failed("no private bus");
    const QString address = m_bus.address();
    if (address.isEmpty())
        return failed("the private bus has no address");
    // Has to come before the first systemBus() call: Qt opens that connection once and then keeps
    // it, so a later change of the variable would have no effect.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toLocal8Bit());

    QDBusConnection serviceBus = QDBusConnection::connectToBus(address, m_connection);
    if (!serviceBus.isConnected())
        return failed("no connection to the private bus");
    // This process's "system bus" is the private one, or nothing may go on.
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return failed("no system bus");
    // A bus has one id for all its connections, so equal ids mean that both connections reach the
    // same daemon.
    const QString systemId = busId(system);
    if (systemId.isEmpty() || systemId != busId(serviceBus))
        return failed("the system bus is not the private one");

    m_service = std::make_unique<TimedateStandIn>();
    if (!serviceBus.registerObject(QStringLiteral("/org/freedesktop/timedate1"), m_service.get(),
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties))
        return failed("the object could not be registered");
    if (!serviceBus.registerService(ServiceName))
        return failed("the service name could not be taken");
    return true;
}

void TimedateBus::reset()
{
    m_service->ntpOn = false;
    m_service->errorName.clear();
    m_service->calls.clear();
}

bool TimedateBus::withdraw()
{
    return QDBusConnection(m_connection).unregisterService(ServiceName);
}

bool TimedateBus::restore()
{
    return QDBusConnection(m_connection).registerService(ServiceName);
}
