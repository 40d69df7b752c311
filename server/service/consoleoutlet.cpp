/*
 * Sends a packet by one of three ways: directly on the raw descriptor, through the connection's
 * buffer, or by way of a list kept here. direct_ holds the choice: refresh() sets it when nothing
 * is unsent in either place, and the connection's closing() resets it. When the connection has
 * emptied its buffer, drain() runs before refresh(), which opens the direct way once the list is
 * empty.
 */
#include "server/service/consoleoutlet.h"

ConsoleOutlet::~ConsoleOutlet()
{
    detach();
}

void ConsoleOutlet::detach()
{
    // The handlers capture this outlet but live as long as the socket, so they must be cut before
    // the outlet goes.
    for (const QMetaObject::Connection &connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
    socket_ = nullptr;
    direct_ = -1;
    waiting_.clear();
    owed_.clear();
    waitingPlainBytes_ = 0;
}

void ConsoleOutlet::attach(ConsoleSocket *socket)
{
    detach();
    socket_ = socket;
    if (!socket)
        return;
    connections_ << QObject::connect(socket, &ConsoleSocket::closing, socket, [this] {
        direct_ = -1;
        // Nothing waiting here can go any more.
        waiting_.clear();
        owed_.clear();
        waitingPlainBytes_ = 0;
    }) << QObject::connect(socket, &ConsoleSocket::bytesWritten, socket, [this] {
        drain();
        refresh();
    }) << QObject::connect(socket, &QObject::destroyed, socket, [this] { direct_ = -1; });
    refresh();
}

void ConsoleOutlet::refresh()
{
    direct_ = socket_ && socket_->isConnected() && socket_->bytesToWrite() == 0 &&
                      waiting_.empty()
                  ? socket_->descriptor()
                  : -1;
}

qint64 ConsoleOutlet::unsent() const
{
    if (direct_ >= 0 || !socket_)
        return 0;
    return socket_->bytesToWrite() + waitingPlainBytes_;
}

void ConsoleOutlet::drain()
{
    // A packet the network takes whole raises no bytesWritten(), so the loop goes on to the next;
    // one that leaves a rest ends it until that signal comes.
    while (!waiting_.empty() && socket_ && socket_->isConnected() &&
           socket_->bytesToWrite() == 0) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.slot == NoSlot)
            waitingPlainBytes_ -= next.bytes.size();
        else
            owed_.remove(next.slot);
        socket_->write(next.bytes);
    }
}

bool ConsoleOutlet::send(const QByteArray &bytes, quint32 slot)
{
    if (direct_ >= 0) {
        // If 600 of 1000 bytes go out, the last 400 pass to the connection, and refresh() closes
        // the direct way while they wait.
        const qint64 sent = ConsoleSocket::sendNow(direct_, bytes.constData(), bytes.size());
        if (sent == bytes.size())
            return true;
        // The rest waits in the connection; what comes next waits here behind it.
        if (!socket_ || !socket_->write(bytes.constData() + sent, bytes.size() - sent))
            return false;
        refresh();
        return true;
    }
    if (!socket_ || !socket_->isConnected())
        return false;
    if (waiting_.empty() && socket_->bytesToWrite() == 0) {
        if (!socket_->write(bytes))
            return false;
        refresh();
        return true;
    }
    if (slot != NoSlot) {
        // The older packet of the slot has not gone yet: the newer one is owed instead, after
        // everything that waited before it.
        if (const auto older = owed_.constFind(slot); older != owed_.constEnd())
            waiting_.erase(*older);
        waiting_.push_back({bytes, slot});
        // List iterators stay valid while other packets come and go, so owed_ can point into
        // waiting_. With A1 and B waiting, a newer A2 for A1's slot leaves B, A2.
        owed_.insert(slot, std::prev(waiting_.end()));
    } else {
        waiting_.push_back({bytes, slot});
        waitingPlainBytes_ += bytes.size();
    }
    return true;
}
