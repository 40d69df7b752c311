/*
 * Opens named D-Bus connections on a worker thread, passes each to a callback, and holds back
 * closing while any open is still running. Both open() and close() share a count and a list of
 * names without a lock, so they must be called from one thread, whose event loop delivers the
 * finished signal.
 */
#include "platform/busopener.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace {

int underWay = 0;
QStringList closeLater;

void closeWhenFree()
{
    if (underWay > 0)
        return;
    const QStringList names = std::exchange(closeLater, {});
    for (const QString &name : names)
        QDBusConnection::disconnectFromBus(name);
}

} // namespace

void BusOpener::open(const QString &address, const QString &name, QObject *context,
                     std::function<void(const QDBusConnection &)> done)
{
    using Opened = std::optional<QDBusConnection>;
    ++underWay;
    // Not the context's child: a context that goes first still has the connection closed.
    auto *opening = new QFutureWatcher<Opened>();
    QObject::connect(opening, &QFutureWatcher<Opened>::finished,
                     [opening, wanted = QPointer<QObject>(context), done = std::move(done), name] {
                         opening->deleteLater();
                         const Opened opened = opening->result();
                         // Counting down before the callback lets a close() made inside it take
                         // effect at once when no other open is running.
                         --underWay;
                         if (wanted)
                             done(*opened);
                         else
                             closeLater << name;
                         closeWhenFree();
                     });
    // The future is set after connecting, so that a quick finish cannot be missed.
    opening->setFuture(QtConcurrent::run([address, name]() -> Opened {
        if (address.isEmpty())
            return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        return QDBusConnection::connectToBus(address, name);
    }));
}

bool BusOpener::opening()
{
    return underWay > 0;
}

void BusOpener::close(const QString &name)
{
    closeLater << name;
    closeWhenFree();
}
