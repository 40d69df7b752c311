#pragma once

#include "platform/clocksetter.h"

#include <QList>

// The clock setter of the tests: records every call and answers with a chosen result, never
// touching a clock.
class RecordingClockSetter : public ClockSetter {
    Q_OBJECT
public:
    struct Call {
        QDateTime when;
        bool interactive = false;
    };

    using ClockSetter::ClockSetter;

    void setTime(const QDateTime &when, bool interactive) override;

    // The answer to every later call (Done at first).
    void setAnswer(ClockSetResult::Outcome outcome, const QString &reason = {});

    const QList<Call> &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    QList<Call> calls_;
    ClockSetResult::Outcome outcome_ = ClockSetResult::Outcome::Done;
    QString reason_;
};
