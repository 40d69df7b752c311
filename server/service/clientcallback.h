#pragma once

#include <QByteArray>
#include <QtGlobal>

class ConsoleCallQueue;

// The callback interface every registered console offers: the console's own object on
// the bus, or the forwarder of a TCP connection that turns each call into a packet.
// Each call answers false when the console could not be reached. A console that answers
// later (on the bus) takes its calls through its own queue, which the push runs hand them
// to; its calls then answer whether the call went out, and the answer comes to the queue.
class ClientCallback {
public:
    virtual ~ClientCallback() = default;

    virtual bool ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                  qint16 AGroup) = 0;
    virtual bool ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) = 0;
    virtual bool ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                   qint32 TheBackColor, qint32 TheForeColor) = 0;
    virtual bool ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) = 0;

    // The queue of a console that answers later; nullptr for one that takes each call at once.
    virtual ConsoleCallQueue *callQueue() { return nullptr; }

    // An apply of the configuration has discarded this console's registrations: a TCP
    // connection closes, so that its console sees the link drop and registers afresh.
    virtual void RegistrationsDiscarded() {}
};
