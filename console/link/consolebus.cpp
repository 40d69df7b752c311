#include "console/link/consolebus.h"

#include "platform/errors.h"

#include <QDBusError>

namespace {
// Connections are known to Qt by name; each console's must be a name of its own.
QString nextConnectionName()
{
    static int made = 0;
    return QStringLiteral("cuebird-console-%1").arg(++made);
}
} // namespace

std::shared_ptr<ConsoleBus> ConsoleBus::open(const QString &address)
{
    const QString name = nextConnectionName();
    QDBusConnection connection =
        address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                          : QDBusConnection::connectToBus(address, name);
    if (!connection.isConnected()) {
        const QString reason = connection.lastError().message();
        QDBusConnection::disconnectFromBus(name);
        throw PlatformError(ErrorCode::CannotCreateObject,
                            PlatformError::standardDescription(ErrorCode::CannotCreateObject) +
                                QStringLiteral(" (no session bus: %1)").arg(reason));
    }
    return std::shared_ptr<ConsoleBus>(new ConsoleBus(connection));
}

ConsoleBus::ConsoleBus(const QDBusConnection &connection) : connection_(connection) {}

ConsoleBus::~ConsoleBus()
{
    QDBusConnection::disconnectFromBus(connection_.name());
}
