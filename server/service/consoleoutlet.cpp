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

void ConsoleOutlet::attach(ConsoleSocket *socket)
{
    detach();
    socket_ = socket;
    if (!socket)
        return;
    connections_ << QObject::connect(socket, &ConsoleSocket::closing, socket, [this] {
        direct_ = -1;
    }) << QObject::connect(socket, &ConsoleSocket::bytesWritten, socket, [this] {
        refresh();
    }) << QObject::connect(socket, &QObject::destroyed, socket, [this] { direct_ = -1; });
    refresh();
}

void ConsoleOutlet::refresh()
{
    direct_ = socket_ && socket_->isConnected() && socket_->bytesToWrite() == 0
                  ? socket_->descriptor()
                  : -1;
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
    if (!socket_ || !socket_->write(bytes.constData() + sent, bytes.size() - sent))
        return false;
    refresh();
    return true;
}
