#pragma once

#include "server/service/consolesocket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <list>

// The way out to one console, for its replies and its pushes alike. While the connection is
// up and nothing waits unsent, a packet goes straight to the connection's descriptor in one
// send(2), which the outlet keeps at hand: a push run to many consoles touches nothing of
// their connections but that. What the network does not take then is left to the
// connection, which sends it, or finds the failure, from the event loop; later packets wait
// here, whole, and go to the connection one after the other as it empties. Packets leave in
// the order they were handed over.
//
// A packet handed over for a slot (the caller data of one line, the message or the next call
// of one studio group) is owed, as a console on the bus is owed: while an older packet of the
// same slot still waits here, the newer one takes its place and goes after what waited before
// it. So the console never gets older data after newer, and what waits for a console that reads
// more slowly than another peer sends is bounded by its slots, not by what that peer sends.
class ConsoleOutlet {
public:
    // No slot: the packet goes however many of its kind wait (replies, line states, key events).
    static constexpr quint32 NoSlot = 0;

    ConsoleOutlet() = default;
    ~ConsoleOutlet();
    ConsoleOutlet(const ConsoleOutlet &) = delete;
    ConsoleOutlet &operator=(const ConsoleOutlet &) = delete;

    // The console's connection, borrowed; nullptr lets go of it. The outlet notices when the
    // connection closes or is deleted.
    void attach(ConsoleSocket *socket);
    ConsoleSocket *socket() const { return socket_; }

    bool connected() const { return direct_ >= 0 || (socket_ && socket_->isConnected()); }
    // Hands the bytes over, for `slot` (see above). False when the connection is closed; a
    // failure of the network is found by the connection later.
    bool send(const QByteArray &bytes, quint32 slot = NoSlot);
    // What waits unsent and grows with every packet handed over: the connection's own and the
    // packets without a slot that wait here. Owed packets, one per slot, are not counted.
    qint64 unsent() const;
    // Packets waiting here, owed ones included (for the tests).
    qsizetype waiting() const { return qsizetype(waiting_.size()); }

private:
    struct Waiting {
        QByteArray bytes;
        quint32 slot = NoSlot;
    };

    // Packets go straight out again once the connection is up and holds nothing unsent.
    void refresh();
    // Hands waiting packets to the connection while it has nothing unsent.
    void drain();
    void detach();

    // The connection's descriptor while packets may go straight to it, -1 otherwise. Cleared
    // by the signal the connection gives before it closes its descriptor.
    int direct_ = -1;
    QPointer<ConsoleSocket> socket_;
    QList<QMetaObject::Connection> connections_;
    std::list<Waiting> waiting_;
    QHash<quint32, std::list<Waiting>::iterator> owed_;
    qint64 waitingPlainBytes_ = 0;
};
