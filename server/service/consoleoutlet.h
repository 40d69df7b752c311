#pragma once

#include "server/service/consolesocket.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>

// The way out to one console, for its replies and its pushes alike. While the connection is
// up and nothing waits unsent, a packet goes straight to the connection's descriptor in one
// send(2), which the outlet keeps at hand: a push run to many consoles touches nothing of
// their connections but that. What the network does not take then is left to the
// connection, which sends it, or finds the failure, from the event loop; later packets queue
// behind it until everything has left. Packets leave in the order they were handed over.
class ConsoleOutlet {
public:
    ConsoleOutlet() = default;
    ~ConsoleOutlet();
    ConsoleOutlet(const ConsoleOutlet &) = delete;
    ConsoleOutlet &operator=(const ConsoleOutlet &) = delete;

    // The console's connection, borrowed; nullptr lets go of it. The outlet notices when the
    // connection closes or is deleted.
    void attach(ConsoleSocket *socket);
    ConsoleSocket *socket() const { return socket_; }

    bool connected() const { return direct_ >= 0 || (socket_ && socket_->isConnected()); }
    // Hands the bytes over. False when the connection is closed; a failure of the network is
    // found by the connection later.
    bool send(const QByteArray &bytes);
    // What waits unsent in the connection.
    qint64 unsent() const { return direct_ >= 0 || !socket_ ? 0 : socket_->bytesToWrite(); }

private:
    // Packets go straight out again once the connection is up and holds nothing unsent.
    void refresh();
    void detach();

    // The connection's descriptor while packets may go straight to it, -1 otherwise. Cleared
    // by the signal the connection gives before it closes its descriptor.
    int direct_ = -1;
    QPointer<ConsoleSocket> socket_;
    QList<QMetaObject::Connection> connections_;
};
