#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

// One console window's own connection to the session bus. Linehub tells its consoles apart by
// their unique bus names, and Cuebird's callback object sits at one fixed path, so every
// console window needs a connection of its own: several consoles in one program then each
// register and get their pushes apart. The connection closes when its last holder lets it go.
class ConsoleBus {
public:
    // A new connection to the bus at `address`, or to the session bus when it is empty.
    // Throws PlatformError CannotCreateObject ("Cannot find server") when there is no bus to
    // reach: without one, no object of Linehub's can be had.
    //
    // The connection is opened by a worker (BusOpener): the program's events run meanwhile,
    // while `stillWanted` says so. Null when it stopped being wanted first. A daemon that has
    // not answered in 30 s is a failed try (PlatformError Generic), to be tried again.
    static std::shared_ptr<ConsoleBus> open(const QString &address = {},
                                            const std::function<bool()> &stillWanted = {});

    ~ConsoleBus();
    ConsoleBus(const ConsoleBus &) = delete;
    ConsoleBus &operator=(const ConsoleBus &) = delete;

    QDBusConnection connection() const { return connection_; }
    // The console's unique name on the bus (":1.42"), by which Linehub calls it back.
    QString uniqueName() const { return connection_.baseService(); }

private:
    explicit ConsoleBus(const QDBusConnection &connection);

    QDBusConnection connection_;
};
