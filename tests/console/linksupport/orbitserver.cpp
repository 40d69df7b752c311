#include "tests/console/linksupport/orbitserver.h"

#include "common/datetimetext.h"
#include "platform/eventwait.h"

#include <QDateTime>
#include <QHostAddress>

namespace {
constexpr int Lines = 10;
} // namespace

OrbitServer::OrbitServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &OrbitServer::accept);
}

quint16 OrbitServer::listen()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    return m_server.serverPort();
}

void OrbitServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_console) {
            socket->deleteLater();
            continue;
        }
        m_console = socket;
        connect(socket, &QTcpSocket::readyRead, this, &OrbitServer::read);
    }
}

void OrbitServer::read()
{
    const QByteArray bytes = m_console->readAll();
    m_raw += bytes;
    m_receiver.append(bytes);
    while (std::optional<CommandPacket> packet = m_receiver.next()) {
        m_packets.append(*packet);
        answer(*packet);
    }
}

void OrbitServer::answer(const CommandPacket &request)
{
    const auto reply = [&](PacketKind kind, const QByteArray &buffer, quint8 altInfo) {
        CommandPacket p;
        p.setKind(kind);
        p.GroupNo = request.GroupNo;
        p.AltInfo = altInfo;
        p.Buffer = buffer;
        send(p);
    };
    switch (request.kind()) {
    case PacketKind::PasswordARequest:
        reply(PacketKind::PasswordAReply, "XX", 'F');
        break;
    case PacketKind::StudioRegister: {
        QByteArray status;
        for (int i = 1; i <= Lines; ++i)
            status += QByteArray::number(i) + '\x03';
        reply(PacketKind::StudioStatusReply,
              status + "True\x03"
                       "True\x03"
                       "False\x03"
                       "False\x03",
              PacketNone);
        break;
    }
    case PacketKind::StudioListRequest:
        reply(PacketKind::StudioNamesReply, "Orbit Studio\x03", PacketNone);
        reply(PacketKind::AllowedGroupsReply, "Orbit Studio\x03", PacketNone);
        break;
    case PacketKind::TimesRequest:
        reply(PacketKind::TimesReply,
              QByteArray(Lines, '\x03') + FormatDateTime(QDateTime::currentDateTime()) + '\x03',
              PacketNone);
        break;
    case PacketKind::PodTypeRequest:
        reply(PacketKind::PodTypeReply, "4", PacketNone);
        break;
    case PacketKind::LineStatusRequest: {
        QByteArray states;
        for (int i = 0; i < Lines; ++i)
            states += 'F' + QByteArray::number(i).rightJustified(2, '0');
        reply(PacketKind::LineStatusTable, states, PacketNone);
        break;
    }
    case PacketKind::LineNumbersRequest: {
        QByteArray names;
        for (int i = 1; i <= Lines; ++i)
            names += ("Orbit " + QByteArray::number(i)).leftJustified(10, ' ');
        reply(PacketKind::LineNumbersReply, names, PacketNone);
        break;
    }
    default:
        // The phone-set list request and everything else: taken, not answered.
        break;
    }
}

void OrbitServer::send(const CommandPacket &packet)
{
    if (!m_console)
        return;
    m_console->write(BuildPacket(packet));
    m_console->flush();
}

void OrbitServer::send(PacketKind kind, const QByteArray &buffer, quint8 altInfo)
{
    CommandPacket p;
    p.setKind(kind);
    p.AltInfo = altInfo;
    p.Buffer = buffer;
    send(p);
}

bool OrbitServer::waitForPacket(PacketKind kind, int timeoutMs) const
{
    return waitUntil([&] { return !all(kind).isEmpty(); }, timeoutMs);
}

bool OrbitServer::waitForDisconnect(int timeoutMs) const
{
    return waitUntil(
        [this] { return m_console && m_console->state() == QTcpSocket::UnconnectedState; },
        timeoutMs);
}

bool OrbitServer::connected() const
{
    return m_console && m_console->state() == QTcpSocket::ConnectedState;
}

QList<CommandPacket> OrbitServer::all(PacketKind kind) const
{
    QList<CommandPacket> found;
    for (const CommandPacket &p : m_packets) {
        if (p.kind() == kind)
            found.append(p);
    }
    return found;
}
