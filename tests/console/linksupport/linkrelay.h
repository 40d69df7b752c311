#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

// A loopback relay between a console and a server: the console connects to the relay, which
// connects on to the server and passes every byte both ways, keeping what went in each
// direction. When either side closes, the other is closed too, so the console sees a server
// that went away. Every new console connection gets a new connection to the server.
class LinkRelay : public QObject {
    Q_OBJECT
public:
    explicit LinkRelay(QObject *parent = nullptr);
    ~LinkRelay() override;

    // Listens on a free loopback port and relays to `serverPort`.
    quint16 listen(quint16 serverPort);
    quint16 port() const { return m_server.serverPort(); }

    // Everything the console sent, and everything the server sent, over every connection.
    const QByteArray &fromConsole() const { return m_fromConsole; }
    const QByteArray &fromServer() const { return m_fromServer; }
    // The same cut into packets.
    QList<CommandPacket> consolePackets() const;
    QList<CommandPacket> serverPackets() const;
    QList<CommandPacket> consolePackets(PacketKind kind) const;
    QList<CommandPacket> serverPackets(PacketKind kind) const;
    // Forgets what was recorded so far.
    void clear();

    // The link breaks as a network fault breaks it: both sockets close, the server runs on,
    // and the console's next connection is relayed again.
    void cut() { closeBoth(); }

    int connections() const { return m_connections; }
    bool consoleConnected() const;

    // Waits (letting events run) until the console has sent `count` packets of `kind` in all,
    // or the server has.
    bool waitForConsole(PacketKind kind, int count = 1, int timeoutMs = 15000) const;
    bool waitForServer(PacketKind kind, int count = 1, int timeoutMs = 15000) const;
    // From the console's next connection on: once a piece it sends holds a packet of `kind`,
    // what it sends after that reaches the server `ms` later (a server slow to read the rest).
    void pauseUpAfter(PacketKind kind, int ms);
    // Once: the next piece the console sends that holds a packet of `kind`, and what it sends
    // after it, reach the server `ms` later (a packet that crosses a change at the server).
    void delayUpFrom(PacketKind kind, int ms);
    // From now on, the server's packets of `kind` are held back until releaseHeld() while
    // every other packet passes (a push that comes behind the others).
    void holdBackFromServer(PacketKind kind);
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }
    // While held, what the server sends is kept (and recorded) but not passed on: the console
    // hears nothing, as one that is stopped; on release it gets all of it at once.
    void holdDown(bool held);

private:
    void accept();
    void closeBoth();

    QTcpServer m_server;
    quint16 m_serverPort = 0;
    QPointer<QTcpSocket> m_console;
    QPointer<QTcpSocket> m_upstream;
    QByteArray m_pendingUp;
    QByteArray m_fromConsole;
    QByteArray m_fromServer;
    int m_connections = 0;
    PacketKind m_pauseAfter = PacketKind::StudioRegister;
    int m_pauseMs = 0;
    std::optional<PacketKind> m_delayFrom;
    int m_delayMs = 0;
    bool m_paused = false;
    void sendUp(const QByteArray &bytes);
    bool m_heldDown = false;
    QByteArray m_pendingDown;
    // Passes what the server sent on to the console, holding back packets of m_holdKind.
    void passDown(const QByteArray &bytes);
    void sendDown(const QByteArray &bytes);
    // While packets are held (and until what was cut is passed on), the stream is cut.
    std::optional<PacketKind> m_holdKind;
    bool m_cutting = false;
    PacketReceiver m_down;
    QList<QByteArray> m_held;
};
