#pragma once

#include "bench/linehub_load/consolehub.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

// The floor under a push run: what it costs at the least to hand one push to every console.
// The load program opens as many loopback connections of its own as there are consoles and
// writes one push-sized packet to each with one plain write(2); the far ends are read as the
// consoles read their pushes (in the same epoll set). Only the writing is timed, on the CPU
// clock of the writing thread.
//
// Two writers are timed. A writer process of the load program's own (forked, so it shares
// nothing with the reading side, and forked afresh for every measurement) writes while the
// far ends are read, as the server's pushes are: each write may have to wake the reader, and the
// readers work on the sockets at the same time on other cores. The load program's own thread writes
// with nobody reading meanwhile (the far ends are read after the pass): no write wakes anybody,
// which no server can have.
class WriteFloor {
public:
    explicit WriteFloor(ConsoleHub &hub);
    ~WriteFloor();
    WriteFloor(const WriteFloor &) = delete;
    WriteFloor &operator=(const WriteFloor &) = delete;

    // Opens `count` connections and starts a writer process; false with the reason.
    bool open(int count, const QByteArray &packet, QString *error);

    enum class Writer { OwnProcess, SameThread };
    // The mean CPU time, in nanoseconds, of one pass that writes the packet to every
    // connection, over `passes` passes. Each pass starts once the far ends have read the one
    // before. Negative when the writes or the reading failed.
    double measure(Writer writer, int passes);

private:
    class Reader;
    bool runPass(Writer writer, qint64 *ns);
    // Forks a new writer process, ending the one before; false with the reason.
    bool startWriter(QString *error);
    void stopWriter();

    ConsoleHub &hub_;
    QByteArray packet_;
    int listener_ = -1;
    std::vector<int> writers_;
    std::vector<std::unique_ptr<Reader>> readers_;
    qint64 read_ = 0;
    int child_ = -1;
    int command_ = -1; // to the writer process: one byte a pass
    int result_ = -1;  // from it: the CPU time of each pass
    QSocketNotifier *resultNotifier_ = nullptr;
    qint64 reported_ = -1; // the writer process's last pass, once it has said
};
