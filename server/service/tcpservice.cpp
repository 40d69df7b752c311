#include "server/service/tcpservice.h"

#include "server/engine/linehub.h"
#include "server/service/winsockint.h"

#include "common/trace.h"

#include <QTcpServer>
#include <QTcpSocket>

TcpService::TcpService(Linehub *window) : QObject(window), window_(window)
{
    connect(window, &Linehub::listenerChanged, this, &TcpService::follow);
    if (window->Winsock1())
        follow(window->Winsock1());
}

void TcpService::follow(QTcpServer *listener)
{
    if (listener_)
        listener_->disconnect(this);
    listener_ = listener;
    if (listener)
        connect(listener, &QTcpServer::newConnection, this,
                &TcpService::Winsock1_ConnectionRequest);
}

void TcpService::Winsock1_ConnectionRequest()
{
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket *socket = listener_->nextPendingConnection();
        if (!socket)
            return;
        const bool ok = RunTraced("Linehub_Winsock1_ConnectionRequest", [&] {
            // Hidden, owned by the main window only so that it goes when the program ends.
            auto *connection = new WinsockInt(window_);
            connection->Form_Load();
            connection->accept(socket);
        });
        if (!ok)
            socket->deleteLater();
    }
}
