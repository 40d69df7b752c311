#pragma once

#include <QObject>

#include <cstdint>

class QSocketNotifier;

// Every console socket of the load in one epoll set, watched by a single notifier. A wake-up
// then costs the sockets that are ready, however many consoles there are, so the load program
// stays out of the way of the server it times (a notifier per socket would have every pass of
// the event loop poll all of them).
class ConsoleHub : public QObject {
    Q_OBJECT
public:
    // What a socket in the set is told: its epoll events and the CLOCK_MONOTONIC time at which
    // its turn came.
    class Member {
    public:
        virtual ~Member() = default;
        virtual void socketEvent(uint32_t events, qint64 ns) = 0;
    };

    explicit ConsoleHub(QObject *parent = nullptr);
    ~ConsoleHub() override;

    bool isValid() const { return epoll_ >= 0; }
    bool watch(int fd, Member *member, uint32_t events);
    bool change(int fd, Member *member, uint32_t events);
    void forget(int fd);

private:
    void dispatch();

    int epoll_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
