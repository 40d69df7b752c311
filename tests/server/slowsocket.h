#pragma once

#include "common/commandpacket.h"

#include <QSet>
#include <QTimer>

#include <functional>

// A console on a slow link, for the tests and the benchmarks: a socket of its own with a small
// system receive buffer, from which it takes at most `bytes` every `everyMs`, so that Linehub
// keeps what waits for it. Each whole packet goes to onPacket as it is cut.
class SlowSocket {
public:
    SlowSocket(qint64 bytes, int everyMs, int receiveBuffer);
    ~SlowSocket();
    SlowSocket(const SlowSocket &) = delete;
    SlowSocket &operator=(const SlowSocket &) = delete;

    // Connects to `port` on the loopback, logs in with the automatic login and registers for
    // `group`; true once the first next call has come, within `timeoutMs`.
    bool openFor(quint16 port, quint8 group, int timeoutMs);
    void send(const CommandPacket &packet);

    // Whether the connection has ended: Linehub closed it, or it failed.
    bool closed() const { return closed_; }
    qint64 bytesRead() const { return read_; }

    std::function<void(const CommandPacket &)> onPacket;

private:
    void take();

    qint64 bytes_;
    int receiveBuffer_;
    int fd_ = -1;
    bool closed_ = false;
    qint64 read_ = 0;
    QTimer pace_;
    PacketReceiver receiver_;
    QSet<quint8> kinds_;
};
