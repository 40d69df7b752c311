#pragma once

#include <QObject>
#include <QPointer>

class Linehub;
class QTcpServer;

// Accepts the consoles' connections on the main window's listening socket, whichever socket
// that is after a change of port: every connection gets a connection window of its own, which
// then lives on its own until the console closes it.
class TcpService : public QObject {
    Q_OBJECT
public:
    explicit TcpService(Linehub *window);

    // A console asks to connect (every connection waiting on the listener is taken).
    void Winsock1_ConnectionRequest();

private:
    void follow(QTcpServer *listener);

    Linehub *window_;
    QPointer<QTcpServer> listener_;
};
