#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class BusSerialInput;
class BusCBServerClass;

// Linehub's service on a bus: the SerialInput and CBServerClass objects and the well-known
// name that consoles (and the bus, when it starts Linehub for them) look for.
class BusService : public QObject {
    Q_OBJECT
public:
    explicit BusService(QObject *parent = nullptr);
    ~BusService() override;

    // Exports both objects, then takes the name, so a call that finds the name finds the
    // objects. False, traced, when the bus cannot be reached or another process owns the
    // name; the objects stay reachable by Linehub's unique name in the second case.
    bool start(const QDBusConnection &connection);
    // Gives the name back and withdraws the objects.
    void stop();

private:
    BusSerialInput *serialInput_;
    BusCBServerClass *serverClass_;
    std::optional<QDBusConnection> connection_;
    bool ownsName_ = false;
};
