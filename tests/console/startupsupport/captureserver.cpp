#include "tests/console/startupsupport/captureserver.h"

#include "platform/eventwait.h"

#include <QHostAddress>

CaptureServer::CaptureServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CaptureServer::accept);
}

quint16 CaptureServer::listen()
{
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
    while (std::optional<CommandPacket> packet = m_receiver.next()) {
        m_packets.append(*packet);
        if (packet->kind() != PacketKind::PasswordARequest || m_silent)
            continue;
        CommandPacket reply;
        reply.setKind(PacketKind::PasswordAReply);
        reply.GroupNo = 0;
        reply.AltInfo = quint8(m_loginAlt);
        reply.Buffer = m_loginBuffer;
        send(reply);
        for (const CommandPacket &p : std::as_const(m_afterLogin))
            send(p);
    }
}

void CaptureServer::send(const CommandPacket &packet)
{
    if (!m_console)
        return;
    m_console->write(BuildPacket(packet));
    m_console->flush();
}

void CaptureServer::sendRaw(const QByteArray &bytes)
{
    if (!m_console)
        return;
    m_console->write(bytes);
    m_console->flush();
}

bool CaptureServer::waitForConsole(int timeoutMs)
{
    return waitUntil([this] { return hasConsole(); }, timeoutMs);
}

bool CaptureServer::waitForPacket(PacketKind kind, int timeoutMs)
{
    return waitUntil([&] { return !all(kind).isEmpty(); }, timeoutMs);
}

bool CaptureServer::waitForDisconnect(int timeoutMs)
{
    return waitUntil(
        [this] { return m_console && m_console->state() == QTcpSocket::UnconnectedState; },
        timeoutMs);
}

QList<CommandPacket> CaptureServer::all(PacketKind kind) const
{
    QList<CommandPacket> found;
    for (const CommandPacket &p : m_packets) {
        if (p.kind() == kind)
            found.append(p);
    }
    return found;
}

void CaptureServer::clear()
{
    m_raw.clear();
    m_packets.clear();
}
