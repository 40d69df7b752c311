#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP double of the Orbit phone system's server for one console: it accepts the login
// without credentials ("XX") and answers the registration burst for a ten-line studio on
// the phone system (Pod type 4, studio "Orbit Studio"); it takes the phone-set list request
// (17) and every other packet without answering, and sends what a test gives it (the phone
// sets, notices, the shut-down, show data).
class OrbitServer : public QObject {
    Q_OBJECT
public:
    explicit OrbitServer(QObject *parent = nullptr);

    quint16 listen();
    quint16 port() const { return m_server.serverPort(); }

    void send(const CommandPacket &packet);
    // A packet of `kind` with the header bytes 255 but those given.
    void send(PacketKind kind, const QByteArray &buffer, quint8 altInfo = PacketNone);

    bool waitForPacket(PacketKind kind, int timeoutMs = 15000) const;
    bool waitForDisconnect(int timeoutMs = 15000) const;
    bool connected() const;
    QList<CommandPacket> all(PacketKind kind) const;
    const QList<CommandPacket> &packets() const { return m_packets; }
    const QByteArray &raw() const { return m_raw; }

private:
    void accept();
    void read();
    void answer(const CommandPacket &request);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_console;
    PacketReceiver m_receiver;
    QByteArray m_raw;
    QList<CommandPacket> m_packets;
};
