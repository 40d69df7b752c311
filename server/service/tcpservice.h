#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>

class CredentialChecks;
class Linehub;
class QTcpServer;

// Accepts the consoles' connections on the main window's listening socket, whichever socket
// that is after a change of port: every connection gets a connection window of its own, which
// then lives on its own until the console closes it. The connections share one queue of
// password checks.
class TcpService : public QObject {
    Q_OBJECT
public:
    // How long the listener rests after a failed accept (out of descriptors, most likely)
    // before it tries again.
    static constexpr int AcceptPauseMs = 1000;

    explicit TcpService(Linehub *window);

    // A console asks to connect (every connection waiting on the listener is taken).
    void Winsock1_ConnectionRequest();
    CredentialChecks *credentialChecks() const { return checks_; }

private:
    void follow(QTcpServer *listener);
    // An accept failed: rest, then listen for connections again. Trying again at once would
    // fail again for as long as the cause lasts, with the processor spinning meanwhile.
    void acceptFailed(QAbstractSocket::SocketError error);

    Linehub *window_;
    QPointer<QTcpServer> listener_;
    CredentialChecks *checks_;
    QTimer acceptPause_;
};
