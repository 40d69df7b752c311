/*
 * Finds free ports, tests whether a port answers and adjusts a limit inside the bus library.
 */
#include "tests/support/linkprobes.h"

#include <QDBusConnection>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <dlfcn.h>

quint16 freeTcpPort()
{
    QTcpServer spare;
    spare.listen(QHostAddress::LocalHost, 0);
    // The spare server closes on return, which frees the port for the caller.
    return spare.serverPort();
}

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

bool setReceivedLimit(const QDBusConnection &connection, long bytes)
{
    using SetLimit = void (*)(void *, long);
    // Looked up among the libraries already loaded, so the tests need not link to libdbus.
    const auto set =
        reinterpret_cast<SetLimit>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    if (!set || !connection.internalPointer())
        return false;
    set(connection.internalPointer(), bytes);
    return true;
}
