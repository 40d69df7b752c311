#pragma once

#include "console/clocks/eventclock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

// Everything one clock tick computes, in the order the tick writes it: the real-time clock,
// the event clock and the rows' running times. The tick then calls FindNext, on every tick:
// a failure of the event clock stops only the event clock.

// The timing of one row as the line state holds it.
struct RowTiming {
    qint16 LineTimerOn = 0;
    QByteArray LineStart;
};

struct ClockHandAngles {
    double second = -90; // degrees: 0 is 3 o'clock, -90 is 12 o'clock, clockwise
    double minute = -90;
    double hour = -90;
};

struct ClockTickPlan {
    // RealTime's caption and RealTime2's text.
    QString clockText;
    ClockHandAngles hands;
    EventClockView eventClock;
    // The counter hand when eventClock.segmentLength is not 0.
    CounterHandLook counterHand;
    // One per row: the new caption of LineTime(i), or nullopt for a row whose time does not
    // run (its caption is left alone).
    QList<std::optional<QString>> runningTimes;
};

// `pcNow` is the PC clock as the console's clock source gives it; the schedule takes the
// tick's in-memory changes (see computeEventClock).
ClockTickPlan planClockTick(ShowSchedule &schedule, const QDateTime &pcNow,
                            const ClockOptions &options, const QList<RowTiming> &rows);

// The hands of the real-time clock for its "hh:mm:ss" text; the minute and hour hands move on
// continuously with the seconds and minutes.
ClockHandAngles clockHandAngles(const QString &clockText);

// Where a hand of `length` starting at `start` ends at `angleDegrees`. The y axis points down
// the screen. Angles turn into radians with the factor 3.14/180 and the end is rounded down,
// as the clock faces have always been drawn.
QPoint handEnd(double angleDegrees, int length, QPoint start);
