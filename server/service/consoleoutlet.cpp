#include "server/service/consoleoutlet.h"

#include <cerrno>
#include <sys/socket.h>

ConsoleOutlet::~ConsoleOutlet()
{
    detach();
}

void ConsoleOutlet::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
    socket_ = nullptr;
    direct_ = -1;
}

void ConsoleOutlet::attach(QTcpSocket *socket)
{
    detach();
    socket_ = socket;
    if (!socket)
        return;
    // A socket gives its descriptor up only after it has said that it is closing (aboutToClose
    // from close() and abort(), stateChanged from a disconnection or a failure), so a
    // descriptor kept here always belongs to this connection.
    connections_
        << QObject::connect(socket, &QIODevice::aboutToClose, socket, [this] { direct_ = -1; })
        << QObject::connect(socket, &QAbstractSocket::stateChanged, socket, [this] { refresh(); })
        << QObject::connect(socket, &QIODevice::bytesWritten, socket, [this] { refresh(); })
        << QObject::connect(socket, &QObject::destroyed, socket, [this] { direct_ = -1; });
    refresh();
}

void ConsoleOutlet::refresh()
{
    direct_ = -1;
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState &&
        socket_->bytesToWrite() == 0)
        direct_ = int(socket_->socketDescriptor());
}

bool ConsoleOutlet::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    if (direct_ >= 0) {
        for (;;) {
            const ssize_t n = ::send(direct_, bytes.constData(), size_t(bytes.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0)
                sent = n;
            if (n >= 0 || errno != EINTR)
                break;
        }
        if (sent == bytes.size())
            return true;
    }
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    // From here on the socket holds bytes: later packets queue behind them until it has sent
    // them all (bytesWritten), or finds the connection gone.
    direct_ = -1;
    const qint64 rest = bytes.size() - sent;
    return socket_->write(bytes.constData() + sent, rest) == rest;
}
