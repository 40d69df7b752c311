#pragma once

#include "server/service/clientcallback.h"

#include <QPointer>
#include <QTcpSocket>

#include <functional>

// The callback object of one TCP connection: every push the server makes to a console becomes
// one packet on that connection's socket. It never reports a failure to the push run: a packet
// that cannot be built or sent is traced and lost, and the console stays registered until its
// connection closes.
class CBClientClass : public ClientCallback {
public:
    // The connection's socket; the forwarder only borrows it and notices when it is gone.
    void setParForm(QTcpSocket *VNewValue) { socket_ = VNewValue; }

    bool ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber, qint16 AGroup) override;
    bool ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) override;
    bool ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                           qint32 TheBackColor, qint32 TheForeColor) override;
    bool ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) override;

    // What the connection does when an apply discards its registrations.
    void setOnRegistrationsDiscarded(std::function<void()> handler)
    {
        onDiscarded_ = std::move(handler);
    }
    void RegistrationsDiscarded() override;

private:
    QPointer<QTcpSocket> socket_;
    std::function<void()> onDiscarded_;
};
