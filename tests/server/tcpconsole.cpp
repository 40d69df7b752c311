/*
 * Collects what the server sends in two forms, raw bytes and cut packets, and lets a test walk
 * through the packets in order. readIncoming appends to received_, while taken_ marks how far
 * take() and next() have got; count() and all() ignore that mark and look at everything since the
 * last clear().
 */
#include "tests/server/tcpconsole.h"

#include "common/passcode.h"
#include "platform/eventwait.h"

#include <QHostAddress>

TcpConsole::TcpConsole(QObject *parent) : QObject(parent)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpConsole::readIncoming);
}

bool TcpConsole::connectTo(quint16 port)
{
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return waitUntil([this] { return isConnected(); }, 10000);
}

void TcpConsole::close()
{
    socket_.disconnectFromHost();
}

bool TcpConsole::waitForDisconnected(int timeoutMs)
{
    return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void TcpConsole::send(const CommandPacket &packet)
{
    sendRaw(BuildPacket(packet));
}

void TcpConsole::sendRaw(const QByteArray &bytes)
{
    socket_.write(bytes);
    // Hands the bytes to the system now, as far as it accepts them, without waiting for the event
    // loop.
    socket_.flush();
}

void TcpConsole::clear()
{
    received_.clear();
    raw_.clear();
    // taken_ is an index into received_ and must go back to 0 with it. receiver_ is left alone, so
    // a packet that has arrived in part is still completed.
    taken_ = 0;
}

void TcpConsole::readIncoming()
{
    const QByteArray bytes = socket_.readAll();
    raw_ += bytes;
    receiver_.append(bytes);
    while (auto packet = receiver_.next())
        received_.append(*packet);
}

std::optional<CommandPacket> TcpConsole::take(PacketKind kind, int timeoutMs)
{
    std::optional<CommandPacket> found;
    waitUntil(
        [&] {
            // With taken_ at 2 and the match at index 4, taken_ becomes 5 and packets 2 and 3 are
            // passed over. On a time-out taken_ does not move, so those packets can still be
            // taken.
            for (int i = taken_; i < received_.size(); ++i) {
                if (received_.at(i).kind() == kind) {
                    found = received_.at(i);
                    taken_ = i + 1;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<CommandPacket> TcpConsole::next(int timeoutMs)
{
    if (!waitUntil([&] { return taken_ < received_.size(); }, timeoutMs))
        return std::nullopt;
    return received_.at(taken_++);
}

bool TcpConsole::waitForCount(PacketKind kind, int wanted, int timeoutMs)
{
    return waitUntil([&] { return count(kind) >= wanted; }, timeoutMs);
}

int TcpConsole::count(PacketKind kind) const
{
    return int(all(kind).size());
}

QList<CommandPacket> TcpConsole::all(PacketKind kind) const
{
    QList<CommandPacket> found;
    for (const CommandPacket &packet : received_) {
        if (packet.kind() == kind)
            found.append(packet);
    }
    return found;
}

bool TcpConsole::sync()
{
    // Counted before sending so that earlier replies do not satisfy the wait: with 2 present it
    // waits for a third. The reply is not taken, so a later next() can return it.
    const int before = count(PacketKind::TimeSyncReply);
    send(request(PacketKind::TimeSyncRequest));
    return waitForCount(PacketKind::TimeSyncReply, before + 1);
}

CommandPacket request(PacketKind kind, quint8 group, quint8 line, quint8 altInfo,
                      const QByteArray &buffer)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.GroupNo = group;
    packet.LineNo = line;
    packet.AltInfo = altInfo;
    packet.Console = 7;
    packet.Bank = 0;
    packet.Buffer = buffer;
    return packet;
}

QByteArray credentials(const QByteArray &name, const QByteArray &password)
{
    // The separator goes in unscrambled, between the two encoded parts.
    return PassEncode(name) + PacketItemEnd + PassEncode(password);
}
