/*
 * Sends bytes straight through a connected socket's descriptor when nothing is queued, and leaves
 * whatever remains to Qt's own write buffer.
 */
#include "server/service/sendnow.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

bool SendNow(QTcpSocket &socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0 && socket.state() == QAbstractSocket::ConnectedState &&
        socket.bytesToWrite() == 0) {
        for (;;) {
            const ssize_t n = ::send(int(descriptor), bytes.constData(), size_t(bytes.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0)
                sent = n;
            if (n >= 0 || errno != EINTR)
                break;
        }
        if (sent == bytes.size())
            return true;
    }
    // If send took 300 of 1000 bytes, write gets the last 700; after an error it gets all 1000.
    const qint64 rest = bytes.size() - sent;
    return socket.write(bytes.constData() + sent, rest) == rest;
}
