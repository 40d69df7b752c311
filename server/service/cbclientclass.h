#pragma once

#include "server/service/clientcallback.h"
#include "server/service/consoleoutlet.h"

#include <functional>

// What may wait unsent for one console over TCP, besides what it is owed (the newest caller
// data of each line, message and next call of each group, ConsoleOutlet). A console that does
// not read would otherwise make the server keep every line state and reply for it; past this
// its connection is closed as lost.
inline constexpr qint64 MaxUnsentBytes = 1024 * 1024;

// The callback object of one TCP connection: every push the server makes to a console becomes
// one packet on that connection's socket. It never reports a failure to the push run: a packet
// that cannot be built or sent is traced and lost, and the console stays registered until its
// connection closes.
class CBClientClass : public ClientCallback {
public:
    // The connection's socket; the forwarder only borrows it and notices when it is gone.
    void setParForm(ConsoleSocket *VNewValue) { outlet_.attach(VNewValue); }
    // The connection's way out, which its replies take too, so that replies and pushes leave
    // in the order they were made. It lives here because the studios may hold the forwarder
    // for a while after the connection's window is gone.
    ConsoleOutlet &outlet() { return outlet_; }
    // Called once, from the push, when more than MaxUnsentBytes wait unsent; every later push
    // to this console is dropped.
    void setOnStalled(std::function<void()> handler) { onStalled_ = std::move(handler); }

    void ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber, qint16 AGroup) override;
    void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) override;
    void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                           qint32 TheBackColor, qint32 TheForeColor) override;
    void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) override;

    // What the connection does when an apply discards its registrations.
    void setOnRegistrationsDiscarded(std::function<void()> handler)
    {
        onDiscarded_ = std::move(handler);
    }
    void RegistrationsDiscarded() override;

private:
    // True when the console has stopped reading: the push is dropped.
    bool stalled(const char *where);

    // What every push reads comes first, together with the object's own header: a push run
    // to many consoles then touches one piece of memory per console.
    bool stalled_ = false;
    ConsoleOutlet outlet_;
    std::function<void()> onStalled_;
    std::function<void()> onDiscarded_;
};
