#pragma once

#include <QByteArray>
#include <QtGlobal>

class BusConsole;

// The callback interface every registered console offers: the console's own object on
// the bus, or the forwarder of a TCP connection that turns each call into a packet.
// A call never fails, waits or lets other events run: a console on the bus is owed it by its
// peer (BusConsole), which keeps the failure rule for the bus; a TCP connection's forwarder
// hands the packet to the console's way out, traces what it cannot send, and leaves the
// connection to close when its console has gone or stopped reading.
class ClientCallback {
public:
    virtual ~ClientCallback() = default;

    virtual void ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                  qint16 AGroup) = 0;
    virtual void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) = 0;
    virtual void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                   qint32 TheBackColor, qint32 TheForeColor) = 0;
    virtual void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) = 0;

    // An apply of the configuration has discarded this console's registrations: a TCP
    // connection closes, so that its console sees the link drop and registers afresh.
    virtual void RegistrationsDiscarded() {}

    // The peer on the bus this console's object belongs to; none for a TCP connection.
    virtual const BusConsole *busConsole() const { return nullptr; }
};
