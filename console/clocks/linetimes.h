#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

#include <optional>

// The times the rows show and the caller log keeps. Only times of day take part; a span whose
// end is earlier than its start ran across midnight and counts 24 hours more.

// A row's running time at the PC clock's time of day: "h:mm:ss" since `lineStart` (a time of
// day such as "10:00:00", or a date and time). Empty when the start is blank or cannot be
// read.
QString runningTimeText(int pcTimeOfDay, const QByteArray &lineStart);

// `LineStart`: a time of day as "HH:mm:ss".
QByteArray lineStartText(const QTime &time);

// `Time_Placed_On_Air`: the time of day as "hh:mm:ss AM" or "hh:mm:ss PM".
QByteArray timePlacedOnAirText(int timeOfDay);

// `Time_On_Hold` and `Time_On_Air`: "hh:mm:ss" from the time of day in `startText` (a
// `HoldStart` date and time, or a `Time_Placed_On_Air`) to `timeOfDay`. nullopt when the start
// cannot be read.
std::optional<QByteArray> durationText(const QByteArray &startText, int timeOfDay);
