/*
 * Checks the arithmetic behind the console's clock face, with no window or running timer:
 * schedules built in memory go into computeEventClock or planClockTick together with a fixed time,
 * and the returned texts, lengths and hand angles are compared. A schedule is an in/out argument,
 * since the computation can fill in a blank Show End and trim entries, so a test that needs an
 * untouched one builds it afresh. planClockTick covers a whole tick, which lets the tests show
 * that a failing event clock leaves the clock text and the running times working. Failures come
 * back as values in the view, and FailureLatch decides which of them are reported.
 */
#include "console/clocks/clocktick.h"
#include "console/clocks/eventclock.h"
#include "console/clocks/timeofday.h"

#include <QTest>

namespace {

// Seconds since midnight, the unit in which computeEventClock takes the time: at(10, 5, 0) is
// 36300.
int at(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// One schedule entry: the time at which the segment ends and its label. There is no start time,
// because a segment begins where the one before it ends, or at the Show Start for the first.
struct Segment {
    QByteArray end;
    QByteArray text;
};

// Records are numbered from 1: record 1 holds the Show Start, record 2 the Show End, and the
// segments follow from record 3 in the order given. Records beyond the last segment stay blank,
// which several cases rely on.
ShowSchedule makeSchedule(const QByteArray &start, const QByteArray &end,
                          const QList<Segment> &segments)
{
    ShowSchedule schedule;
    schedule.setScheduleTimes(1, start);
    schedule.setScheduleTimes(2, end);
    for (int i = 0; i < segments.size(); ++i) {
        schedule.setScheduleTimes(3 + i, segments[i].end);
        schedule.setScheduleLabels(3 + i, segments[i].text);
    }
    return schedule;
}

// Daily 10:00:00 to 11:00:00 with segments ending 10:20:00 and 11:00:00.
ShowSchedule dailyShow()
{
    return makeSchedule("10:00:00", "11:00:00", {{"10:20:00", "Opening"}, {"11:00:00", "Phones"}});
}

// Hourly xx:00:00 to xx:59:59 with segments ending xx:20:00 and xx:40:00.
ShowSchedule hourlyShow()
{
    // No segment covers xx:40:00 to xx:59:59, so the cases can look at the stretch between the
    // last segment and the Show End.
    return makeSchedule("xx:00:00", "xx:59:59", {{"xx:20:00", "Top"}, {"xx:40:00", "Middle"}});
}

// Forty one-minute segments from midnight, the last ending at 00:40:00.
ShowSchedule fullShow()
{
    // Forty segments take records 3 to 42, so no blank record is left to end a walk. The Show End
    // lies far beyond the last segment, which keeps the show running after 00:40:00.
    QList<Segment> segments;
    for (int i = 1; i <= 40; ++i)
        segments << Segment{QByteArray("00:") + QByteArray::number(i).rightJustified(2, '0') +
                                ":00",
                            "Item " + QByteArray::number(i)};
    return makeSchedule("00:00:00", "23:59:59", segments);
}

} // namespace

// QTest keeps the values of its data columns by metatype, so these let a whole schedule or a
// failure be a column. The macro has to stand at global scope, outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(ShowSchedule)
Q_DECLARE_METATYPE(EventClockFailure)

class TestEventClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scheduleCases_data();
    void scheduleCases();
    void counterHandTurnsOncePerSegment();
    void lastMinuteSweepsLikeASecondHand();
    void showEndsExactSecondLeavesTheEventClockAlone();
    void blankShowEndIsFilledInMemory();
    void walkTrimsTheEntriesItVisits();
    void tenHourSegmentKeepsItsCounterHand();
    void failuresStopOnlyTheEventClock_data();
    void failuresStopOnlyTheEventClock();
    void failuresAreReportedOncePerCause();
    void lastRecordCountsWithoutAFollowingText();
    void serverShowData_data();
    void serverShowData();
    void offsetOverMidnightMeansShowOver();
    void handsAtThreeOClock();
};

