#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// The configuration of a bus of the session bus's kind listening at `address`, for up to 10,000
// connections, whose pending replies per connection are `replyLimit` (each kept an hour);
// `largeQueues`: a connection may queue 1 GB each way.
QByteArray limitedBusConfig(const QString &address, int replyLimit, bool largeQueues = false);

// A session bus of the test's own: a dbus-daemon started for it and ended with it, so tests
// that own Linehub's bus name can run side by side. Programs the bus starts get the bus's
// environment, which includes the build tree's service files and `extra`.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // `otherUsers`: processes of every user may connect (to try callers of another user).
    bool start(const QProcessEnvironment &extra = {}, bool otherUsers = false);
    // A bus that finds no service files at all: it can start no program.
    bool startWithoutServices();
    // From now on no connection may ask for the bus name `name` (none when empty); what is
    // owned stays owned. False when the bus did not take the change.
    bool denyOwning(const QString &name);
    // From now on a user may hold at most `perUser` connections to the bus at once; those open
    // stay open. False when the bus did not take the change.
    bool limitConnections(int perUser);
    QString address() const { return address_; }
    // A new connection of the test process to this bus.
    QDBusConnection connect(const QString &name) const;
    // The environment for a child process that is to use this bus as its session bus.
    QProcessEnvironment childEnvironment() const;
    // SIGSTOP and SIGCONT to the daemon: the bus answers nothing while its sockets stay open.
    void stop();
    void resume();
    // The daemon's process id.
    qint64 processId() const { return daemon_.processId(); }

private:
    bool writeConfig() const;
    bool reload();

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    bool otherUsers_ = false;
    QString ownDenied_;
    int connectionLimit_ = 0;
    QString reloading_;
};
