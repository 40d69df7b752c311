#pragma once

#include <QtGlobal>

class QDBusConnection;

// Small probes of the links to a Linehub in another process, shared by the tests and the
// benchmarks that start the built one.

// A TCP port on the loopback that nothing listens on now (the system's choice).
quint16 freeTcpPort();

// Whether a connection to `port` on the loopback is taken now. Nothing in this process learns
// when another one starts listening: wait on it with waitUntil/qWaitFor.
bool listening(quint16 port);

// Sets the bus library's limit of received bytes not yet handled on `connection` (how a test
// makes a connection stall under a flood); false when the library's function cannot be found.
bool setReceivedLimit(const QDBusConnection &connection, long bytes);