// Every row is a case without a failure, including those that write nothing. S is the length of
// the current segment in seconds and R what is left of it; both are 0 where no segment is running,
// as before and after the show.
void TestEventClock::scheduleCases_data()
{
    QTest::addColumn<ShowSchedule>("schedule");
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("countDown");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("segment"); // S
    QTest::addColumn<int>("left");    // R

    QTest::newRow("daily: before the show")
        << dailyShow() << at(9, 59, 30) << 0 << true << "00:00:30"
        << "Show Start" << 0 << 0;
    // The status names what comes next, not what is running: until 10:20:00 it shows the label of
    // record 4, "Phones". S is 10:00:00 to 10:20:00, or 1200, and R is 900.
    QTest::newRow("daily: first segment") << dailyShow() << at(10, 5, 0) << 0 << true << "00:15:00"
                                          << "Phones" << 1200 << 900;
    QTest::newRow("daily: offset counts")
        << dailyShow() << at(10, 4, 45) << 15 << true << "00:15:00"
        << "Phones" << 1200 << 900;
    // S starts at the previous segment's end, not at the Show Start: 11:00:00 less 10:20:00 is
    // 2400. Record 5 is blank, so there is no next label to show.
    QTest::newRow("daily: second segment")
        << dailyShow() << at(10, 40, 0) << 0 << true << "00:20:00"
        << "" << 2400 << 1200;
    QTest::newRow("daily: show over") << dailyShow() << at(11, 0, 1) << 0 << true << ""
                                      << "Show Over" << 0 << 0;
    QTest::newRow("hourly: before the hour's show")
        << makeSchedule("xx:15:00", "xx:50:00", {{"xx:30:00", "Talk"}}) << at(10, 5, 0) << 0 << true
        << "00:10:00"
        << "Show Start" << 0 << 0;
    QTest::newRow("hourly: first segment")
        << hourlyShow() << at(10, 10, 0) << 0 << true << "00:10:00"
        << "Middle" << 1200 << 600;
    // In an hourly schedule only the minutes and seconds of an entry count. At 14:10:00 the entry
    // 09:20:00 is taken as 14:20:00, which leaves ten minutes.
    QTest::newRow("hourly: segment written as a full time")
        << makeSchedule("xx:00:00", "xx:59:59", {{"09:20:00", "Top"}, {"xx:40:00", "Middle"}})
        << at(14, 10, 0) << 0 << true << "00:10:00"
        << "Middle" << 1200 << 600;
    // Past xx:40:00 the count runs to xx:59:59 plus one more hour: 599 + 3600 = 4199 seconds left,
    // or 01:09:59. S likewise is 1199 + 3600 = 4799, and the status goes back to the first label.
    QTest::newRow("hourly: past the last segment counts to the Show End")
        << hourlyShow() << at(10, 50, 0) << 0 << true << "01:09:59"
        << "Top" << 4799 << 4199;
    // With the extra hour 3600 seconds would be left here, yet both the text and R come out as
    // zero while S stays 4799. Unlike a daily show, an hourly one still writes its texts in the
    // second of its Show End.
    QTest::newRow("hourly: 01:00:00 shows as 00:00:00")
        << hourlyShow() << at(10, 59, 59) << 0 << true << "00:00:00"
        << "Top" << 4799 << 0;
    QTest::newRow("no schedule: blank start")
        << makeSchedule("", "", {}) << at(10, 0, 0) << 0 << false << ""
        << "" << 0 << 0;
    // A start that is no time at all means that there is no schedule, which is not a failure. A
    // start that begins like a time but is cut short, such as "12:3", is one; see the failure
    // cases below.
    QTest::newRow("no schedule: other start")
        << makeSchedule("abc", "11:00:00", {}) << at(10, 0, 0) << 0 << false << ""
        << "" << 0 << 0;
}

void TestEventClock::scheduleCases()
{
    QFETCH(ShowSchedule, schedule);
    QFETCH(int, now);
    QFETCH(int, offset);
    QFETCH(bool, writes);
    QFETCH(QString, countDown);
    QFETCH(QString, status);
    QFETCH(int, segment);
    QFETCH(int, left);

    ClockOptions options;
    options.ClockOffset = qint16(offset);
    // QFETCH made a local copy of the row's schedule, so whatever the computation writes into it
    // stays within this row.
    const EventClockView view = computeEventClock(schedule, now, options);
    QCOMPARE(view.failure, EventClockFailure::None);
    QCOMPARE(view.writesTexts, writes);
    QCOMPARE(view.countDown, countDown);
    QCOMPARE(view.status, status);
    QCOMPARE(view.segmentLength, segment);
    QCOMPARE(view.timeLeft, left);
}

