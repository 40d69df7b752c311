/*
 * Carries bytes between one console socket and one upstream socket to the server, recording them
 * as they are read. Console bytes go through sendUp(), which can queue them in m_pendingUp for a
 * pause or a delay; server bytes go through passDown(), which can cut them into packets and keep
 * some in m_held. accept() builds a socket pair and closeBoth() takes it down, whichever side ends
 * first. The timers and socket signals need a running event loop.
 */
#include "tests/console/linksupport/linkrelay.h"

#include "platform/eventwait.h"
#include "tests/console/startupsupport/shellfixture.h"

#include <QHostAddress>
#include <QTimer>

#include <utility>

LinkRelay::LinkRelay(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LinkRelay::accept);
}

// Detaches the sockets while the members still exist. m_server owns the console sockets and is
// destroyed after m_console and the buffers, so a late signal would otherwise reach dead members.
LinkRelay::~LinkRelay()
{
    closeBoth();
}

quint16 LinkRelay::listen(quint16 serverPort)
{
    m_serverPort = serverPort;
    // Port 0 lets the system choose a free port; a return value of 0 means listening failed.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_server.serverPort();
}

void LinkRelay::accept()
{
    while (QTcpSocket *console = m_server.nextPendingConnection()) {
        // One console at a time: a new connection replaces the old one, as a reconnect does.
        closeBoth();
        ++m_connections;
        m_console = console;
        m_pendingUp.clear();
        m_paused = false;
        auto *upstream = new QTcpSocket(this);
        m_upstream = upstream;
        connect(console, &QTcpSocket::readyRead, this, [this, console] {
            const QByteArray bytes = console->readAll();
            m_fromConsole += bytes;
            sendUp(bytes);
        });
        // The console may send before the server connection stands; sendUp() queues those bytes
        // and they go out here, without a check for the kinds that pause or delay.
        connect(upstream, &QTcpSocket::connected, this, [this, upstream] {
            if (!m_pendingUp.isEmpty() && !m_paused) {
                upstream->write(m_pendingUp);
                upstream->flush();
            }
            m_pendingUp.clear();
        });
        connect(upstream, &QTcpSocket::readyRead, this, [this, upstream] {
            const QByteArray bytes = upstream->readAll();
            m_fromServer += bytes;
            if (m_heldDown)
                m_pendingDown += bytes;
            else
                passDown(bytes);
        });
        connect(console, &QTcpSocket::disconnected, this, [this, console] {
            if (m_console == console)
                closeBoth();
        });
        connect(upstream, &QTcpSocket::disconnected, this, [this, upstream] {
            if (m_upstream == upstream)
                closeBoth();
        });
        // A refused connection never emits disconnected(), so without this the console would stay
        // connected to nothing.
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, upstream] {
            if (m_upstream == upstream && upstream->state() != QAbstractSocket::ConnectedState)
                closeBoth();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

// Stays armed: each later piece holding `kind` pauses again, until an `ms` of 0 or less turns it
// off.
void LinkRelay::pauseUpAfter(PacketKind kind, int ms)
{
    m_pauseAfter = kind;
    m_pauseMs = ms;
}

void LinkRelay::delayUpFrom(PacketKind kind, int ms)
{
    m_delayFrom = kind;
    m_delayMs = ms;
}

void LinkRelay::holdBackFromServer(PacketKind kind)
{
    m_holdKind = kind;
    m_cutting = true;
    m_down.clear();
}

// Held packets go out in the order they came, behind those that passed meanwhile.
void LinkRelay::releaseHeld()
{
    m_holdKind.reset();
    for (const QByteArray &packet : std::exchange(m_held, {}))
        sendDown(packet);
    // A packet cut short goes on once its end has come.
    m_cutting = m_down.pending() > 0;
}

void LinkRelay::holdDown(bool held)
{
    m_heldDown = held;
    // Goes through passDown(), so a kind held back by holdBackFromServer() is still kept.
    if (!held)
        passDown(std::exchange(m_pendingDown, {}));
}

void LinkRelay::passDown(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_cutting) {
        sendDown(bytes);
        return;
    }
    m_down.append(bytes);
    while (const std::optional<CutPacket> cut = m_down.cut()) {
        // cut() gives the body without its frame, so the two bytes at each end are put back: a
        // body of 3 bytes goes out as 7.
        const QByteArray packet = QByteArray("\x04\x04") + cut->body + "\x05\x05";
        if (m_holdKind && cut->packet.kind() == *m_holdKind)
            m_held.append(packet);
        else
            sendDown(packet);
    }
    // Raw passing resumes only with no kind held and no partial packet in m_down, whose front
    // would otherwise be lost.
    m_cutting = m_holdKind.has_value() || m_down.pending() > 0;
}

void LinkRelay::sendDown(const QByteArray &bytes)
{
    if (m_console && m_console->state() == QAbstractSocket::ConnectedState) {
        m_console->write(bytes);
        m_console->flush();
    }
}

void LinkRelay::sendUp(const QByteArray &bytes)
{
    if (m_paused || !m_upstream || m_upstream->state() != QAbstractSocket::ConnectedState) {
        m_pendingUp += bytes;
        return;
    }
    // The whole piece waits, even packets in front of the one looked for. With a delay of 500 ms,
    // a piece sent at 0 and another at 100 both go out at 500, joined.
    if (m_delayFrom && !ofKind(cutPackets(bytes), *m_delayFrom).isEmpty()) {
        m_delayFrom.reset();
        m_pendingUp += bytes;
        m_paused = true;
        QTimer::singleShot(m_delayMs, this, [this] {
            m_paused = false;
            const QByteArray waiting = std::exchange(m_pendingUp, {});
            if (!waiting.isEmpty())
                sendUp(waiting);
        });
        return;
    }
    m_upstream->write(bytes);
    m_upstream->flush();
    // The piece itself has already gone; only what follows waits.
    if (m_pauseMs <= 0 || ofKind(cutPackets(bytes), m_pauseAfter).isEmpty())
        return;
    m_paused = true;
    QTimer::singleShot(m_pauseMs, this, [this] {
        m_paused = false;
        const QByteArray waiting = std::exchange(m_pendingUp, {});
        if (!waiting.isEmpty())
            sendUp(waiting);
    });
}

void LinkRelay::closeBoth()
{
    QPointer<QTcpSocket> console = m_console;
    QPointer<QTcpSocket> upstream = m_upstream;
    // Cleared before anything is written, so a disconnected() signal raised meanwhile no longer
    // matches and can't start a second close.
    m_console.clear();
    m_upstream.clear();
    // Bytes either side sent last still reach the other.
    if (console && upstream) {
        const QByteArray up = console->readAll();
        m_fromConsole += up;
        if (!up.isEmpty() && upstream->state() == QAbstractSocket::ConnectedState) {
            upstream->write(up);
            upstream->flush();
        }
        const QByteArray down = upstream->readAll();
        m_fromServer += down;
        if (!down.isEmpty() && console->state() == QAbstractSocket::ConnectedState) {
            console->write(down);
            console->flush();
        }
    }
    for (const QPointer<QTcpSocket> &socket : {console, upstream}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        // What was passed on still reaches the other side before it sees the close.
        QTcpSocket *s = socket.data();
        // An unconnected socket won't emit disconnected(), so it is deleted directly, but
        // deferred, as this may run inside one of its own signals.
        if (s->state() == QAbstractSocket::UnconnectedState) {
            s->deleteLater();
            continue;
        }
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->disconnectFromHost();
    }
}

bool LinkRelay::consoleConnected() const
{
    return m_console && m_console->state() == QAbstractSocket::ConnectedState;
}

QList<CommandPacket> LinkRelay::consolePackets() const
{
    // Cuts the whole record anew on each call, so a packet that arrived in several reads is found
    // too.
    return cutPackets(m_fromConsole);
}

QList<CommandPacket> LinkRelay::serverPackets() const
{
    return cutPackets(m_fromServer);
}

QList<CommandPacket> LinkRelay::consolePackets(PacketKind kind) const
{
    return ofKind(consolePackets(), kind);
}

QList<CommandPacket> LinkRelay::serverPackets(PacketKind kind) const
{
    return ofKind(serverPackets(), kind);
}

// Empties only the records; queued and held bytes and the connection count stay.
void LinkRelay::clear()
{
    m_fromConsole.clear();
    m_fromServer.clear();
}

bool LinkRelay::waitForConsole(PacketKind kind, int count, int timeoutMs) const
{
    // `count` is the total since the last clear(): with 2 packets recorded, waiting for one more
    // takes a count of 3.
    return waitUntil([&] { return consolePackets(kind).size() >= count; }, timeoutMs);
}

bool LinkRelay::waitForServer(PacketKind kind, int count, int timeoutMs) const
{
    return waitUntil([&] { return serverPackets(kind).size() >= count; }, timeoutMs);
}
