#pragma once

#include "bench/linehub_load/consolehub.h"
#include "bench/linehub_load/loadround.h"

#include "common/commandpacket.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One console as the load sees it: connects over loopback, logs in with the automatic (empty)
// login, registers for its studio group, and from then on hands every line-status push on with
// the moment it was read. A plain non-blocking socket in the hub's set; never blocks.
class LoadConsole : public ConsoleHub::Member {
public:
    enum class Stage { Idle, Connecting, LoggingIn, Registering, Ready, Failed };

    LoadConsole(ConsoleHub &hub, int group);
    ~LoadConsole() override;
    LoadConsole(const LoadConsole &) = delete;
    LoadConsole &operator=(const LoadConsole &) = delete;

    void start(quint16 port);
    Stage stage() const { return stage_; }
    int group() const { return group_; }
    QString failure() const { return failure_; }

    // Called with the line-status string of every push and the CLOCK_MONOTONIC time at which
    // this console began to read it.
    std::function<void(LoadConsole &, const QByteArray &status, qint64 ns)> onStatus;
    // The console's place in its studio's reports of the running round.
    LoadRound::Place place;

    void socketEvent(uint32_t events, qint64 ns) override;

private:
    void send(PacketKind kind);
    void readIncoming(qint64 ns);
    void handle(const CommandPacket &packet, qint64 ns);
    void fail(const QString &why);

    ConsoleHub &hub_;
    int fd_ = -1;
    PacketReceiver receiver_;
    int group_;
    Stage stage_ = Stage::Idle;
    QString failure_;
};

// CLOCK_MONOTONIC in nanoseconds, the clock the Pod simulator stamps its messages with.
qint64 monotonicNs();