// The angle is -(360 / S) * R - 90 degrees, where -90 points straight up and larger angles turn
// clockwise. With S = 1200, R = 1200 gives -450 and R = 900 gives -360, so the hand moves
// clockwise as R shrinks.
void TestEventClock::counterHandTurnsOncePerSegment()
{
    ShowSchedule schedule = dailyShow();
    // 10:05:00, R = 900 of S = 1200: a quarter turn from 12 o'clock, so at 3 o'clock.
    const EventClockView view = computeEventClock(schedule, at(10, 5, 0), {});
    const CounterHandLook look = counterHandLook(view);
    QCOMPARE(look.width, 2);
    QVERIFY(!look.redHandWidthOne);
    QCOMPARE(look.angleDegrees, -360.0);

    // At the segment's start the hand points to 12 o'clock.
    ShowSchedule again = dailyShow();
    const EventClockView start = computeEventClock(again, at(10, 0, 0), {});
    QCOMPARE(start.timeLeft, 1200);
    QCOMPARE(counterHandLook(start).angleDegrees, -450.0);
    // The factor 3.14/180 leaves it a little right of straight up.
    QCOMPARE(handEnd(-450.0, 495, QPoint(705, 945)), QPoint(706, 450));
}

// In the last minute the divisor is 60 instead of S, so the hand makes a full turn in that minute.
// Here S is 2400, and the usual formula would give -94.5 degrees instead of -270. The counter hand
// and the red hand both become one wide.
void TestEventClock::lastMinuteSweepsLikeASecondHand()
{
    ShowSchedule schedule = dailyShow();
    const EventClockView view = computeEventClock(schedule, at(10, 59, 30), {});
    QCOMPARE(view.countDown, QStringLiteral("00:00:30"));
    QCOMPARE(view.timeLeft, 30);
    const CounterHandLook look = counterHandLook(view);
    QCOMPARE(look.width, 1);
    QVERIFY(look.redHandWidthOne);
    QCOMPARE(look.angleDegrees, -(360.0 / 60) * 30 - 90);
}

// Exactly at a daily Show End the event clock writes nothing, and "Show Over" first appears one
// second later, as the scheduleCases row for 11:00:01 shows.
void TestEventClock::showEndsExactSecondLeavesTheEventClockAlone()
{
    ShowSchedule schedule = dailyShow();
    // The first value tells whether the row gets a running time: 1 does, 0 does not, even though
    // its start time is filled in.
    const QList<RowTiming> rows = {{1, "10:58:00"}, {0, "10:00:00"}};
    const ClockTickPlan plan =
        planClockTick(schedule, QDateTime(QDate(2026, 1, 5), QTime(11, 0, 0)), {}, rows);
    QVERIFY(plan.eventClock.atShowEnd);
    QVERIFY(!plan.eventClock.writesTexts);
    QCOMPARE(plan.eventClock.segmentLength, 0);
    QCOMPARE(plan.eventClock.failure, EventClockFailure::None);
    // The rest of the tick runs in that second too.
    QCOMPARE(plan.clockText, QStringLiteral("11:00:00"));
    QCOMPARE(plan.runningTimes.size(), 2);
    // An empty optional means that the row's text is left as it is. value_or turns a missing value
    // into a readable mismatch instead of an access to an empty optional.
    QCOMPARE(plan.runningTimes[0].value_or("untouched"), QStringLiteral("0:02:00"));
    QVERIFY(!plan.runningTimes[1]);
}

void TestEventClock::blankShowEndIsFilledInMemory()
{
    ShowSchedule daily = makeSchedule("10:00:00", "", {{"23:00:00", "Late"}});
    // Before the show nothing is filled in yet.
    computeEventClock(daily, at(9, 0, 0), {});
    // Times are stored in fields of 11 characters padded with blanks, so a blank entry reads back
    // as 11 spaces and never as an empty array.
    QCOMPARE(daily.ScheduleTimes(2), QByteArray(11, ' '));
    const EventClockView view = computeEventClock(daily, at(23, 30, 0), {});
    QCOMPARE(daily.ScheduleTimes(2), QByteArray("23:59:59   "));
    // The filled-in end makes the show run until 23:59:59, but the only segment ended at 23:00:00
    // and record 4 is blank, so the walk finds no segment for 23:30:00.
    QCOMPARE(view.failure, EventClockFailure::ScheduleGap);

    ShowSchedule hourly = makeSchedule("xx:00:00", "", {{"xx:30:00", "Half"}});
    computeEventClock(hourly, at(10, 10, 0), {});
    QCOMPARE(hourly.ScheduleTimes(2), QByteArray("xx:59:59   "));
}

