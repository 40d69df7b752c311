/*
 * Accepts one console, records what it sends and replies through the virtual answer(). Bytes go
 * from read() into the raw record and the packet receiver; each packet that comes out is kept,
 * answered and then announced by packetReceived(). The wait methods poll these records while a
 * test's console works in the same process.
 */
#include "tests/console/startupsupport/captureserver.h"

#include "console/shell/cuebird.h"
#include "platform/eventwait.h"
#include "tests/console/startupsupport/shellfixture.h"

#include <QHostAddress>
#include <QTest>

CaptureServer::CaptureServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CaptureServer::accept);
}

quint16 CaptureServer::listen()
{
    // Port 0 lets the system pick a free one, which serverPort() then reports; it is 0 if
    // listening failed.
    m_server.listen(QHostAddress::LocalHost, 0);
    return m_server.serverPort();
}

void CaptureServer::setLoginReply(char altInfo, const QByteArray &buffer)
{
    m_loginAlt = altInfo;
    m_loginBuffer = buffer;
}

void CaptureServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The first socket stays in m_console even after it disconnects, which waitForDisconnect()
        // relies on. Later connections are therefore dropped, a reconnecting console's too.
        if (m_console) {
            socket->deleteLater();
            continue;
        }
        m_console = socket;
        connect(socket, &QTcpSocket::readyRead, this, &CaptureServer::read);
    }
}

void CaptureServer::read()
{
    const QByteArray bytes = m_console->readAll();
    m_raw += bytes;
    m_receiver.append(bytes);
    // One read may bring several packets or only part of one; the receiver holds an unfinished
    // packet until its remaining bytes come.
    while (std::optional<CommandPacket> packet = m_receiver.next()) {
        m_packets.append(*packet);
        answer(*packet);
        Q_EMIT packetReceived(packet->kind());
    }
}

void CaptureServer::answer(const CommandPacket &request)
{
    if (request.kind() != PacketKind::PasswordARequest || m_silent)
        return;
    CommandPacket reply;
    reply.setKind(PacketKind::PasswordAReply);
    reply.GroupNo = 0;
    reply.AltInfo = quint8(m_loginAlt);
    reply.Buffer = m_loginBuffer;
    send(reply);
    // Sent only behind an answered login, in list order; a silent server sends none of them.
    for (const CommandPacket &p : std::as_const(m_afterLogin))
        send(p);
}

void CaptureServer::send(const CommandPacket &packet)
{
    if (!m_console)
        return;
    m_console->write(BuildPacket(packet));
    m_console->flush();
}

void CaptureServer::send(PacketKind kind, const QByteArray &buffer, quint8 altInfo)
{
    CommandPacket p;
    p.setKind(kind);
    p.AltInfo = altInfo;
    p.Buffer = buffer;
    send(p);
}

void CaptureServer::sendRaw(const QByteArray &bytes)
{
    if (!m_console)
        return;
    m_console->write(bytes);
    m_console->flush();
}

bool CaptureServer::waitForConsole(int timeoutMs) const
{
    return waitUntil([this] { return hasConsole(); }, timeoutMs);
}

bool CaptureServer::waitForPacket(PacketKind kind, int timeoutMs) const
{
    // Looks at all packets kept so far, so it returns at once for one that came earlier. Call
    // clear() first to wait for a new one.
    return waitUntil([&] { return !all(kind).isEmpty(); }, timeoutMs);
}

bool CaptureServer::waitForDisconnect(int timeoutMs) const
{
    // False as well if no console ever connected.
    return waitUntil(
        [this] { return m_console && m_console->state() == QTcpSocket::UnconnectedState; },
        timeoutMs);
}

QList<CommandPacket> CaptureServer::all(PacketKind kind) const
{
    return ofKind(m_packets, kind);
}

// The receiver is left alone, so a packet that is half read at this point still completes and is
// kept.
void CaptureServer::clear()
{
    m_raw.clear();
    m_packets.clear();
}

bool syncConsole(CaptureServer &server, Cuebird &w)
{
    // The counter runs on across calls, giving "S01", "S02" and so on, so a marker left in the
    // console's state by an earlier call cannot end the wait too soon.
    static int n = 0;
    const QByteArray marker = "S" + QByteArray::number(++n).rightJustified(2, '0');
    server.send(PacketKind::LineStatusTable, marker);
    return QTest::qWaitFor([&] { return w.state().LineStatusString == marker; }, 15000);
}
