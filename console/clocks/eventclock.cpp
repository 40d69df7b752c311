/*
 * Works out what the event clock shows at one moment: the count-down, the status text, and the
 * segment length and time left that place the counter hand. Server show data come first; otherwise
 * the first character of schedule entry 1 chooses a daily or an hourly reading, or none. Both
 * readings walk the entries from 3 upwards, each holding the end of a segment, until one lies
 * later than now. The result is a view, with a failure and its text when the walk cannot go on,
 * and counterHandLook turns it into an angle and line widths.
 */
#include "console/clocks/eventclock.h"

#include "common/cp1252.h"
#include "common/trimblanks.h"
#include "console/clocks/timeofday.h"

#include <optional>

namespace {

using Failure = EventClockFailure;

constexpr int HourSeconds = 3600;

QByteArray leftTrimmed(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return text.mid(i);
}

// Within the hour: "00" in place of the first two characters, so "xx:15:00" and "09:15:00"
// both mean a quarter past.
QByteArray withinHour(const QByteArray &trimmed, const char *hour = "00")
{
    // A text of two characters or fewer leaves only the hour, so a blank entry becomes "00";
    // hourly relies on that short length to see that no segment is there.
    return QByteArray(hour) + trimmed.mid(2);
}

EventClockView failed(EventClockView view, Failure failure, const QString &text)
{
    view.failure = failure;
    view.failureText = text;
    return view;
}

QString notATime(int entry, const QByteArray &text)
{
    return QStringLiteral("Schedule entry %1 (\"%2\") is not a time.")
        .arg(entry)
        .arg(FromAnsi(TrimBlanks(text)));
}

void showCount(EventClockView &view, qint64 seconds, const QString &status)
{
    view.writesTexts = true;
    view.countDown = formatHhMmSs(seconds);
    view.status = status;
}

// Call this after countDown is set, because the time left is read back from that text and would be
// 0 from an empty one.
void setSegment(EventClockView &view, qint64 length)
{
    view.segmentLength = qint32(length);
    view.timeLeft = countDownSeconds(view.countDown);
}

// The text of the segment that begins when the count-down of record n reaches zero. Record 42
// holds the last segment: nothing follows it.
QString nextSegmentText(const ShowSchedule &schedule, int n)
{
    if (n >= ShowSchedule::EntryCount)
        return {};
    return FromAnsi(TrimBlanks(schedule.ScheduleLabels(n + 1)));
}

void trimEntry(ShowSchedule &schedule, int n)
{
    schedule.setScheduleTimes(n, TrimBlanks(schedule.ScheduleTimes(n)));
}

EventClockView serverShowData(const ClockOptions &options, qint64 now)
{
    EventClockView view;
    view.clockCase = EventClockView::Case::ServerShowData;
    // Show data that cannot be read leave the event clock as it is, without a trace.
    const std::optional<int> end = parseTimeOfDay(options.ShowDataEnd);
    if (!end)
        return view;
    if (now >= *end) {
        view.writesTexts = true;
        view.counterHandToTwelve = true;
        return view;
    }
    showCount(view, *end - now, FromAnsi(options.ShowDataText));
    // Without a readable start the count-down still shows, but the segment length stays 0 and the
    // counter hand is left alone.
    if (const std::optional<int> start = parseTimeOfDay(options.ShowDataStart))
        setSegment(view, secondsSince(*start, *end));
    return view;
}

EventClockView daily(ShowSchedule &schedule, qint64 now)
{
    EventClockView view;
    view.clockCase = EventClockView::Case::Daily;
    const std::optional<int> showStart = parseTimeOfDay(schedule.ScheduleTimes(1));
    if (!showStart)
        return failed(view, Failure::MalformedTime, notATime(1, schedule.ScheduleTimes(1)));
    if (now < *showStart) {
        showCount(view, *showStart - now, QStringLiteral("Show Start"));
        return view;
    }

    if (TrimBlanks(schedule.ScheduleTimes(2)).isEmpty())
        schedule.setScheduleTimes(2, "23:59:59");
    const std::optional<int> showEnd = parseTimeOfDay(schedule.ScheduleTimes(2));
    if (!showEnd)
        return failed(view, Failure::MalformedTime, notATime(2, schedule.ScheduleTimes(2)));
    // Only the status is filled in, so the count-down text goes blank. The Show End's own second
    // is not later and falls to the loop below.
    if (now > *showEnd) {
        view.writesTexts = true;
        view.status = QStringLiteral("Show Over");
        return view;
    }

    // Each ended segment hands its end on as the next start. With a Show Start of 09:00:00 and
    // entries 09:10:00 and 09:30:00, at 09:15:00 the first is passed, and the second gives a
    // count-down of 900 seconds in a segment of 1200.
    int segmentStart = *showStart;
    for (int n = 3; n <= ShowSchedule::EntryCount; ++n) {
        trimEntry(schedule, n);
        if (now == *showEnd) {
            view.atShowEnd = true;
            return view;
        }
        const QByteArray entry = TrimBlanks(schedule.ScheduleTimes(n));
        if (entry.isEmpty())
            return failed(view, Failure::ScheduleGap,
                          QStringLiteral("Schedule entry %1 is blank before the Show End.").arg(n));
        const std::optional<int> end = parseTimeOfDay(entry);
        if (!end)
            return failed(view, Failure::MalformedTime, notATime(n, entry));
        if (now < *end) {
            showCount(view, *end - now, nextSegmentText(schedule, n));
            setSegment(view, qint64(*end) - segmentStart);
            return view;
        }
        segmentStart = *end;
    }
    return failed(view, Failure::PastLastRecord,
                  QStringLiteral("Every segment of the schedule has ended before the Show End."));
}

EventClockView hourly(ShowSchedule &schedule, int pcTimeOfDay, int offset)
{
    EventClockView view;
    view.clockCase = EventClockView::Case::Hourly;
    // The remainder is taken before the offset is added, so the sum can fall below 0 or beyond
    // 3599. 10:15:20 is 36920 seconds, 920 within the hour, and 930 with an offset of 10.
    const qint64 now = qint64(pcTimeOfDay % HourSeconds) + offset;

    const std::optional<int> showStart =
        parseTimeOfDay(withinHour(TrimBlanks(schedule.ScheduleTimes(1))));
    if (!showStart)
        return failed(view, Failure::MalformedTime, notATime(1, schedule.ScheduleTimes(1)));
    if (now < *showStart) {
        showCount(view, *showStart - now, QStringLiteral("Show Start"));
        return view;
    }

    if (TrimBlanks(schedule.ScheduleTimes(2)).isEmpty())
        schedule.setScheduleTimes(2, "xx:59:59");
    const QByteArray showEndText = TrimBlanks(schedule.ScheduleTimes(2));

    for (int n = 3; n <= ShowSchedule::EntryCount; ++n) {
        trimEntry(schedule, n);
        const QByteArray working = withinHour(TrimBlanks(schedule.ScheduleTimes(n)));
        std::optional<int> end;
        bool toShowEnd = false;
        // A blank entry is "00" by now and a bare "xx:" is "00:"; neither is longer than 3, and
        // both mean that the segments have run out.
        if (TrimBlanks(working).size() > 3) {
            end = parseTimeOfDay(working);
            if (!end)
                return failed(view, Failure::MalformedTime, notATime(n, schedule.ScheduleTimes(n)));
        } else {
            // No further segment: count to the Show End, taken in the next hour.
            end = parseTimeOfDay(withinHour(showEndText, "01"));
            if (!end)
                return failed(view, Failure::MalformedTime, notATime(2, showEndText));
            toShowEnd = true;
        }
        if (now >= *end)
            continue;

        QString countDown = formatHhMmSs(*end - now);
        // With a Show End of "xx:00:00", counted to as 01:00:00, the first second of the hour
        // leaves 3600 seconds; that full hour is shown as zero, and setSegment then reads a time
        // left of 0.
        if (countDown == QLatin1String("01:00:00"))
            countDown = QStringLiteral("00:00:00");
        view.writesTexts = true;
        view.countDown = countDown;
        view.status = toShowEnd ? FromAnsi(TrimBlanks(schedule.ScheduleLabels(3)))
                                : nextSegmentText(schedule, n);

        // The segment starts at the end of the one before it; a segment before it that ended
        // at the Show End is passed over (for the first segment that gives the Show Start).
        int startEntry = n - 1;
        if (TrimBlanks(schedule.ScheduleTimes(startEntry)) == showEndText)
            startEntry = n - 2;
        const std::optional<int> start =
            parseTimeOfDay(withinHour(TrimBlanks(schedule.ScheduleTimes(startEntry))));
        if (!start) {
            // The texts were already prepared above; taking the mark back makes the failure leave
            // the event clock unchanged.
            view.writesTexts = false;
            return failed(view, Failure::MalformedTime,
                          notATime(startEntry, schedule.ScheduleTimes(startEntry)));
        }
        setSegment(view, qint64(*end) - *start);
        return view;
    }
    return failed(view, Failure::PastLastRecord,
                  QStringLiteral("Every segment of the schedule has ended before the Show End."));
}

} // namespace

