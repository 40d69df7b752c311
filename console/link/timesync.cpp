/*
 * Compares the console's clock with the server's time to decide how a sync reply is treated, and
 * counts missed syncs.
 */
#include "console/link/timesync.h"

#include "common/datetimetext.h"

#include <limits>

TimeSyncDecision DecideTimeSync(const QDateTime &consoleNow, const QByteArray &replyBuffer)
{
    TimeSyncDecision decision;
    decision.serverTime = ParseDateTime(replyBuffer);
    if (!decision.serverTime.isValid() || !consoleNow.isValid()) {
        decision.serverTime = QDateTime();
        return decision;
    }
    // Milliseconds are dropped first: 10:00:00.900 against 10:00:03 would otherwise count as 2 s,
    // not 3.
    const QDateTime console = consoleNow.addMSecs(-consoleNow.time().msec());
    decision.difference = console.secsTo(decision.serverTime);
    // The difference must fit 16 bits, about nine hours either way.
    if (decision.difference < std::numeric_limits<qint16>::min() ||
        decision.difference > std::numeric_limits<qint16>::max())
        decision.outcome = TimeSyncDecision::Outcome::TooFar;
    else if (decision.difference >= -1 && decision.difference <= 1)
        decision.outcome = TimeSyncDecision::Outcome::InStep;
    else
        decision.outcome = TimeSyncDecision::Outcome::Set;
    return decision;
}

qint16 NextSyncMissCount(qint16 count)
{
    // The count stays at 32767, since one more would wrap to a negative number.
    return count == std::numeric_limits<qint16>::max() ? count : qint16(count + 1);
}
