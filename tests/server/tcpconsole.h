#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

#include <optional>

// The test's side of a console connection: sends command packets and collects every packet
// the server sends, cut as a console cuts them. Every wait lets the event loop run, so the
// server in the same process keeps working meanwhile.
class TcpConsole : public QObject {
    Q_OBJECT
public:
    explicit TcpConsole(QObject *parent = nullptr);

    bool connectTo(quint16 port);
    void close();
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool waitForDisconnected(int timeoutMs = 10000);

    void send(const CommandPacket &packet);
    void sendRaw(const QByteArray &bytes);

    // Every packet received so far, in order, and every byte as it arrived.
    const QList<CommandPacket> &received() const { return received_; }
    const QByteArray &raw() const { return raw_; }
    void clear();

    // Waits until a packet of `kind` arrives that was not taken yet and takes it, with every
    // packet before it.
    std::optional<CommandPacket> take(PacketKind kind, int timeoutMs = 10000);
    // Waits for the next packet whatever its kind and takes it.
    std::optional<CommandPacket> next(int timeoutMs = 10000);
    // Waits until `count` packets of `kind` have arrived in all.
    bool waitForCount(PacketKind kind, int count, int timeoutMs = 10000);
    int count(PacketKind kind) const;
    // Packets of `kind` received so far.
    QList<CommandPacket> all(PacketKind kind) const;

    // Sends a request that always gets an answer and waits for it: everything sent before has
    // then been handled, so whatever it caused has been sent back already.
    bool sync();

private:
    void readIncoming();

    QTcpSocket socket_;
    PacketReceiver receiver_;
    QList<CommandPacket> received_;
    QByteArray raw_;
    int taken_ = 0;
};

// A request as a console builds it.
CommandPacket request(PacketKind kind, quint8 group = PacketNone, quint8 line = PacketNone,
                      quint8 altInfo = PacketNone, const QByteArray &buffer = {});
// Login credentials: the name and the password, each scrambled, joined by code 3.
QByteArray credentials(const QByteArray &name, const QByteArray &password);
