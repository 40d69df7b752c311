#pragma once

#include <QDateTime>

// Where the console reads the time. The clock tick, the line display and the caller log all
// read one source, so a test that sets the time sees every part of the console agree; the
// console uses the system clock.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // The local date and time.
    virtual QDateTime now() const = 0;

    // The time of day in whole seconds since midnight (the PC clock as the tick reads it).
    int timeOfDay() const;
};

class SystemClock final : public ClockSource {
public:
    QDateTime now() const override;
};

// A clock that stands still until it is set or advanced.
class SettableClock final : public ClockSource {
public:
    explicit SettableClock(QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(12, 0)))
        : m_now(std::move(now))
    {
    }

    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }
    // The same day at another time.
    void setTime(const QTime &time) { m_now.setTime(time); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
