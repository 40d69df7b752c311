#include "console/link/consolebus.h"

#include "platform/busopener.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QDBusError>
#include <QDeadlineTimer>
#include <QObject>

#include <optional>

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

// A daemon that did not answer in time is there: the try failed and the link tries again.
[[noreturn]] void noAnswer(const QString &reason)
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("The bus daemon did not answer: %1").arg(reason));
}

// The bus library gives the daemon 25 s for its greeting and Hello; the window waits for that
// answer a little longer, then counts the try as failed.
constexpr int OpenWaitMs = 30000;
} // namespace

std::shared_ptr<ConsoleBus> ConsoleBus::open(const QString &address,
                                             const std::function<bool()> &stillWanted)
{
    const auto unwanted = [&] { return stillWanted && !stillWanted(); };
    const QDeadlineTimer bound(OpenWaitMs);
    // One open at a time in the program: another one's would hold this one up in Qt's bus thread
    // anyway, and a daemon that never answers gets no pile of them.
    if (!waitUntil([&] { return !BusOpener::opening() || unwanted(); },
                   int(bound.remainingTime())))
        noAnswer(QStringLiteral("an earlier connection is still being opened"));
    if (unwanted())
        return nullptr;
    const QString name = nextConnectionName();
    // Gone when the wait ends: a connection that comes later is closed.
    QObject waiting;
    std::optional<QDBusConnection> opened;
    BusOpener::open(address, name, &waiting,
                    [&opened](const QDBusConnection &connection) { opened = connection; });
    const bool settled = waitUntil([&] { return opened || unwanted(); },
                                   int(qMax<qint64>(bound.remainingTime(), 0)));
    if (!opened) {
        if (settled)
            return nullptr;
        noAnswer(QStringLiteral("no connection in %1 s").arg(OpenWaitMs / 1000));
    }
    if (!opened->isConnected()) {
        const QDBusError error = opened->lastError();
        opened.reset();
        BusOpener::close(name);
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
            error.type() == QDBusError::TimedOut)
            noAnswer(error.message());
        noBus(error.message());
    }
    return std::shared_ptr<ConsoleBus>(new ConsoleBus(*opened));
}

ConsoleBus::ConsoleBus(const QDBusConnection &connection) : connection_(connection) {}

ConsoleBus::~ConsoleBus()
{
    BusOpener::close(connection_.name());
}
