#pragma once

#include <QQueue>
#include <QTcpServer>

// The listening socket for the consoles. An accepted connection is kept as its bare
// descriptor, for a ConsoleSocket to take over: it never gets a QTcpSocket of its own, with
// a notifier that every pass of the event loop would poll.
class ConsoleListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    // Closes the descriptors of connections accepted and never taken.
    ~ConsoleListener() override;

    bool hasConnection() const { return !accepted_.isEmpty(); }
    // The descriptor of the oldest connection accepted and not taken yet, -1 when there is
    // none; the caller closes it.
    int takeConnection();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QQueue<int> accepted_;
};
