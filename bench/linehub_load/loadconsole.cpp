/*
 * Plays one console over a non-blocking loopback socket: it connects, logs in, registers for its
 * group and then reports line status pushes. The hub drives it through socketEvent(), and stage_
 * decides what each event or packet means. The stages move only forward, and Failed is final, with
 * the reason kept in failure_.
 */
#include "bench/linehub_load/loadconsole.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {
constexpr int ReadChunk = 64 * 1024;
} // namespace

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return qint64(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

LoadConsole::LoadConsole(ConsoleHub &hub, int group) : hub_(hub), group_(group) {}

LoadConsole::~LoadConsole()
{
    if (fd_ >= 0) {
        hub_.forget(fd_);
        ::close(fd_);
    }
}

void LoadConsole::start(quint16 port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail(QStringLiteral("socket: ") + QString::fromLocal8Bit(strerror(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    stage_ = Stage::Connecting;
    // A non-blocking connect normally reports EINPROGRESS; the outcome comes later as an event,
    // which is why the socket is watched for EPOLLOUT too.
    if (::connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
        return fail(QStringLiteral("connect: ") + QString::fromLocal8Bit(strerror(errno)));
    if (!hub_.watch(fd_, this, EPOLLOUT | EPOLLIN))
        fail(QStringLiteral("epoll: ") + QString::fromLocal8Bit(strerror(errno)));
}

void LoadConsole::socketEvent(uint32_t events, qint64 ns)
{
    if (stage_ == Stage::Failed)
        return;
    if (stage_ == Stage::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // Becoming writable only says that the attempt is over; SO_ERROR tells whether it
        // succeeded.
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return fail(QStringLiteral("connect: ") + QString::fromLocal8Bit(strerror(error)));
        // A connected socket is nearly always writable, so keeping EPOLLOUT would wake the hub
        // without pause.
        hub_.change(fd_, this, EPOLLIN);
        stage_ = Stage::LoggingIn;
        send(PacketKind::PasswordARequest);
    }
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR))
        readIncoming(ns);
}

void LoadConsole::send(PacketKind kind)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.GroupNo = quint8(group_);
    // A console puts its console number into AltInfo and Console when it registers.
    packet.AltInfo = kind == PacketKind::StudioRegister ? 1 : PacketNone;
    packet.Console = 1;
    packet.Bank = 0;
    const QByteArray wire = BuildPacket(packet);
    // A dozen bytes on a fresh connection always fit its buffer.
    if (::send(fd_, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL) != wire.size())
        fail(QStringLiteral("send: ") + QString::fromLocal8Bit(strerror(errno)));
}

void LoadConsole::readIncoming(qint64 ns)
{
    char buffer[ReadChunk];
    // Empties the socket before handling anything, so packets split over several reads are joined
    // in receiver_ first.
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            receiver_.append(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A closed socket stays readable, so it leaves the set here or it would keep waking the
        // hub.
        hub_.forget(fd_);
        return fail(n == 0 ? QStringLiteral("the server closed the connection")
                           : QStringLiteral("recv: ") + QString::fromLocal8Bit(strerror(errno)));
    }
    // Every packet completed by this wake-up gets the same time, the one taken before reading
    // began.
    while (const auto packet = receiver_.next())
        handle(*packet, ns);
}

void LoadConsole::handle(const CommandPacket &packet, qint64 ns)
{
    // Packets that do not fit the current stage are dropped, so status pushes sent during
    // registration never reach onStatus.
    switch (stage_) {
    case Stage::LoggingIn:
        if (packet.kind() != PacketKind::PasswordAReply)
            return;
        if (packet.AltInfo != 'F')
            return fail(QStringLiteral("login refused"));
        stage_ = Stage::Registering;
        send(PacketKind::StudioRegister);
        return;
    case Stage::Registering:
        // The first pushes of a new console end with the studio's next call.
        if (packet.kind() == PacketKind::NextCallPush)
            stage_ = Stage::Ready;
        return;
    case Stage::Ready:
        if (packet.kind() == PacketKind::LineStatusPush && onStatus)
            onStatus(*this, packet.Buffer, ns);
        return;
    default:
        return;
    }
}

void LoadConsole::fail(const QString &why)
{
    // The first reason is kept; later failures do not overwrite it.
    if (stage_ == Stage::Failed)
        return;
    stage_ = Stage::Failed;
    failure_ = why;
}
