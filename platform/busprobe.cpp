/*
 * Parses a bus address, connects a matching socket and records what comes of it. The constructor
 * picks a local or a TCP socket, wires its signals and starts the connect; the rest is driven by
 * those signals. A connection sends the question, incoming bytes are gathered until a line is
 * complete, and an error or a disconnect also ends the wait. The outcome leaves Waiting at most
 * once, and handlers that run later leave it alone. No signal announces the change, so the owner
 * has to look at outcome().
 */
#include "platform/busprobe.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QUrl>

namespace {

// An empty key marks an address that cannot be probed; the constructor chooses the socket by the
// key, not by the kind.
struct BusEntry {
    QString kind;
    QString key; // "path", "abstract" or "tcp"
    QString where;
    quint16 port = 0;
};

// The first entry of a D-Bus address ("unix:path=/run/user/1000/bus;..."), its values unescaped.
BusEntry firstEntry(const QString &address)
{
    BusEntry entry;
    const QString first = address.section(QLatin1Char(';'), 0, 0);
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    // No colon (-1) or nothing before it (0) gives the empty entry, which ends as NotProbed.
    if (colon <= 0)
        return entry;
    entry.kind = first.left(colon);
    QString host;
    QString port;
    for (const QString &pair : first.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        // The value is everything after the first equals sign, so "path=/tmp/a=b" gives
        // "/tmp/a=b".
        const QString value =
            QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1());
        if (entry.kind == QLatin1String("unix") &&
            (key == QLatin1String("path") || key == QLatin1String("abstract"))) {
            entry.key = key;
            entry.where = value;
        } else if (entry.kind == QLatin1String("tcp") && key == QLatin1String("host")) {
            host = value;
        } else if (entry.kind == QLatin1String("tcp") && key == QLatin1String("port")) {
            port = value;
        }
    }
    // Judged after the loop because host and port may come in either order.
    // "tcp:host=localhost,port=12345" fills the entry; a missing host, or a port outside 1 to
    // 65535, leaves the key empty.
    if (entry.kind == QLatin1String("tcp")) {
        bool number = false;
        const uint p = port.toUInt(&number);
        if (number && p > 0 && p < 65536 && !host.isEmpty()) {
            entry.key = QStringLiteral("tcp");
            entry.where = host;
            entry.port = quint16(p);
        }
    }
    return entry;
}

} // namespace

BusProbe::BusProbe(const QString &address, QObject *parent) : QObject(parent)
{
    // With the variable unset too, the address stays empty and nothing is probed.
    const QString resolved =
        address.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : address;
    const BusEntry entry = firstEntry(resolved);
    if (entry.key == QLatin1String("path") || entry.key == QLatin1String("abstract")) {
        auto *socket = new QLocalSocket(this);
        if (entry.key == QLatin1String("abstract"))
            socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        connect(socket, &QLocalSocket::connected, this, &BusProbe::connected);
        connect(socket, &QLocalSocket::readyRead, this, &BusProbe::read);
        connect(socket, &QLocalSocket::disconnected, this, &BusProbe::closed);
        // An error on a socket that is already connected does not mean the daemon is out of reach;
        // the disconnect is left to closed().
        connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
            if (socket->state() != QLocalSocket::ConnectedState)
                failed(socket->errorString());
        });
        // Set before connecting: a local socket may report its connection from inside
        // connectToServer(), and connected() writes through this pointer.
        m_socket = socket;
        socket->connectToServer(entry.where);
    } else if (entry.key == QLatin1String("tcp")) {
        auto *socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &BusProbe::connected);
        connect(socket, &QTcpSocket::readyRead, this, &BusProbe::read);
        connect(socket, &QTcpSocket::disconnected, this, &BusProbe::closed);
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                failed(socket->errorString());
        });
        m_socket = socket;
        socket->connectToHost(entry.where, entry.port);
    } else {
        m_outcome = Outcome::NotProbed;
    }
}

// The socket is a child, deleted by the QObject base after this class's members are gone; a signal
// it sent while closing would otherwise run a handler on them.
BusProbe::~BusProbe()
{
    // Nothing of the probe reaches this object once it goes.
    if (m_socket)
        m_socket->disconnect(this);
}

// The length is given because the text starts with a NUL, which would end it at once: 1 + 4 + 2 =
// 7 bytes.
void BusProbe::connected()
{
    // The byte the protocol begins with (credentials go with it on a local socket), then the
    // question every daemon answers before anyone logs in.
    m_socket->write(QByteArray("\0AUTH\r\n", 7));
}

void BusProbe::read()
{
    // An answer may come in pieces, so the bytes are kept and the line end is sought in all of
    // them.
    m_got += m_socket->readAll();
    if (m_outcome == Outcome::Waiting && m_got.contains("\r\n")) {
        m_outcome = Outcome::Answered;
        // Detached first, so that closing the socket calls no handler here.
        m_socket->disconnect(this);
        m_socket->close();
    }
}

void BusProbe::failed(const QString &why)
{
    if (m_outcome != Outcome::Waiting)
        return;
    m_outcome = Outcome::Unreachable;
    m_reason = why;
}

void BusProbe::closed()
{
    // A daemon that closes the probe is running: opening the connection says what it wants.
    if (m_outcome == Outcome::Waiting)
        m_outcome = Outcome::Answered;
}