void TestEventClock::walkTrimsTheEntriesItVisits()
{
    ShowSchedule schedule =
        makeSchedule("10:00:00", "11:00:00", {{"  10:20:00", "Opening"}, {" 11:00:00", "End"}});
    const EventClockView view = computeEventClock(schedule, at(10, 5, 0), {});
    QCOMPARE(view.countDown, QStringLiteral("00:15:00"));
    // Trimming takes off the leading blanks, and storing the time pads it to 11 characters again.
    QCOMPARE(schedule.ScheduleTimes(3), QByteArray("10:20:00   "));
    // The walk stopped at entry 3 and never visited entry 4.
    QCOMPARE(schedule.ScheduleTimes(4), QByteArray(" 11:00:00  "));
}

// 36000 seconds is more than a signed 16-bit integer can hold (32767), so S and R need a wider
// type. Halfway, at 13:00:00, R is 18000 and the hand stands at -180 - 90 = -270.
void TestEventClock::tenHourSegmentKeepsItsCounterHand()
{
    ShowSchedule schedule = makeSchedule("08:00:00", "20:00:00", {{"18:00:00", "Evening"}});
    const QList<RowTiming> rows = {{1, "08:00:00"}};
    const ClockTickPlan plan =
        planClockTick(schedule, QDateTime(QDate(2026, 1, 5), QTime(8, 0, 0)), {}, rows);
    QCOMPARE(plan.eventClock.failure, EventClockFailure::None);
    QCOMPARE(plan.eventClock.countDown, QStringLiteral("10:00:00"));
    QCOMPARE(plan.eventClock.segmentLength, 36000);
    QCOMPARE(plan.eventClock.timeLeft, 36000);
    QCOMPARE(plan.counterHand.angleDegrees, -450.0);
    // A call that began this very second has a running time of zero, which is a value to write and
    // not the same as none.
    QCOMPARE(plan.runningTimes[0].value_or("untouched"), QStringLiteral("0:00:00"));

    ShowSchedule later = makeSchedule("08:00:00", "20:00:00", {{"18:00:00", "Evening"}});
    const EventClockView view = computeEventClock(later, at(13, 0, 0), {});
    QCOMPARE(view.timeLeft, 18000);
    QCOMPARE(counterHandLook(view).angleDegrees, -270.0);
}

void TestEventClock::failuresStopOnlyTheEventClock_data()
{
    QTest::addColumn<ShowSchedule>("schedule");
    QTest::addColumn<int>("now");
    QTest::addColumn<EventClockFailure>("failure");

    // 10:30:00 is past the only segment but before the Show End, and record 4 is blank.
    QTest::newRow("gap before the Show End")
        << makeSchedule("10:00:00", "11:00:00", {{"10:20:00", "Opening"}}) << at(10, 30, 0)
        << EventClockFailure::ScheduleGap;
    QTest::newRow("incomplete Show Start") << makeSchedule("12:3", "13:00:00", {}) << at(12, 40, 0)
                                           << EventClockFailure::MalformedTime;
    QTest::newRow("incomplete Show End") << makeSchedule("10:00:00", "11:3", {}) << at(10, 40, 0)
                                         << EventClockFailure::MalformedTime;
    QTest::newRow("incomplete segment")
        << makeSchedule("10:00:00", "11:00:00", {{"10:3", "Opening"}}) << at(10, 10, 0)
        << EventClockFailure::MalformedTime;
    // At 01:00:00 all forty segments are over while the show still runs, so the walk passes record
    // 42 without meeting a blank one. That is told apart from a gap.
    QTest::newRow("daily walk past record 42")
        << fullShow() << at(1, 0, 0) << EventClockFailure::PastLastRecord;
    QTest::newRow("hourly segment cut short")
        << makeSchedule("xx:00:00", "xx:59:59", {{"xx:2", "Top"}}) << at(10, 10, 0)
        << EventClockFailure::MalformedTime;
}

