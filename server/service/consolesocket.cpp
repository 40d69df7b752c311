/*
 * Moves bytes between one non-blocking descriptor and two buffers, driven by the hub's read and
 * write notifications. updateInterest() derives the watched events from the state of the buffers,
 * so it follows changes to them or to the read limit. Failures met in a notification go through
 * lose(), which closes the descriptor before it reports the disconnection. Handlers of the signals
 * may close or delete the socket, so little is done after an emit.
 */
#include "server/service/consolesocket.h"

#include "server/service/consolesockethub.h"

#include <QPointer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr qsizetype ReadChunk = 16 * 1024;
// Sent bytes are dropped from the front of what waits once they are this many and half of it.
constexpr qsizetype CompactAt = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

ConsoleSocket::ConsoleSocket(int descriptor, QObject *parent)
    : QObject(parent), descriptor_(descriptor)
{
    if (descriptor_ < 0) {
        error_ = QStringLiteral("No connection");
        return;
    }
    // readNotification() receives until the system has nothing more; on a blocking descriptor that
    // last call would stall the event loop.
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags < 0 ||
        ((flags & O_NONBLOCK) == 0 && ::fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) != 0)) {
        // The error text is made before closing, which may change errno.
        error_ = systemError(errno);
        closeDescriptor();
        return;
    }
    updateInterest();
    // With no read limit set yet, reading is wanted, so an interest of 0 here means that the hub
    // refused the descriptor.
    if (interest_ == 0) {
        error_ = QStringLiteral("The connection cannot be watched: %1").arg(systemError(errno));
        closeDescriptor();
    }
}

ConsoleSocket::~ConsoleSocket()
{
    closeDescriptor();
}

void ConsoleSocket::setReadBufferSize(qint64 size)
{
    readBufferSize_ = size;
    updateInterest();
}

QByteArray ConsoleSocket::read(qint64 maxSize)
{
    const QByteArray taken = input_.left(qsizetype(qMax<qint64>(maxSize, 0)));
    input_.remove(0, taken.size());
    // Taking bytes may make room again, which resumes reading after a full buffer had stopped it.
    updateInterest();
    return taken;
}

bool ConsoleSocket::write(const char *data, qint64 size)
{
    if (descriptor_ < 0)
        return false;
    if (size <= 0)
        return true;
    qint64 done = 0;
    // Sending directly while older bytes wait would let the new ones overtake them. If the send
    // fails, it counts as 0 bytes taken: all of them are kept, and the write notification meets
    // the error.
    if (bytesToWrite() == 0) {
        done = sendNow(descriptor_, data, size);
        if (done == size)
            return true;
        output_.clear();
        sent_ = 0;
    }
    output_.append(data + done, qsizetype(size - done));
    updateInterest();
    return true;
}

qint64 ConsoleSocket::sendNow(int descriptor, const char *data, qint64 size)
{
    for (;;) {
        // Without MSG_NOSIGNAL, sending to a console that has closed its end could raise SIGPIPE
        // and end the program.
        const ssize_t n = ::send(descriptor, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return 0;
    }
}

void ConsoleSocket::abort()
{
    closeDescriptor();
    input_.clear();
}

void ConsoleSocket::readNotification()
{
    if (descriptor_ < 0)
        return;
    qint64 got = 0;
    bool ended = false;
    QString failure;
    char chunk[ReadChunk];
    for (;;) {
        // With a limit of 20000 and 10000 bytes buffered, room is 10000 rather than the chunk's
        // 16384. At the limit the loop stops and leaves the rest in the system's buffer.
        qint64 room = ReadChunk;
        if (readBufferSize_ > 0)
            room = qMin<qint64>(room, readBufferSize_ - input_.size());
        if (room <= 0)
            break;
        const ssize_t n = ::recv(descriptor_, chunk, size_t(room), 0);
        if (n > 0) {
            input_.append(chunk, n);
            got += n;
            continue;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failure = systemError(errno);
            ended = true;
        }
        break;
    }
    updateInterest();
    // A handler of readyRead() may delete this socket, so no member is touched afterwards until
    // this pointer has been checked.
    const QPointer<ConsoleSocket> alive(this);
    // Bytes that arrive while readyRead() is being handled wait for its handler, which reads
    // on as long as there are any.
    if (got > 0 && !notifying_) {
        notifying_ = true;
        Q_EMIT readyRead();
        if (!alive)
            return;
        notifying_ = false;
    }
    // The last bytes are announced before the loss. The descriptor is checked again because the
    // handler may have closed the connection already.
    if (ended && descriptor_ >= 0)
        lose(failure.isEmpty() ? QStringLiteral("The remote host closed the connection") : failure);
}

void ConsoleSocket::writeNotification()
{
    if (descriptor_ < 0 || bytesToWrite() == 0)
        return;
    while (sent_ < output_.size()) {
        const ssize_t n = ::send(descriptor_, output_.constData() + sent_,
                                 size_t(output_.size() - sent_), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lose(systemError(errno));
            return;
        }
        break;
    }
    if (sent_ < output_.size()) {
        // Moving the rest to the front costs no more than the bytes already sent: with 100000 of
        // 150000 sent, 50000 move; with 100000 of 300000 sent, nothing moves yet.
        if (sent_ >= CompactAt && sent_ * 2 >= output_.size()) {
            output_.remove(0, sent_);
            sent_ = 0;
        }
        return;
    }
    // The buffer is emptied before the signal, so a handler sees nothing waiting and can write on
    // at once.
    output_.clear();
    sent_ = 0;
    updateInterest();
    Q_EMIT bytesWritten();
}

void ConsoleSocket::updateInterest()
{
    if (descriptor_ < 0)
        return;
    // A full buffer with nothing to write gives 0, which takes the descriptor out of the epoll set
    // until a read or a write changes that.
    std::uint32_t wanted = 0;
    if (readBufferSize_ <= 0 || input_.size() < readBufferSize_)
        wanted |= EPOLLIN;
    if (bytesToWrite() > 0)
        wanted |= EPOLLOUT;
    // interest_ changes only when the hub agrees, so a refused change is tried again at the next
    // call.
    if (wanted != interest_ && ConsoleSocketHub::instance().watch(this, wanted))
        interest_ = wanted;
}

void ConsoleSocket::lose(const QString &why)
{
    error_ = why;
    closeDescriptor();
    Q_EMIT disconnected();
}

void ConsoleSocket::closeDescriptor()
{
    if (descriptor_ < 0)
        return;
    // The hub finds the socket by its descriptor, so it must forget it before the close.
    // existing() is used so that closing at program end does not make a new hub.
    if (ConsoleSocketHub *hub = ConsoleSocketHub::existing(); hub && interest_ != 0)
        hub->watch(this, 0);
    interest_ = 0;
    Q_EMIT closing();
    ::close(descriptor_);
    descriptor_ = -1;
    output_.clear();
    sent_ = 0;
}
