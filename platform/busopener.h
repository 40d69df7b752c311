#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class QObject;

// Opening a bus connection waits for the bus daemon's greeting and its answer to Hello (the bus
// library's 25 s at most), and Qt does that waiting in its bus thread, holding the lock that
// every later open and every close of a connection takes, while the opening thread waits with
// no events. A stalled or swamped daemon would hold a program's thread for as long. So the
// programs open their connections here: a worker only asks Qt for the connection and hands it
// back, and the program's thread goes on serving its events until it is told.
//
// All of it is used from the program's thread alone.
namespace BusOpener {

// Opens the connection `name` to the bus at `address` (the session bus when empty). `done` runs
// on this thread with the connection (its isConnected() and lastError() say how it went), unless
// `context` has gone by then: the connection is closed instead.
void open(const QString &address, const QString &name, QObject *context,
          std::function<void(const QDBusConnection &)> done);

// Whether an open is under way.
bool opening();

// Closes the connection `name`: now, or once every open under way has ended (a close waits for
// Qt's lock, which an open holds until the daemon has answered).
void close(const QString &name);

} // namespace BusOpener
