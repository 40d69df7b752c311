#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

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