void TestEventClock::failuresStopOnlyTheEventClock()
{
    QFETCH(ShowSchedule, schedule);
    QFETCH(int, now);
    QFETCH(EventClockFailure, failure);

    // The rows with 1 must get a value whatever the event clock does, also when their start is
    // later than the current time, as 23:00:00 is in every case here.
    const QList<RowTiming> rows = {{1, "09:00:00"}, {0, ""}, {1, "23:00:00"}};
    // The cases give seconds since midnight while planClockTick takes a date and time. addSecs
    // wraps at 24 hours, so a case's time has to stay below that.
    const QDateTime pcNow(QDate(2026, 1, 5), QTime(0, 0).addSecs(now));
    const ClockTickPlan plan = planClockTick(schedule, pcNow, {}, rows);
    QCOMPARE(plan.eventClock.failure, failure);
    QVERIFY(!plan.eventClock.failureText.isEmpty());
    QVERIFY(!plan.eventClock.writesTexts);
    QCOMPARE(plan.eventClock.segmentLength, 0);
    // The real-time clock and the running times still run (and so FindNext, after them).
    QCOMPARE(plan.clockText, formatClockText(now));
    QCOMPARE(plan.runningTimes.size(), 3);
    QVERIFY(plan.runningTimes[0].has_value());
    QVERIFY(!plan.runningTimes[1].has_value());
    QVERIFY(plan.runningTimes[2].has_value());
}

// The latch goes by the failure text, so the text must stay the same from second to second for one
// cause; five ticks in the gap give one report. A different text is reported at once.
void TestEventClock::failuresAreReportedOncePerCause()
{
    ShowSchedule gap = makeSchedule("10:00:00", "11:00:00", {{"10:20:00", "Opening"}});
    ShowSchedule bad = makeSchedule("10:00:00", "11:00:00", {{"10:3", "Opening"}});
    FailureLatch latch;
    QStringList reported;
    const auto tick = [&](ShowSchedule &schedule, int now) {
        const EventClockView view = computeEventClock(schedule, now, {});
        // The latch is asked on every tick, also when nothing failed. The good tick at 10:10:00
        // adds no report but re-arms the latch, so the same gap is reported again afterwards.
        if (latch.shouldReport(view.failureText))
            reported << view.failureText;
    };
    for (int second = 0; second < 5; ++second)
        tick(gap, at(10, 30, second));
    QCOMPARE(reported.size(), 1);
    tick(bad, at(10, 30, 5));
    tick(bad, at(10, 30, 6));
    QCOMPARE(reported.size(), 2);
    tick(gap, at(10, 10, 0)); // the schedule works again
    tick(gap, at(10, 30, 7));
    QCOMPARE(reported.size(), 3);
    QCOMPARE(reported[0], reported[2]);
    QVERIFY(reported[1] != reported[0]);
}

// The next label would come from record 43, which does not exist. Running in record 42 therefore
// has to give an empty status, not PastLastRecord. A minute earlier record 41 is running and the
// label of record 42 is still shown.
void TestEventClock::lastRecordCountsWithoutAFollowingText()
{
    ShowSchedule schedule = fullShow();
    const EventClockView view = computeEventClock(schedule, at(0, 39, 30), {});
    QCOMPARE(view.failure, EventClockFailure::None);
    QCOMPARE(view.countDown, QStringLiteral("00:00:30"));
    QCOMPARE(view.status, QString());
    QCOMPARE(view.segmentLength, 60);

    ShowSchedule earlier = fullShow();
    QCOMPARE(computeEventClock(earlier, at(0, 38, 30), {}).status, QStringLiteral("Item 40"));
}

void TestEventClock::serverShowData_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("now");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("countDown");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("toTwelve");

    QTest::newRow("running") << QByteArray("10:00:00") << QByteArray("10:30:00") << at(10, 10, 0)
                             << true << "00:20:00"
                             << "News" << 1800 << false;
    // The end second itself already counts as over: the texts are written as empty and the hand is
    // sent to twelve. A daily schedule writes nothing in its end second.
    QTest::newRow("over") << QByteArray("10:00:00") << QByteArray("10:30:00") << at(10, 30, 0)
                          << true << ""
                          << "" << 0 << true;
    // An end earlier than the start belongs to the next day: 23:30:00 to 00:30:00 is 3600 seconds,
    // with 1200 left at 00:10:00.
    QTest::newRow("across midnight")
        << QByteArray("23:30:00") << QByteArray("00:30:00") << at(0, 10, 0) << true << "00:20:00"
        << "News" << 3600 << false;
    QTest::newRow("no data yet") << QByteArray() << QByteArray() << at(10, 0, 0) << false << ""
                                 << "" << 0 << false;
    // The count-down needs only the end time, but the segment length needs the start as well. It
    // stays 0, the same value as when no segment is running.
    QTest::newRow("unreadable start: texts only")
        << QByteArray("soon") << QByteArray("10:30:00") << at(10, 10, 0) << true << "00:20:00"
        << "News" << 0 << false;
}

