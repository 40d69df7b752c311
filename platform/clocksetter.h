#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

// The one way either window sets the PC clock: the console's time synchronisation and its
// set-time window. One absolute timestamp, date and time of day together, is handed to the
// system's time service (`SetTime` of org.freedesktop.timedate1 on the system bus), which asks
// polkit whether this user may set the clock. No root, no shell, no helper program.
//
// The answer comes later, as finished(): done, skipped because network time is on (setting the
// clock by hand would fight it), or refused with the reason. Nothing else changes either way.

struct ClockSetResult {
    enum class Outcome { Done, NetworkTimeOn, Refused };
    Outcome outcome = Outcome::Refused;
    QString reason; // empty when done
    QDateTime requested;
};
Q_DECLARE_METATYPE(ClockSetResult)

class ClockSetter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the clock to be set to `when`. `interactive`: the service may ask the person at
    // the console for an administrator's authorization (the set-time window); off for the
    // background synchronisation, which must never put a dialog up. Every call ends in exactly
    // one finished(), never before this call returns.
    virtual void setTime(const QDateTime &when, bool interactive) = 0;

Q_SIGNALS:
    void finished(const ClockSetResult &result);
};

// The reason texts of finished().
namespace ClockSetReason {
inline const QString NetworkTimeOn = QStringLiteral("network time is on");
inline const QString NotAllowed = QStringLiteral("this user may not set the clock");
inline const QString AuthorizationNeeded =
    QStringLiteral("setting the clock needs an administrator's authorization");
inline const QString NoTimeService = QStringLiteral("no time service on the system bus");
inline const QString InvalidTime = QStringLiteral("not a valid date and time");
} // namespace ClockSetReason

// The real setter on the system bus (DBUS_SYSTEM_BUS_ADDRESS, when set, names it). It first
// reads the service's NTP property and skips while it is on.
class SystemClockSetter : public ClockSetter {
    Q_OBJECT
public:
    explicit SystemClockSetter(QObject *parent = nullptr);

    void setTime(const QDateTime &when, bool interactive) override;

    // The reason text for an error the service or the bus answered with.
    static QString reasonFor(const QString &errorName, const QString &errorMessage);

private:
    void askToSet(const QDateTime &when, bool interactive);
    void finish(const QDateTime &when, ClockSetResult::Outcome outcome, const QString &reason);

    QDBusConnection bus_;
};
