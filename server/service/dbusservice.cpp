#include "server/service/dbusservice.h"

#include "common/dbusnames.h"
#include "server/service/dbuscbserverclass.h"
#include "server/service/dbusserialinput.h"

#include "common/trace.h"

#include <QDBusObjectPath>

BusService::BusService(QObject *parent)
    : QObject(parent), serialInput_(new BusSerialInput(this)),
      serverClass_(new BusCBServerClass(this))
{
    // The object path parameters must be known by name before the bus asks what the
    // objects offer.
    qRegisterMetaType<QDBusObjectPath>();
}

BusService::~BusService()
{
    stop();
}

bool BusService::start(const QDBusConnection &connection)
{
    stop();
    if (!connection.isConnected()) {
        WriteTrace(QStringLiteral("Linehub_BusService Error - No session bus: ") +
                   connection.lastError().message());
        return false;
    }
    connection_ = connection;
    QDBusConnection bus = *connection_;
    const auto exported = QDBusConnection::ExportScriptableSlots;
    if (!bus.registerObject(LinehubBus::serialInputPath(), serialInput_, exported) ||
        !bus.registerObject(LinehubBus::serverClassPath(), serverClass_, exported)) {
        WriteTrace(QStringLiteral("Linehub_BusService Error - Cannot export the objects"));
        stop();
        return false;
    }
    ownsName_ = bus.registerService(LinehubBus::serviceName());
    if (!ownsName_)
        WriteTrace(QStringLiteral("Linehub_BusService Error - Cannot own %1: %2")
                       .arg(LinehubBus::serviceName(), bus.lastError().message()));
    return ownsName_;
}

void BusService::stop()
{
    if (!connection_)
        return;
    QDBusConnection bus = *connection_;
    if (ownsName_)
        bus.unregisterService(LinehubBus::serviceName());
    ownsName_ = false;
    bus.unregisterObject(LinehubBus::serialInputPath());
    bus.unregisterObject(LinehubBus::serverClassPath());
    connection_.reset();
}
