#include "console/link/winsock.h"

#include "platform/errors.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

Winsock::Winsock(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    m_socket->setReadBufferSize(ReadAhead);
    connect(m_socket, &QTcpSocket::connected, this, &Winsock::connectEvent);
    connect(m_socket, &QTcpSocket::readyRead, this,
            [this] { Q_EMIT dataArrival(m_socket->bytesAvailable()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { m_failed = true; });
}

Winsock::~Winsock() = default;

int Winsock::state() const
{
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
        return sckResolvingHost;
    case QAbstractSocket::ConnectingState:
        return sckConnecting;
    case QAbstractSocket::ConnectedState:
        return sckConnected;
    case QAbstractSocket::ClosingState:
        return sckClosing;
    default:
        return m_failed ? sckError : sckClosed;
    }
}

void Winsock::Connect()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_failed = false;
    const quint16 port = RemotePort > 0 && RemotePort <= 65535 ? quint16(RemotePort) : 0;
    m_socket->connectToHost(RemoteHost.trimmed(), port);
}

void Winsock::Close()
{
    // Closed with what was sent still delivered: bytes received and not read are taken first,
    // since closing on unread bytes resets the connection, and the peer could then lose the
    // last packets sent to it (a user's profile sent right before a change of user).
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        do
            m_socket->readAll();
        while (m_socket->waitForReadyRead(0));
        m_socket->disconnectFromHost();
    }
    m_socket->abort();
    m_failed = false;
}

void Winsock::CloseIfOpen()
{
    if (state() != sckClosed)
        Close();
}

void Winsock::SendData(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw PlatformError(ErrorCode::SocketNotConnected,
                            QStringLiteral("Wrong protocol or connection state for the requested "
                                           "transaction or request"));
    if (m_socket->write(bytes) != bytes.size())
        throw PlatformError(ErrorCode::Generic, m_socket->errorString());
    // Handed to the system at once, as the control's send does: a close right after it (a
    // change of user, a reconnect) must not drop the packet.
    m_socket->flush();
}

QByteArray Winsock::GetData()
{
    if (!m_socket->isOpen())
        return {};
    return m_socket->readAll();
}

QByteArray Winsock::GetData(qint64 maxBytes)
{
    if (!m_socket->isOpen() || maxBytes <= 0)
        return {};
    return m_socket->read(maxBytes);
}

qint64 Winsock::BytesReceived() const
{
    return m_socket->bytesAvailable();
}

bool Winsock::flush(int ms)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QDeadlineTimer deadline(ms);
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}
