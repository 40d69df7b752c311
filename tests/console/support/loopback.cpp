/*
 * Links a window's socket to a listening test server over loopback, within ten seconds.
 */
#include "tests/console/support/loopback.h"

#include "console/link/winsock.h"
#include "console/shell/cuebird.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

QTcpSocket *connectLoopback(Cuebird &w, QTcpServer &server)
{
    w.Winsock1->RemoteHost = QStringLiteral("127.0.0.1");
    w.Winsock1->RemotePort = server.serverPort();
    w.Winsock1->Connect();
    const bool made = QTest::qWaitFor(
        [&] {
            // Either end may see the connection first, so both must.
            return server.hasPendingConnections() && w.Winsock1->state() == Winsock::sckConnected;
        },
        10000);
    // The server owns the returned socket.
    return made ? server.nextPendingConnection() : nullptr;
}
