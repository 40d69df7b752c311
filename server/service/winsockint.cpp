// The connection window: accepting, reading, closing. The request handlers are in
// winsockint_requests.cpp.
#include "server/service/winsockint.h"

#include "server/engine/model.h"
#include "server/service/cbclientclass.h"
#include "server/service/userlookups.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <QTcpSocket>

WinsockInt::WinsockInt(QWidget *parent) : QWidget(parent, Qt::Window), CheckedUserID(NoUserID)
{
    setWindowTitle(QStringLiteral("Winsock Interface"));
}

WinsockInt::~WinsockInt()
{
    // Unloaded with the main window while the console is still connected: its registrations
    // must not outlive it. The socket goes first so that it cannot call back into a window
    // that is half gone.
    if (!closed_)
        RunTraced("WinsockInt_Form_Unload", [this] { dropRegistrations(); });
    if (Winsock1_) {
        Winsock1_->disconnect(this);
        delete Winsock1_.data();
    }
}

void WinsockInt::Form_Load()
{
    LoggedIn = false;
    SerialInput_ = std::make_unique<::SerialInput>();
    CBServerClass_ = std::make_unique<::CBServerClass>();
    forwarder_ = std::make_shared<CBClientClass>();
    forwarder_->setParForm(Winsock1_);
    forwarder_->setOnRegistrationsDiscarded([self = QPointer<WinsockInt>(this)] {
        if (self)
            self->registrationsDiscarded();
    });
}

void WinsockInt::accept(QTcpSocket *socket)
{
    Winsock1_ = socket;
    socket->setParent(this);
    // Bytes are taken from the socket in pieces no larger than the receive cap, so a console
    // that never sends an end mark costs a bounded amount of memory.
    socket->setReadBufferSize(MaxReceiveBuffer);
    if (forwarder_)
        forwarder_->setParForm(socket);
    connect(socket, &QTcpSocket::readyRead, this, &WinsockInt::Winsock1_DataArrival);
    connect(socket, &QTcpSocket::disconnected, this, &WinsockInt::Winsock1_Close);
    // Bytes that came with the connection itself.
    if (socket->bytesAvailable() > 0)
        Winsock1_DataArrival();
    if (socket->state() != QAbstractSocket::ConnectedState)
        Winsock1_Close();
}

void WinsockInt::Winsock1_DataArrival()
{
    // A handler never waits, but a read already under way takes every byte that arrives
    // meanwhile, so a nested call has nothing to do.
    if (reading_ || closed_ || !Winsock1_)
        return;
    reading_ = true;
    while (!closed_ && Winsock1_ && Winsock1_->bytesAvailable() > 0)
        handleBytes(Winsock1_->read(MaxReceiveBuffer));
    reading_ = false;
}

void WinsockInt::handleBytes(const QByteArray &bytes)
{
    ReceiveBuffer.append(bytes);
    while (!closed_) {
        const std::optional<CommandPacket> packet = ReceiveBuffer.next();
        if (!packet)
            break;
        // A request that fails is traced and dropped; the next one is handled as usual.
        RunTraced("WinsockInt_Winsock1_DataArrival", [&] { handlePacket(*packet); });
    }
    if (!closed_ && ReceiveBuffer.pending() > MaxReceiveBuffer) {
        TraceError("WinsockInt_Winsock1_DataArrival",
                   QStringLiteral("%1 bytes received without an end mark; connection closed")
                       .arg(ReceiveBuffer.pending()));
        ReceiveBuffer.clear();
        CloseSession();
    }
}

void WinsockInt::Winsock1_Close()
{
    CloseSession();
}

void WinsockInt::CloseSession()
{
    if (closed_)
        return;
    closed_ = true;
    RunTraced("WinsockInt_CloseSession", [this] { dropRegistrations(); });
    forwarder_.reset();
    CBServerClass_.reset();
    SerialInput_.reset();
    if (Winsock1_) {
        Winsock1_->disconnect(this);
        Winsock1_->abort();
    }
    deleteLater();
}

void WinsockInt::registrationsDiscarded()
{
    if (closed_)
        return;
    // Its console would keep showing a live screen that no push reaches any more; the link
    // drop makes it connect and register afresh.
    TraceError("WinsockInt_CloseSession",
               QStringLiteral("The configuration was applied and with it this connection's "
                              "registration discarded; connection closed"));
    CloseSession();
}

void WinsockInt::dropRegistrations()
{
    RegisteredFlag = false;
    if (!forwarder_)
        return;
    const std::shared_ptr<ClientCallback> me = forwarder_;
    // Every registration of this connection, for every group and however often it was made:
    // a registration left behind would keep the studio "in use" and hold up the shut-down.
    for (int s = 1; s <= Model().StudioCollection.size(); ++s) {
        const StudioItem *studio = Model().studio(s);
        if (!studio || !studio->Client_Collection.contains(me))
            continue;
        while (CBServerClass_ && CBServerClass_->DropObjectReference(me, qint16(s))) {
        }
    }
    Model().NewClientQueue.removeIf(
        [&](const NewClient &entry) { return entry.CallerObject == me; });
}

bool WinsockInt::groupBlocked(quint8 group) const
{
    if (CheckedUserID == NoUserID)
        return false;
    if (GetAccessRights(CheckedUserID, group) != BlockedRights)
        return false;
    TraceError(
        "WinsockInt_Winsock1_DataArrival",
        QStringLiteral("Studio group %1 is blocked for this user; request dropped").arg(group));
    return true;
}

void WinsockInt::reply(PacketKind kind, quint8 group, const QByteArray &buffer, quint8 altInfo)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.GroupNo = group;
    packet.AltInfo = altInfo;
    packet.Buffer = buffer;
    const QByteArray wire = BuildPacket(packet);
    if (wire.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("The reply is too long"));
    if (!Winsock1_ || Winsock1_->state() != QAbstractSocket::ConnectedState)
        throw PlatformError(ErrorCode::SocketNotConnected);
    if (Winsock1_->write(wire) != wire.size())
        throw PlatformError(ErrorCode::Generic, Winsock1_->errorString());
}