EventClockView computeEventClock(ShowSchedule &schedule, int pcTimeOfDay,
                                 const ClockOptions &options)
{
    const qint64 now = qint64(pcTimeOfDay) + options.ClockOffset;
    if (options.ServerShowData)
        return serverShowData(options, now);
    const QByteArray showStart = leftTrimmed(schedule.ScheduleTimes(1));
    const char first = showStart.isEmpty() ? ' ' : showStart[0];
    // Anything but these digits and a small "x", such as "9:00:00" without its leading zero,
    // counts as no schedule and changes nothing on the clock.
    if (first == '0' || first == '1' || first == '2')
        return daily(schedule, now);
    if (first == 'x')
        return hourly(schedule, pcTimeOfDay, options.ClockOffset);
    EventClockView view;
    view.clockCase = EventClockView::Case::NoSchedule;
    return view;
}

qint32 countDownSeconds(const QString &countDown)
{
    // Only the two-digit layout counts: "00:15:00" gives 900, while an empty text or a longer hour
    // part gives 0.
    if (countDown.size() != 8 || countDown[2] != u':' || countDown[5] != u':')
        return 0;
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    const int hours = countDown.mid(0, 2).toInt(&ok1);
    const int minutes = countDown.mid(3, 2).toInt(&ok2);
    const int seconds = countDown.mid(6, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return 0;
    return hours * 3600 + minutes * 60 + seconds;
}

CounterHandLook counterHandLook(const EventClockView &view)
{
    CounterHandLook look;
    if (view.segmentLength == 0)
        return look;
    double length = view.segmentLength;
    if (view.timeLeft < 61) {
        // The last minute: one full turn per minute, like a second hand.
        length = 60;
        look.width = 1;
        look.redHandWidthOne = true;
    }
    // With 900 of 1200 seconds left this is -270 - 90 = -360, or 3 o'clock, a quarter of the turn
    // done; with none left it is -90, 12 o'clock. In the last minute 45 seconds left also give 3
    // o'clock.
    look.angleDegrees = -(360.0 / length) * view.timeLeft - 90;
    return look;
}

bool FailureLatch::shouldReport(const QString &failureText)
{
    if (failureText == m_last)
        return false;
    // An empty text is remembered as well, which lets the same failure be reported again: texts A,
    // A, empty, A give true, false, false, true.
    m_last = failureText;
    return !failureText.isEmpty();
}
