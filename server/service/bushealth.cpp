#include "server/service/bushealth.h"

#include "common/trace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <dlfcn.h>
#include <sys/ioctl.h>

namespace {
constexpr int TickMs = 250;
// A question that waits longer than this shows Linehub behind; an unanswered call within a
// while of that does not count as the console's failure.
constexpr int BehindMs = 300;
constexpr int BehindForMs = 3000;
// Unread input and an unanswered question this long: the connection is stalled. A question
// that waits with nothing waiting unread is a slow bus daemon: a fresh connection would not help.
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
    unreadSince_.invalidate();
    lastUnread_ = 0;
    ticks_.start();
}

void BusHealth::stop()
{
    ticks_.stop();
    connection_.reset();
    asking_ = false;
    ++question_;
    if (watching_ == this)
        watching_ = nullptr;
}

bool BusHealth::behind()
{
    if (watching_ && watching_->asking_ && watching_->asked_.elapsed() > BehindMs)
        return true;
    return lastBehind_.isValid() && lastBehind_.elapsed() < BehindForMs;
}

std::optional<int> BusHealth::unread() const
{
    const int fd = connection_ ? socketOf(*connection_) : -1;
    int bytes = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &bytes) != 0)
        return std::nullopt;
    return bytes;
}

void BusHealth::probe()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    asking_ = true;
    asked_.start();
    const quint64 question = ++question_;
    auto *watcher = new QDBusPendingCallWatcher(connection_->asyncCall(ask, AskTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, question] {
        watcher->deleteLater();
        if (question != question_)
            return;
        asking_ = false;
        if (asked_.elapsed() > BehindMs)
            lastBehind_.start();
    });
}

void BusHealth::tick()
{
    if (!connection_)
        return;
    if (!asking_) {
        probe();
        return;
    }
    const qint64 waited = asked_.elapsed();
    if (waited > BehindMs)
        lastBehind_.start();
    const std::optional<int> bytes = unread();
    if (bytes && *bytes > 0 && *bytes >= lastUnread_) {
        if (!unreadSince_.isValid())
            unreadSince_.start();
    } else {
        unreadSince_.invalidate();
    }
    lastUnread_ = bytes.value_or(0);
    const bool stuck = unreadSince_.isValid() && unreadSince_.elapsed() >= StallMs;
    if (waited >= StallMs && stuck) {
        TraceError("Linehub_BusService",
                   QStringLiteral("The bus connection has read nothing for %1 ms while %2 bytes "
                                  "wait: a fresh connection takes its place")
                       .arg(waited)
                       .arg(lastUnread_));
        stop();
        Q_EMIT stalled();
    }
}
