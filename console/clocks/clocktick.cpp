/*
 * Builds the plan of a tick from one reading of the PC clock, so the clock text, event clock and
 * running times agree on the same second. The hands are worked out from the finished clock text,
 * which already includes ClockOffset, while the running times use the unshifted time.
 */
#include "console/clocks/clocktick.h"

#include "console/clocks/linetimes.h"
#include "console/clocks/timeofday.h"

#include <cmath>

ClockTickPlan planClockTick(ShowSchedule &schedule, const QDateTime &pcNow,
                            const ClockOptions &options, const QList<RowTiming> &rows)
{
    const int pcTimeOfDay = pcNow.time().msecsSinceStartOfDay() / 1000;
    ClockTickPlan plan;
    plan.clockText = formatClockText(qint64(pcTimeOfDay) + options.ClockOffset);
    plan.hands = clockHandAngles(plan.clockText);
    plan.eventClock = computeEventClock(schedule, pcTimeOfDay, options);
    plan.counterHand = counterHandLook(plan.eventClock);
    plan.runningTimes.reserve(rows.size());
    for (const RowTiming &row : rows) {
        if (row.LineTimerOn == 1)
            plan.runningTimes << runningTimeText(pcTimeOfDay, row.LineStart);
        else
            plan.runningTimes << std::nullopt;
    }
    return plan;
}

ClockHandAngles clockHandAngles(const QString &clockText)
{
    const double seconds = clockText.mid(6, 2).toInt();
    const double minutes = clockText.mid(3, 2).toInt() + seconds / 60;
    // At "03:30:00" the hour is 3.5, so its hand stands at 15 degrees, halfway between 3 and 4.
    const double hours = clockText.mid(0, 2).toInt() + minutes / 60;
    return {6 * seconds - 90, 6 * minutes - 90, 30 * hours - 90};
}

QPoint handEnd(double angleDegrees, int length, QPoint start)
{
    const double radians = angleDegrees * 3.14 / 180;
    // A plain cast would round negative values up: length 100 at -90 degrees from (0, 0) gives y
    // of about -99.99997, floored to -100.
    return QPoint(int(std::floor(length * std::cos(radians) + start.x())),
                  int(std::floor(length * std::sin(radians) + start.y())));
}
