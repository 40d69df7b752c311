#pragma once

#include "tests/support/privatebus.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The system's time service (org.freedesktop.timedate1) as the clock setter reaches it,
// served by a test on a private bus that stands in for the system bus: no clock is ever set.
// It records every SetTime and answers it with `errorName` (empty: done).
class TimedateStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")
    Q_PROPERTY(bool NTP READ ntp)
public:
    struct Call {
        qlonglong usecUtc = 0;
        bool relative = true;
        bool interactive = false;
        bool interactiveAllowed = false;
    };

    bool ntp() const { return ntpOn; }

    bool ntpOn = false;
    QString errorName;
    QList<Call> calls;

public Q_SLOTS:
    void SetTime(qlonglong usec_utc, bool relative, bool interactive);
};

// A private bus that is this process's system bus (DBUS_SYSTEM_BUS_ADDRESS names it), with
// the stand-in serving the time service on it through a connection of its own.
class TimedateBus {
public:
    TimedateBus() = default;
    ~TimedateBus();
    TimedateBus(const TimedateBus &) = delete;
    TimedateBus &operator=(const TimedateBus &) = delete;

    // Starts the bus and serves the stand-in; false, with a warning that says why, when a step
    // fails or this process's system bus is another one. Runs before anything in this process
    // touches the system bus.
    bool start();
    TimedateStandIn &service() { return *m_service; }
    // The stand-in as at the start: NTP off, every call answered as done, none recorded.
    void reset();
    // Takes the service's name off the bus, and gives it back.
    bool withdraw();
    bool restore();

private:
    PrivateBus m_bus;
    std::unique_ptr<TimedateStandIn> m_service;
    const QString m_connection = QStringLiteral("timedate-standin");
};
