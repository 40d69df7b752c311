#pragma once

#include <QByteArray>
#include <QtGlobal>

class BusConsole;

// The callback interface every registered console offers: the console's own object on
// the bus, or the forwarder of a TCP connection that turns each call into a packet.
// Each call answers false when the console could not be reached. A console on the bus never
// fails a call: what it is owed waits for it on its peer's side, which keeps the failure rule.
class ClientCallback {
public:
    virtual ~ClientCallback() = default;

    virtual bool ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                  qint16 AGroup) = 0;
    virtual bool ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) = 0;
    virtual bool ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                   qint32 TheBackColor, qint32 TheForeColor) = 0;
    virtual bool ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) = 0;

    // An apply of the configuration has discarded this console's registrations: a TCP
    // connection closes, so that its console sees the link drop and registers afresh.
    virtual void RegistrationsDiscarded() {}

    // The peer on the bus this console's object belongs to; none for a TCP connection.
    virtual const BusConsole *busConsole() const { return nullptr; }
};
