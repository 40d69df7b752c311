// The connection window: accepting, reading, closing. The request handlers are in
// winsockint_requests.cpp.
#include "server/service/winsockint.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/cbclientclass.h"
#include "server/service/consolesocket.h"
#include "server/service/credentialchecks.h"
#include "server/service/userlookups.h"

#include "common/trace.h"
#include "platform/errors.h"

namespace {
int firstPacketTimeoutMs = WinsockInt::FirstPacketTimeoutMs;
} // namespace

WinsockInt::WinsockInt(QWidget *parent) : QWidget(parent, Qt::Window), CheckedUserID(NoUserID)
{
    setWindowTitle(QStringLiteral("Winsock Interface"));
    FirstPacketTimer.setSingleShot(true);
    connect(&FirstPacketTimer, &QTimer::timeout, this, &WinsockInt::FirstPacketTimer_Timer);
}

void WinsockInt::setFirstPacketTimeout(int ms)
{
    firstPacketTimeoutMs = ms;
}

int WinsockInt::RefusalDelayMs(int before)
{
    const int doublings = qBound(0, before, 16);
    return int(qMin<qint64>(qint64(FirstRefusalDelayMs) << doublings, LongestRefusalDelayMs));
}

void WinsockInt::useCredentialChecks(CredentialChecks *checks)
{
    checks_ = checks;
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

void WinsockInt::accept(ConsoleSocket *socket)
{
    Winsock1_ = socket;
    socket->setParent(this);
    // Bytes are taken from the socket in pieces no larger than the receive cap, so a console
    // that never sends an end mark costs a bounded amount of memory.
    socket->setReadBufferSize(MaxReceiveBuffer);
    if (forwarder_) {
        forwarder_->setParForm(socket);
        // The push that finds the console not reading is under way: the connection goes once
        // it is over.
        forwarder_->setOnStalled([self = QPointer<WinsockInt>(this)] {
            if (self)
                QTimer::singleShot(0, self, [self] { self->giveUpStalled(); });
        });
    }
    connect(socket, &ConsoleSocket::readyRead, this, &WinsockInt::Winsock1_DataArrival);
    connect(socket, &ConsoleSocket::disconnected, this, &WinsockInt::Winsock1_Close);
    FirstPacketTimer.start(firstPacketTimeoutMs);
    // Bytes that came with the connection itself.
    if (socket->bytesAvailable() > 0)
        Winsock1_DataArrival();
    if (!socket->isConnected())
        Winsock1_Close();
}

void WinsockInt::Winsock1_DataArrival()
{
    // A handler never waits, but a read already under way takes every byte that arrives
    // meanwhile, so a nested call has nothing to do. While packets wait for a check, bytes
    // stay with the socket (its buffer is capped, then the sender is held back).
    if (reading_ || closed_ || !Winsock1_)
        return;
    reading_ = true;
    while (!closed_ && !held_ && Winsock1_ && Winsock1_->bytesAvailable() > 0)
        handleBytes(Winsock1_->read(MaxReceiveBuffer));
    reading_ = false;
}

void WinsockInt::handleBytes(const QByteArray &bytes)
{
    ReceiveBuffer.append(bytes);
    while (!closed_) {
        std::optional<CutPacket> piece = ReceiveBuffer.cut();
        if (!piece)
            break;
        FirstPacketTimer.stop();
        // A packet cut at an end mark inside its text would be stored and pushed cut short.
        if (!piece->sizeAgrees()) {
            TraceError("WinsockInt_Winsock1_DataArrival",
                       QStringLiteral("A packet of kind %1 whose Size disagrees with its end "
                                      "mark (%2 bytes after the header); refused")
                           .arg(piece->packet.CMD)
                           .arg(qMax<qsizetype>(piece->body.size() - 8, 0)));
            continue;
        }
        waiting_.enqueue(std::move(piece->packet));
    }
    if (!closed_ && ReceiveBuffer.pending() > MaxReceiveBuffer) {
        TraceError("WinsockInt_Winsock1_DataArrival",
                   QStringLiteral("%1 bytes received without an end mark; connection closed")
                       .arg(ReceiveBuffer.pending()));
        ReceiveBuffer.clear();
        CloseSession();
        return;
    }
    handleWaiting();
}

void WinsockInt::handleWaiting()
{
    if (dispatching_)
        return;
    dispatching_ = true;
    while (!closed_ && !held_ && !waiting_.isEmpty()) {
        const CommandPacket packet = waiting_.dequeue();
        // A request that fails is traced and dropped; the next one is handled as usual.
        RunTraced("WinsockInt_Winsock1_DataArrival", [&] { handlePacket(packet); });
    }
    dispatching_ = false;
}

void WinsockInt::resume()
{
    held_ = false;
    handleWaiting();
    Winsock1_DataArrival();
    if (closing_ && !held_)
        CloseSession();
}

void WinsockInt::checkCredentials(const QByteArray &name, const QByteArray &password,
                                  std::function<void(qint32)> done)
{
    if (!checks_) {
        done(CheckPassDatabase(name, password));
        return;
    }
    held_ = true;
    checks_->check(this, name, password, [this, done = std::move(done)](qint32 id) {
        if (closed_)
            return;
        held_ = false;
        if (id != NoUserID)
            refusals_ = 0;
        RunTraced("WinsockInt_Winsock1_DataArrival", [&] { done(id); });
        if (!held_)
            resume();
    });
}

void WinsockInt::refuse(std::function<void()> answer)
{
    if (!checks_) {
        answer();
        return;
    }
    // Guessing passwords on one connection gets slower with every wrong guess; the pause is a
    // timer, so everything else goes on meanwhile.
    const int delay = RefusalDelayMs(refusals_++);
    held_ = true;
    QTimer::singleShot(delay, this, [this, answer = std::move(answer)] {
        if (closed_)
            return;
        RunTraced("WinsockInt_Winsock1_DataArrival", answer);
        resume();
    });
}

void WinsockInt::giveUpStalled()
{
    if (closed_)
        return;
    // As a console lost by the pushes: it leaves its studios and the operator log says so.
    if (MainWindow())
        MainWindow()->AppendLog(QStringLiteral("Disconnected Lost User\r\n"));
    CloseSession();
}

void WinsockInt::FirstPacketTimer_Timer()
{
    if (closed_)
        return;
    TraceError("WinsockInt_FirstPacketTimer",
               QStringLiteral("No packet within %1 ms of connecting; connection closed")
                   .arg(firstPacketTimeoutMs));
    CloseSession();
}

void WinsockInt::Winsock1_Close()
{
    // What the console sent before it went is still handled, also what waits for a check.
    if (held_) {
        closing_ = true;
        return;
    }
    CloseSession();
}

void WinsockInt::CloseSession()
{
    if (closed_)
        return;
    closed_ = true;
    FirstPacketTimer.stop();
    waiting_.clear();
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
    if (!Winsock1_ || !Winsock1_->isConnected())
        throw PlatformError(ErrorCode::SocketNotConnected);
    // Through the forwarder's way out while it has the socket, so that a reply never
    // overtakes a push made before it, nor a push the reply.
    const bool outlet = forwarder_ && forwarder_->outlet().socket() == Winsock1_;
    const qint64 unsent = outlet ? forwarder_->outlet().unsent() : Winsock1_->bytesToWrite();
    if (unsent > MaxUnsentBytes) {
        TraceError("WinsockInt_Winsock1_DataArrival",
                   QStringLiteral("%1 bytes wait unsent for a console that does not read; "
                                  "connection closed")
                       .arg(unsent));
        giveUpStalled();
        return;
    }
    const bool handed = outlet ? forwarder_->outlet().send(wire) : Winsock1_->write(wire);
    if (!handed)
        throw PlatformError(ErrorCode::Generic, Winsock1_->errorString());
}
