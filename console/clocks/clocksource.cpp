/*
 * Reads local time; times of day drop the milliseconds.
 */
#include "console/clocks/clocksource.h"

int ClockSource::timeOfDay() const
{
    return now().time().msecsSinceStartOfDay() / 1000;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
