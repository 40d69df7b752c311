/*
 * Gives each waiting console socket a WinsockInt of its own and keeps accepting across failures.
 * follow() moves the signal connections to the current listener; newConnection then drains its
 * queue, while acceptError pauses it until a single-shot timer resumes it. listener_ turns null
 * when its socket is destroyed.
 */
#include "server/service/tcpservice.h"

#include "server/engine/linehub.h"
#include "server/service/consolelistener.h"
#include "server/service/consolesocket.h"
#include "server/service/credentialchecks.h"
#include "server/service/winsockint.h"

#include "common/trace.h"

TcpService::TcpService(Linehub *window)
    : QObject(window), window_(window), checks_(new CredentialChecks(this))
{
    acceptPause_.setSingleShot(true);
    connect(&acceptPause_, &QTimer::timeout, this, [this] {
        // The listener may have been closed or destroyed during the rest.
        if (listener_ && listener_->isListening())
            listener_->resumeAccepting();
    });
    connect(window, &Linehub::listenerChanged, this, &TcpService::follow);
    // The signal tells only of later changes, so a listener that already exists is picked up here.
    if (window->Winsock1())
        follow(window->Winsock1());
}

void TcpService::follow(QTcpServer *listener)
{
    if (listener_)
        listener_->disconnect(this);
    // A rest begun for the old listener must not carry over to the new one.
    acceptPause_.stop();
    listener_ = listener;
    if (!listener)
        return;
    connect(listener, &QTcpServer::newConnection, this, &TcpService::Winsock1_ConnectionRequest);
    connect(listener, &QTcpServer::acceptError, this, &TcpService::acceptFailed);
}

void TcpService::acceptFailed(QAbstractSocket::SocketError)
{
    if (!listener_)
        return;
    const QString why = listener_->errorString();
    TraceError("Linehub_Winsock1_ConnectionRequest",
               QStringLiteral("%1; accepting again in %2 ms").arg(why).arg(AcceptPauseMs));
    listener_->pauseAccepting();
    acceptPause_.start(AcceptPauseMs);
}

void TcpService::Winsock1_ConnectionRequest()
{
    auto *listener = qobject_cast<ConsoleListener *>(listener_.data());
    // One signal can stand for several waiting connections; a null listener or another server type
    // yields none.
    while (listener && listener->hasConnection()) {
        auto *socket = new ConsoleSocket(listener->takeConnection());
        const bool ok = RunTraced("Linehub_Winsock1_ConnectionRequest", [&] {
            // Hidden, owned by the main window only so that it goes when the program ends.
            auto *connection = new WinsockInt(window_);
            connection->useCredentialChecks(checks_);
            connection->Form_Load();
            connection->accept(socket);
        });
        if (!ok)
            socket->deleteLater();
    }
}
