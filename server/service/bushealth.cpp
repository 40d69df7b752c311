#include "server/service/bushealth.h"

#include "common/trace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSocketNotifier>

#include <dlfcn.h>
#include <sys/ioctl.h>

#include <utility>

namespace {
constexpr int TickMs = 250;
// How often an idle connection is looked at when its socket cannot be watched for arriving
// bytes: a flood that starts with messages Linehub takes wakes the watch at once; one of messages
// Linehub never sees is looked at within this long.
constexpr int IdleTickMs = 2000;
// A question that waits longer than this while input waits unread in the socket at two looks in
// a row shows Linehub behind its bus input; an unanswered call within a while of that is made
// again without counting (a bounded number of times, BusConsole).
constexpr int BehindMs = 300;
constexpr int BehindForMs = 3000;
// Unread input, an unanswered question and no message taken this long: the connection is
// stalled. A question that waits with nothing waiting unread is a slow bus daemon: a fresh
// connection would not help.
constexpr int StallMs = 3000;
// How long the question may wait for its answer at all.
constexpr int AskTimeoutMs = 60000;

// The connection's socket, asked of the bus library Qt already uses; -1 when it cannot tell.
int socketOf(const QDBusConnection &connection)
{
    using GetFd = unsigned (*)(void *, int *);
    static const auto getFd =
        reinterpret_cast<GetFd>(::dlsym(RTLD_DEFAULT, "dbus_connection_get_unix_fd"));
    int fd = -1;
    if (!getFd || !connection.internalPointer() || !getFd(connection.internalPointer(), &fd))
        return -1;
    return fd;
}
} // namespace

BusHealth::BusHealth(QObject *parent) : QObject(parent)
{
    ticks_.setInterval(TickMs);
    connect(&ticks_, &QTimer::timeout, this, &BusHealth::tick);
}

BusHealth::~BusHealth()
{
    stop();
}

void BusHealth::watch(const QDBusConnection &connection)
{
    stop();
    connection_ = connection;
    watching_ = this;
    stillSince_.invalidate();
    lastUnread_ = 0;
    lastTaken_ = taken_;
    tracedNoSocket_ = false;
    // The bus library reads the socket on a thread of its own; this watch on it only wakes the
    // looks of a sleeping watch (a flood of messages Linehub never sees, left unread), and is
    // off while they run.
    if (const int fd = socketOf(connection); fd >= 0) {
        arrived_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        arrived_->setEnabled(false);
        connect(arrived_.get(), &QSocketNotifier::activated, this, [] { wake(); });
    }
    ticks_.start(TickMs);
}

void BusHealth::wake()
{
    if (!watching_ || (watching_->ticks_.isActive() && watching_->ticks_.interval() == TickMs))
        return;
    if (watching_->arrived_)
        watching_->arrived_->setEnabled(false);
    watching_->ticks_.start(TickMs);
}

void BusHealth::sleep()
{
    if (arrived_) {
        ticks_.stop();
        arrived_->setEnabled(true);
    } else if (ticks_.interval() != IdleTickMs) {
        ticks_.start(IdleTickMs);
    }
}

void BusHealth::stop()
{
    ticks_.stop();
    arrived_.reset();
    connection_.reset();
    asking_ = false;
    ++question_;
    if (watching_ == this)
        watching_ = nullptr;
}

bool BusHealth::behind()
{
    return lastBehind_.isValid() && lastBehind_.elapsed() < BehindForMs;
}

std::optional<int> BusHealth::unread()
{
    const int fd = connection_ ? socketOf(*connection_) : -1;
    int bytes = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &bytes) != 0) {
        if (!std::exchange(tracedNoSocket_, true))
            TraceError("Linehub_BusService",
                       QStringLiteral("The bus connection's socket cannot be found: whether "
                                      "Linehub is behind its bus input or its connection stalled "
                                      "cannot be told"));
        return std::nullopt;
    }
    return bytes;
}

void BusHealth::probe()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    asking_ = true;
    asked_.start();
    // Looked at closely while the question is out.
    wake();
    const quint64 question = ++question_;
    auto *watcher = new QDBusPendingCallWatcher(connection_->asyncCall(ask, AskTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, question] {
        watcher->deleteLater();
        if (!watcher->isError())
            took();
        if (question != question_)
            return;
        asking_ = false;
    });
}

void BusHealth::tick()
{
    if (!connection_)
        return;
    // A connection that has ended is not looked at again.
    if (!connection_->isConnected()) {
        stop();
        Q_EMIT ended();
        return;
    }
    const std::optional<int> bytes = unread();
    const bool inputWaits = bytes && *bytes > 0;
    if (!asking_) {
        // Only something waiting makes a stall matter: input unread, or a call's answer. Where
        // the socket cannot be looked at, asked as ever.
        if (inputWaits || callsOut_ > 0 || !bytes) {
            lastUnread_ = bytes.value_or(0);
            probe();
        } else {
            sleep();
        }
        return;
    }
    const qint64 waited = asked_.elapsed();
    if (waited > BehindMs && inputWaits && lastUnread_ > 0)
        lastBehind_.start();
    // Progress is what Linehub took from the connection since the last look, not how many bytes
    // wait: a flood faster than Linehub reads keeps bytes waiting while it is read.
    const bool tookNone = taken_ == lastTaken_;
    lastTaken_ = taken_;
    if (inputWaits && tookNone) {
        if (!stillSince_.isValid())
            stillSince_.start();
    } else {
        stillSince_.invalidate();
    }
    lastUnread_ = bytes.value_or(0);
    const bool stuck = stillSince_.isValid() && stillSince_.elapsed() >= StallMs;
    if (waited >= StallMs && stuck) {
        TraceError("Linehub_BusService",
                   QStringLiteral("The bus connection has read nothing for %1 ms while %2 bytes "
                                  "wait and no message was taken: a fresh connection takes its "
                                  "place")
                       .arg(waited)
                       .arg(lastUnread_));
        stop();
        Q_EMIT stalled();
    }
}
