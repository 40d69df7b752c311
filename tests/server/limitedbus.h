/*
 * Starts a private dbus-daemon from a configuration written into a temporary directory, and gives
 * child processes an environment that points at it. start() must succeed before address() or
 * environment() is of use, since it sets the address.
 */
#pragma once

#include "tests/support/privatebus.h"

#include "platform/eventwait.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A bus of the test's own with a small reply limit and no reply time-out to speak of.
class LimitedBus {
public:
    ~LimitedBus()
    {
        // Asks politely first and kills after five seconds. The daemon is gone before dir_, which
        // holds its socket and configuration, is removed.
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    explicit LimitedBus(int replyLimit) : replyLimit_(replyLimit) {}
    bool start()
    {
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(limitedBusConfig(address_, replyLimit_));
        // Closing flushes the configuration to disk before the daemon reads it.
        config.close();
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // A running process is not yet a listening bus; the address line it prints on standard
        // output marks it ready.
        return daemon_.waitForStarted(10000) &&
               waitUntil([this] { return daemon_.canReadLine(); }, 15000);
    }
    QString address() const { return address_; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return env;
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    int replyLimit_;
};
