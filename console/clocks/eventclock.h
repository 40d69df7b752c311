#pragma once

#include "console/clocks/showschedule.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The event clock of the clock tick: what the count-down, the status text and the counter hand
// show for the show schedule (or the phone system's show data) at a given moment. Pure
// computation; the tick writes the result into the clock faces.

// The values of the console the clocks read besides the schedule and the PC clock.
struct ClockOptions {
    qint16 ClockOffset = 0;      // seconds added to the PC clock for both clocks
    bool ServerShowData = false; // "&Server Based Show Data" marked
    QByteArray ShowDataStart;
    QByteArray ShowDataEnd;
    QByteArray ShowDataText;
};

// Why the event clock could not follow the schedule this tick.
enum class EventClockFailure {
    None,
    // A time the schedule needs is not a complete time ("12:3").
    MalformedTime,
    // A daily schedule whose segments end before the Show End: the walk met a blank entry.
    ScheduleGap,
    // Every segment up to record 42 has ended and the show has not.
    PastLastRecord,
};

struct EventClockView {
    enum class Case { ServerShowData, Daily, Hourly, NoSchedule };
    Case clockCase = Case::NoSchedule;

    // True when the tick writes countDown and status into CountDownTime, StatusText and their
    // digital boxes; false leaves the event clock as it is.
    bool writesTexts = false;
    QString countDown;
    QString status;

    // S, the segment's length in seconds; 0 leaves the counter hand alone. R, the time left,
    // is read back from the count-down text.
    qint32 segmentLength = 0;
    qint32 timeLeft = 0;
    // Server show data over: the counter hand goes back to 12 o'clock.
    bool counterHandToTwelve = false;

    // The tick reached the Show End's exact second: the event clock stays as it is for that
    // second.
    bool atShowEnd = false;

    EventClockFailure failure = EventClockFailure::None;
    // For the trace, when failure is not None.
    QString failureText;
};

// Cases A to D of the tick at the PC clock's time of day `pcTimeOfDay` (seconds). The clock
// offset is added to it (the sum may pass midnight and is then later than every time of the
// day); an hourly schedule takes it within the hour. The schedule is changed
// in memory as the tick does it: a blank Show End becomes "23:59:59" (daily) or "xx:59:59"
// (hourly), and each segment entry the walk visits loses its leading blanks.
EventClockView computeEventClock(ShowSchedule &schedule, int pcTimeOfDay,
                                 const ClockOptions &options);

// The counter hand for a view with a segment length (step 4 of the tick).
struct CounterHandLook {
    double angleDegrees = -90;    // 0 is 3 o'clock, -90 is 12 o'clock, clockwise
    int width = 2;                // CounterHand's line width
    bool redHandWidthOne = false; // the last minute also sets RedHand's width to 1
};
CounterHandLook counterHandLook(const EventClockView &view);

// R: seconds in the "hh:mm:ss" count-down text; 0 when it is not such a text.
qint32 countDownSeconds(const QString &countDown);

// Reports a failure once per cause: true the first time a failure is seen after a tick
// without it or with another one.
class FailureLatch {
public:
    // `failureText` empty means the tick went well and re-arms the latch.
    bool shouldReport(const QString &failureText);

private:
    QString m_last;
};
