/*
 * Plays a console that reads slowly, on a plain socket rather than a Qt one, so that nothing
 * drains the system buffer between timer ticks. Each tick of pace_ calls take(), which reads one
 * limited chunk, cuts packets from it and notes their kinds; openFor waits on those kinds to step
 * through login and registration.
 */
#include "tests/server/slowsocket.h"

#include "tests/server/tcpconsole.h"

#include "platform/eventwait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// At least one byte is asked for each time: a zero-length read returns 0, which take() would
// mistake for a closed connection. With 100 bytes every 50 ms the link carries at most 2000 bytes
// a second.
SlowSocket::SlowSocket(qint64 bytes, int everyMs, int receiveBuffer)
    : bytes_(qMax<qint64>(1, bytes)), receiveBuffer_(receiveBuffer)
{
    pace_.setInterval(everyMs);
    QObject::connect(&pace_, &QTimer::timeout, [this] { take(); });
}

SlowSocket::~SlowSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SlowSocket::openFor(quint16 port, quint8 group, int timeoutMs)
{
    // The receive buffer is set before connecting because the TCP window scaling is settled in the
    // handshake.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return false;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    pace_.start();
    const auto seen = [this](PacketKind kind) { return kinds_.contains(quint8(kind)); };
    send(request(PacketKind::PasswordARequest, group));
    if (!waitUntil([&] { return seen(PacketKind::PasswordAReply); }, timeoutMs))
        return false;
    send(request(PacketKind::StudioRegister, group, PacketNone, 5));
    return waitUntil([&] { return seen(PacketKind::NextCallPush); }, timeoutMs);
}

void SlowSocket::send(const CommandPacket &packet)
{
    const QByteArray bytes = BuildPacket(packet);
    ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

void SlowSocket::take()
{
    QByteArray chunk(bytes_, Qt::Uninitialized);
    const ssize_t n = ::recv(fd_, chunk.data(), size_t(chunk.size()), MSG_DONTWAIT);
    // A return of 0 is the peer's orderly close; the excluded error codes only mean nothing could
    // be read this time.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        closed_ = true;
    if (n <= 0)
        return;
    read_ += n;
    receiver_.append(chunk.left(n));
    while (const auto packet = receiver_.next()) {
        kinds_.insert(packet->CMD);
        if (onPacket)
            onPacket(*packet);
    }
}
