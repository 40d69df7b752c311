#include "server/service/consoleoutlet.h"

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
    qint64 sent = 0;
    if (direct_ >= 0) {
        sent = ConsoleSocket::sendNow(direct_, bytes.constData(), bytes.size());
        if (sent == bytes.size())
            return true;
    }
    if (!socket_ || !socket_->write(bytes.constData() + sent, bytes.size() - sent))
        return false;
    refresh();
    return true;
}
