#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class Cuebird;

// A TCP server standing in for Linehub: it takes one console, keeps every byte the console
// sends and cuts it into packets, and answers the login request without credentials (21) with
// the reply it was given. A double of another server answers in its own way by overriding
// answer().
class CaptureServer : public QObject {
    Q_OBJECT
public:
    explicit CaptureServer(QObject *parent = nullptr);

    quint16 listen();
    quint16 port() const { return m_server.serverPort(); }

    // The answer to a PasswordARequest: AltInfo "F" and Buffer "XX" unless set.
    void setLoginReply(char altInfo, const QByteArray &buffer);
    // A server that never answers the login.
    void setSilent(bool silent) { m_silent = silent; }
    // Packets to send right after the login reply.
    void setAfterLogin(const QList<CommandPacket> &packets) { m_afterLogin = packets; }

    bool hasConsole() const
    {
        return m_console && m_console->state() == QTcpSocket::ConnectedState;
    }
    bool waitForConsole(int timeoutMs = 15000) const;
    bool waitForPacket(PacketKind kind, int timeoutMs = 15000) const;
    bool waitForDisconnect(int timeoutMs = 15000) const;
    void send(const CommandPacket &packet);
    // A packet of `kind` with the header bytes 255 but those given.
    void send(PacketKind kind, const QByteArray &buffer, quint8 altInfo = PacketNone);
    // Bytes as they are, in one write.
    void sendRaw(const QByteArray &bytes);

    const QByteArray &raw() const { return m_raw; }
    const QList<CommandPacket> &packets() const { return m_packets; }
    QList<CommandPacket> all(PacketKind kind) const;
    void clear();

Q_SIGNALS:
    // A packet of the console was kept and answered.
    void packetReceived(PacketKind kind);

protected:
    // Answers one packet of the console; the login request as set, nothing else.
    virtual void answer(const CommandPacket &request);

private:
    void accept();
    void read();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_console;
    PacketReceiver m_receiver;
    QByteArray m_raw;
    QList<CommandPacket> m_packets;
    char m_loginAlt = 'F';
    QByteArray m_loginBuffer = "XX";
    QList<CommandPacket> m_afterLogin;
    bool m_silent = false;
};

// Sends one line status table with a marker of its own after what `server` sent so far and
// waits until console `w` has handled it: whatever came before has been handled too.
bool syncConsole(CaptureServer &server, Cuebird &w);
