#pragma once

#include <QHash>
#include <QObject>

#include <cstdint>

class ConsoleSocket;
class QSocketNotifier;

// The one epoll set that watches every console connection; the event loop sees only its own
// descriptor. Level-triggered: what a connection has not taken is reported again.
class ConsoleSocketHub : public QObject {
    Q_OBJECT
public:
    // The program's hub, made with the application object as its parent at first use.
    static ConsoleSocketHub &instance();
    // The hub if there is one, without making it.
    static ConsoleSocketHub *existing();
    ~ConsoleSocketHub() override;

    // Watches `socket`'s descriptor for `events` (EPOLLIN, EPOLLOUT), or stops watching it
    // when there are none. False when the system refused.
    bool watch(ConsoleSocket *socket, std::uint32_t events);

private:
    explicit ConsoleSocketHub(QObject *parent);
    void activated();

    int epoll_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QHash<int, ConsoleSocket *> sockets_;
};
