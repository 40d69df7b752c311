/*
 * Spreads the events of many sockets to their members through one epoll set, whose own descriptor
 * becomes readable as soon as a socket in it is ready. That wakes the single notifier, and
 * dispatch() calls each ready member with a fresh time.
 */
#include "bench/linehub_load/consolehub.h"

#include "bench/linehub_load/loadconsole.h"

#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>

namespace {
constexpr int Batch = 256;
} // namespace

ConsoleHub::ConsoleHub(QObject *parent) : QObject(parent)
{
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
        return;
    notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ConsoleHub::dispatch);
}

ConsoleHub::~ConsoleHub()
{
    delete notifier_;
    if (epoll_ >= 0)
        ::close(epoll_);
}

bool ConsoleHub::watch(int fd, Member *member, uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.ptr = member;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool ConsoleHub::change(int fd, Member *member, uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.ptr = member;
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) == 0;
}

void ConsoleHub::forget(int fd)
{
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void ConsoleHub::dispatch()
{
    epoll_event events[Batch];
    int ready;
    // A full batch may have left more sockets ready, so it asks again without blocking; fewer than
    // 256 results, or an error's -1, end the loop.
    do {
        ready = epoll_wait(epoll_, events, Batch, 0);
        for (int i = 0; i < ready; ++i)
            static_cast<Member *>(events[i].data.ptr)->socketEvent(events[i].events, monotonicNs());
    } while (ready == Batch);
}
