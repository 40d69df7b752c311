#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>

// The way out to one console over TCP, for its replies and its pushes alike. While the
// connection is up and nothing of the socket's own waits to be sent, a packet goes straight to
// the connection's descriptor in one send(2): the socket's write notifier stays off, so the
// event loop has nothing to add, remove or wake for, and a push run to many consoles touches
// nothing of their sockets. What the network does not take then is left to the socket, which
// sends it (or finds the failure) as it always does; later packets queue behind it until the
// socket has sent everything it holds. Packets leave in the order they were handed over.
class ConsoleOutlet {
public:
    ConsoleOutlet() = default;
    ~ConsoleOutlet();
    ConsoleOutlet(const ConsoleOutlet &) = delete;
    ConsoleOutlet &operator=(const ConsoleOutlet &) = delete;

    // The connection's socket, borrowed; nullptr lets go of it. The outlet notices when the
    // socket closes or is deleted.
    void attach(QTcpSocket *socket);
    QTcpSocket *socket() const { return socket_; }

    bool connected() const
    {
        return direct_ >= 0 || (socket_ && socket_->state() == QAbstractSocket::ConnectedState);
    }
    // Hands the bytes over. False when the socket refused them; a failure of the network is
    // found by the socket later, as with any write.
    bool send(const QByteArray &bytes);
    // What waits unsent in the socket.
    qint64 unsent() const { return direct_ >= 0 || !socket_ ? 0 : socket_->bytesToWrite(); }

private:
    // Packets go straight out again once the socket is connected and holds nothing unsent.
    void refresh();
    void detach();

    // The socket's descriptor while packets may go straight to it, -1 otherwise. Cleared by
    // every signal that comes before the socket gives its descriptor up.
    int direct_ = -1;
    QPointer<QTcpSocket> socket_;
    QList<QMetaObject::Connection> connections_;
};
