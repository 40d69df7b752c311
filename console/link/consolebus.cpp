#include "console/link/consolebus.h"

#include "platform/busprobe.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QDBusError>

namespace {
// Connections are known to Qt by name; each console's must be a name of its own.
QString nextConnectionName()
{
    static int made = 0;
    return QStringLiteral("cuebird-console-%1").arg(++made);
}

[[noreturn]] void noBus(const QString &reason)
{
    throw PlatformError(ErrorCode::CannotCreateObject,
                        PlatformError::standardDescription(ErrorCode::CannotCreateObject) +
                            QStringLiteral(" (no session bus: %1)").arg(reason));
}

// How often a wait for a silent daemon looks up from its events; it lasts as long as the daemon
// is silent and the connection wanted.
constexpr int WaitSliceMs = 3600 * 1000;
} // namespace

std::shared_ptr<ConsoleBus> ConsoleBus::open(const QString &address,
                                             const std::function<bool()> &stillWanted)
{
    {
        BusProbe probe(address);
        const auto settled = [&] {
            return probe.outcome() != BusProbe::Outcome::Waiting || (stillWanted && !stillWanted());
        };
        while (!waitUntil(settled, WaitSliceMs)) {
        }
        if (probe.outcome() == BusProbe::Outcome::Unreachable)
            noBus(probe.reason());
        if (probe.outcome() == BusProbe::Outcome::Waiting)
            return nullptr;
    }
    const QString name = nextConnectionName();
    QDBusConnection connection =
        address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                          : QDBusConnection::connectToBus(address, name);
    if (!connection.isConnected()) {
        const QString reason = connection.lastError().message();
        QDBusConnection::disconnectFromBus(name);
        noBus(reason);
    }
    return std::shared_ptr<ConsoleBus>(new ConsoleBus(connection));
}

ConsoleBus::ConsoleBus(const QDBusConnection &connection) : connection_(connection) {}

ConsoleBus::~ConsoleBus()
{
    QDBusConnection::disconnectFromBus(connection_.name());
}
