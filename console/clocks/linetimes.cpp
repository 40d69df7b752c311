/*
 * Joins the readers and formatters of times of day into the texts the rows and the caller log
 * need; a start that cannot be read gives an empty result instead of a wrong span.
 */
#include "console/clocks/linetimes.h"

#include "common/trimblanks.h"
#include "console/clocks/timeofday.h"

QByteArray lineStartText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

QString runningTimeText(int pcTimeOfDay, const QByteArray &lineStart)
{
    const QByteArray start = TrimBlanks(lineStart);
    if (start.isEmpty())
        return {};
    const std::optional<int> from = parseTimeOfDay(start);
    if (!from)
        return {};
    // A start of "10:00:00" and a clock at 36065 give 65 seconds, shown as "0:01:05".
    return formatHMmSs(secondsSince(*from, pcTimeOfDay));
}

QByteArray timePlacedOnAirText(int timeOfDay)
{
    return formatTimeAmPm(timeOfDay).toLatin1();
}

std::optional<QByteArray> durationText(const QByteArray &startText, int timeOfDay)
{
    const std::optional<int> from = parseTimeOfDay(startText);
    if (!from)
        return std::nullopt;
    return formatHhMmSs(secondsSince(*from, timeOfDay)).toLatin1();
}
