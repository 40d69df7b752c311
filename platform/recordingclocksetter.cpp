#include "platform/recordingclocksetter.h"

#include <QTimer>

void RecordingClockSetter::setTime(const QDateTime &when, bool interactive)
{
    calls_.append({when, interactive});
    ClockSetResult result{outcome_, reason_, when};
    // Answered from the event loop, as the real setter is.
    QTimer::singleShot(0, this, [this, result] { Q_EMIT finished(result); });
}

void RecordingClockSetter::setAnswer(ClockSetResult::Outcome outcome, const QString &reason)
{
    outcome_ = outcome;
    reason_ = reason;
}
