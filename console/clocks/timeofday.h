#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Times of day as whole seconds since midnight (0 to 86399). The one reader of time texts for
// the clock tick, the schedule editor, the set-time window and the line durations, so all of
// them accept and refuse the same texts.

constexpr int SecondsPerDay = 24 * 60 * 60;

// Reads "h:mm" or "h:mm:ss" (hour 0 to 23, one or two digits; minutes and seconds always two
// digits), optionally followed by AM or PM (any case, with or without a space; the hour is then
// 0 to 12, 12 AM being midnight). A date in front ("12/14/2026 8:32:05 AM", "2026-12-14
// 08:32:05") is ignored. Blanks around the text are ignored. Anything else, an incomplete time
// such as "12:3", "12:" or "12:30:" included, is refused.
std::optional<int> parseTimeOfDay(QStringView text);
std::optional<int> parseTimeOfDay(const QByteArray &text);

// "hh:mm:ss" with leading zeros of a span of seconds (0 to 99:59:59; a negative span is
// formatted as 0). Count-downs and durations.
QString formatHhMmSs(qint64 seconds);
// "h:mm:ss", hours without a leading zero: the rows' running times.
QString formatHMmSs(qint64 seconds);
// "hh:mm:ss AM": a time of day on the 12-hour clock (the time a call went on the air).
QString formatTimeAmPm(int timeOfDay);
// The real-time clock's text: the 12-hour "hh:mm:ss" without AM or PM (13:05:09 gives
// "01:05:09", 00:00:05 gives "12:00:05"). A time past midnight (a clock offset carrying it
// over) wraps into the next day.
QString formatClockText(qint64 timeOfDay);

// The span from `from` to `to`, both times of day, taken across midnight (plus 24 hours) when
// `to` is earlier: a call that began at 23:59:00 has lasted 120 seconds at 00:01:00.
int secondsSince(int from, int to);
