#include "server/service/dbusservice.h"

#include "common/dbusnames.h"
#include "server/service/busconsole.h"
#include "server/service/bushealth.h"
#include "server/service/dbuscaller.h"
#include "server/service/dbuscbserverclass.h"
#include "server/service/dbusserialinput.h"

#include "common/trace.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

BusService::BusService(QObject *parent)
    : QObject(parent), gate_(new BusCallerGate(this)),
      serialInput_(new BusSerialInput(gate_, this)),
      serverClass_(new BusCBServerClass(gate_, this)), health_(new BusHealth(this))
{
    connect(health_, &BusHealth::stalled, this, &BusService::replaceConnection,
            Qt::QueuedConnection);
    // The object path parameters must be known by name before the bus asks what the
    // objects offer.
    qRegisterMetaType<QDBusObjectPath>();
}

BusService::~BusService()
{
    stop();
}

bool BusService::start(const QDBusConnection &connection, const QString &address)
{
    stop();
    address_ = address;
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
    serving_ = this;
    // Peers that leave the bus, told by the bus daemon itself: their registrations go at once.
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                SLOT(nameOwnerChanged(QString, QString, QString)));
    // Another process may hold the name for a while (a Linehub that is still ending, or a
    // stranger): Linehub waits in the name's queue instead of giving up on the bus for good.
    QDBusConnectionInterface *names = bus.interface();
    connect(names, &QDBusConnectionInterface::serviceRegistered, this, &BusService::nameAcquired,
            Qt::UniqueConnection);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(LinehubBus::serviceName(), QDBusConnectionInterface::QueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    health_->watch(bus);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        ownsName_ = true;
    } else if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceQueued) {
        queued_ = true;
        WriteTrace(QStringLiteral("Linehub_BusService Error - %1 is owned by another process; "
                                  "Linehub takes it when that process lets it go")
                       .arg(LinehubBus::serviceName()));
    } else {
        WriteTrace(QStringLiteral("Linehub_BusService Error - Cannot own %1: %2")
                       .arg(LinehubBus::serviceName(), reply.error().message()));
    }
    return ownsName_;
}

void BusService::replaceConnection()
{
    if (!connection_)
        return;
    QDBusConnection old = *connection_;
    const QString address = address_;
    // Nothing may wait on the old connection: it reads no answer.
    withdraw(false);
    // Its peers' registrations and pending calls belong to the old connection.
    BusConsole::ForgetAll();
    gate_->forgetAll();
    const QString name = QStringLiteral("linehub-bus-%1").arg(++replaced_);
    const QDBusConnection fresh =
        address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                          : QDBusConnection::connectToBus(address, name);
    // The fresh connection waits in the name's queue unless the old one has gone already; the
    // old one lets the name go without waiting for an answer, and the bus hands it over.
    const bool owns = start(fresh, address);
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release.setArguments({LinehubBus::serviceName()});
    release.setAutoStartService(false);
    old.send(release);
    const QString oldName = old.name();
    old = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(oldName);
    if (owns)
        WriteTrace(QStringLiteral("Linehub_BusService - A fresh bus connection owns %1")
                       .arg(LinehubBus::serviceName()));
}

void BusService::nameAcquired(const QString &name)
{
    if (name != LinehubBus::serviceName() || !queued_)
        return;
    queued_ = false;
    ownsName_ = true;
    WriteTrace(QStringLiteral("Linehub_BusService - %1 is now owned by Linehub").arg(name));
}

void BusService::nameOwnerChanged(const QString &name, const QString &oldOwner,
                                  const QString &newOwner)
{
    Q_UNUSED(oldOwner)
    if (!newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
        return;
    gate_->forget(name);
    BusConsole::Left(name);
}

void BusService::TellConfigurationApplied()
{
    if (!serving_ || !serving_->connection_)
        return;
    QDBusConnection bus = *serving_->connection_;
    if (!bus.send(QDBusMessage::createSignal(LinehubBus::serverClassPath(),
                                             LinehubBus::serverClassInterface(),
                                             LinehubBus::configurationAppliedSignal())))
        WriteTrace(QStringLiteral("Linehub_BusService Error - The consoles on the bus could not "
                                  "be told of the apply: ") +
                   bus.lastError().message());
}

void BusService::withdraw(bool releaseName)
{
    health_->stop();
    if (serving_ == this)
        serving_ = nullptr;
    if (!connection_)
        return;
    QDBusConnection bus = *connection_;
    if (QDBusConnectionInterface *names = bus.interface())
        names->disconnect(this);
    bus.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                   this, SLOT(nameOwnerChanged(QString, QString, QString)));
    if (releaseName && (ownsName_ || queued_))
        bus.unregisterService(LinehubBus::serviceName());
    ownsName_ = false;
    queued_ = false;
    bus.unregisterObject(LinehubBus::serialInputPath());
    bus.unregisterObject(LinehubBus::serverClassPath());
    connection_.reset();
}