void TestEventClock::serverShowData()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(int, now);
    QFETCH(bool, writes);
    QFETCH(QString, countDown);
    QFETCH(QString, status);
    QFETCH(int, segment);
    QFETCH(bool, toTwelve);

    // The schedule plays no part while the option is marked.
    ShowSchedule schedule = dailyShow();
    ClockOptions options;
    options.ServerShowData = true;
    options.ShowDataStart = start;
    options.ShowDataEnd = end;
    options.ShowDataText = "News";
    const EventClockView view = computeEventClock(schedule, now, options);
    QCOMPARE(view.clockCase, EventClockView::Case::ServerShowData);
    QCOMPARE(view.failure, EventClockFailure::None);
    QCOMPARE(view.writesTexts, writes);
    QCOMPARE(view.countDown, countDown);
    QCOMPARE(view.status, status);
    QCOMPARE(view.segmentLength, segment);
    QCOMPARE(view.counterHandToTwelve, toTwelve);
}

// The blank Show End becomes 23:59:59, which is 86399 seconds. The PC time plus the offset is
// 86390 + 15 = 86405, and the schedule is compared with that sum unwrapped, so the show is over.
// Only the clock text wraps to the new day, in 12-hour form.
void TestEventClock::offsetOverMidnightMeansShowOver()
{
    ShowSchedule schedule = makeSchedule("20:00:00", "", {{"23:00:00", "Late"}});
    ClockOptions options;
    options.ClockOffset = 15;
    const ClockTickPlan plan =
        planClockTick(schedule, QDateTime(QDate(2026, 1, 5), QTime(23, 59, 50)), options, {});
    QCOMPARE(plan.clockText, QStringLiteral("12:00:05"));
    QVERIFY(plan.eventClock.writesTexts);
    QCOMPARE(plan.eventClock.status, QStringLiteral("Show Over"));
    QCOMPARE(plan.eventClock.countDown, QString());
}

// An angle of 0 points right and -90 up, because y grows downwards on the screen. A second or
// minute is 6 degrees and an hour 30.
void TestEventClock::handsAtThreeOClock()
{
    const ClockHandAngles angles = clockHandAngles(QStringLiteral("03:00:00"));
    QCOMPARE(angles.hour, 0.0);
    QCOMPARE(angles.minute, -90.0);
    QCOMPARE(angles.second, -90.0);
    const QPoint centre(720, 950);
    QCOMPARE(handEnd(angles.hour, 330, centre), QPoint(720 + 330, 950));
    // With 3.14/180 as the factor the end falls at about (720.4, 470.0002), and the whole part of
    // each coordinate gives the exact point. Cutting the offset before adding the centre would
    // give 471.
    QCOMPARE(handEnd(angles.minute, 480, centre), QPoint(720, 950 - 480));
    QCOMPARE(handEnd(angles.second, 495, centre), QPoint(720, 950 - 495));

    // The minute and hour hands move on with the seconds.
    const ClockHandAngles later = clockHandAngles(QStringLiteral("03:30:30"));
    // At 03:30:30 the minute hand stands at 30.5 minutes, and the hour hand uses that same 30.5 as
    // its part of the hour, so the seconds reach both.
    QCOMPARE(later.second, 6 * 30.0 - 90);
    QCOMPARE(later.minute, 6 * 30.5 - 90);
    QCOMPARE(later.hour, 30 * (3 + 30.5 / 60) - 90);
}

// The guiless main makes a QCoreApplication only, which is enough because the tests compute values
// and points and create no widgets.
QTEST_GUILESS_MAIN(TestEventClock)
#include "tst_eventclock.moc"
