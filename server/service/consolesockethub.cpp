/*
 * Maps descriptors to their sockets and passes epoll reports on to them. When the notifier finds
 * the epoll descriptor readable, activated() fetches the reports in batches and calls the sockets'
 * notifications. Sockets are held as plain pointers, so a socket has to withdraw through watch()
 * with no events before it closes its descriptor.
 */
#include "server/service/consolesockethub.h"

#include "server/service/consolesocket.h"

#include "common/trace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace {
constexpr int EventsPerWait = 64;
} // namespace

namespace {
QPointer<ConsoleSocketHub> &theHub()
{
    // The pointer clears itself when the application object deletes the hub, and existing() then
    // returns null.
    static QPointer<ConsoleSocketHub> hub;
    return hub;
}
} // namespace

ConsoleSocketHub &ConsoleSocketHub::instance()
{
    if (!theHub())
        theHub() = new ConsoleSocketHub(QCoreApplication::instance());
    return *theHub();
}

ConsoleSocketHub *ConsoleSocketHub::existing()
{
    return theHub();
}

ConsoleSocketHub::ConsoleSocketHub(QObject *parent) : QObject(parent)
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    // Without an epoll set, watch() refuses every request, and a new ConsoleSocket closes itself
    // with an error.
    if (epoll_ < 0) {
        TraceError(
            "ConsoleSocketHub",
            QStringLiteral("No epoll set: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ConsoleSocketHub::activated);
}

ConsoleSocketHub::~ConsoleSocketHub()
{
    // As a child the notifier would be deleted after this destructor's body, when its descriptor
    // was already closed.
    delete notifier_;
    if (epoll_ >= 0)
        ::close(epoll_);
}

bool ConsoleSocketHub::watch(ConsoleSocket *socket, std::uint32_t events)
{
    const int fd = socket->descriptor();
    if (fd < 0 || epoll_ < 0)
        return false;
    // A descriptor number may be reused, so an entry counts as known only if it belongs to this
    // same socket.
    const bool known = sockets_.value(fd) == socket;
    if (events == 0) {
        if (known) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            sockets_.remove(fd);
        }
        return true;
    }
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    if (::epoll_ctl(epoll_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0)
        return false;
    sockets_.insert(fd, socket);
    return true;
}

void ConsoleSocketHub::activated()
{
    epoll_event events[EventsPerWait];
    for (;;) {
        // The zero timeout makes this a poll that returns at once, even with nothing to report.
        const int n = ::epoll_wait(epoll_, events, EventsPerWait, 0);
        if (n < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < n; ++i) {
            // A connection handled before this one in the batch may have closed another, or
            // a new one may have its descriptor: the look-up is by descriptor, and a report
            // that turns out stale finds nothing to read or to write.
            QPointer<ConsoleSocket> socket = sockets_.value(events[i].data.fd);
            const std::uint32_t what = events[i].events;
            // Errors and hang-ups go to both handlers, since the write handler returns early when
            // nothing waits. It may also delete the socket, hence the second check of the pointer.
            if (socket && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
                socket->writeNotification();
            if (socket && (what & (EPOLLIN | EPOLLERR | EPOLLHUP)))
                socket->readNotification();
        }
        // A full batch of 64 may have left connections out, so the set is asked again; a shorter
        // one ends the pass.
        if (n < EventsPerWait)
            return;
    }
}
