// The clock tick on a real console window with a test clock: the real-time clock and its
// hands, the event clock over the in-memory schedule with its counter hand, the rows' running
// times and the next-caller choice on every tick, and failures that stop only the event clock.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"

#include "common/trace.h"
#include "console/clocks/linetimes.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QTest>

#include <cmath>

namespace {

// Where a hand of `length` from (x1, y1) ends at `degrees`, as the faces draw it.
QPointF handEnd(double degrees, double length, double x1, double y1)
{
    // The rough 3.14 and the rounding down are part of the expected result. At 90 degrees a hand
    // of 495 from (720, 950) ends at (720, 1444); with exact pi it would be 1445 and the
    // comparison would fail.
    const double r = degrees * 3.14 / 180;
    return {std::floor(length * std::cos(r) + x1), std::floor(length * std::sin(r) + y1)};
}

QPointF endOf(const LineControl *hand)
{
    return {hand->x2(), hand->y2()};
}

// Entry 1 holds the show's start and entry 2 its end; from 3 on, each entry holds the end of a
// segment and its label.
void setEntry(Cuebird &w, int n, const char *time, const char *label = "")
{
    w.schedule().setScheduleTimes(n, time);
    w.schedule().setScheduleLabels(n, label);
}

// A show from 10:00:00 to 11:00:00 whose segments end at 10:20:00 and 11:00:00.
void scheduleDailyShow(Cuebird &w)
{
    setEntry(w, 1, "10:00:00", "Welcome");
    setEntry(w, 2, "11:00:00");
    setEntry(w, 3, "10:20:00", "First");
    setEntry(w, 4, "11:00:00", "Second");
}

// Row 9 ready since midnight: a tick that gets as far as the next-caller choice marks it.
void readyRowNine(Cuebird &w)
{
    // No test here gives another row this status, so a full tick is expected to choose row 9, and
    // the start at midnight is never later than the test's clock.
    w.state().LineStatusChar[9] = 'S';
    w.state().LineTimerOn[9] = 1;
    w.state().LineStart[9] = "00:00:00";
}

// Counts the ticks that got through to the next-caller choice. This lets a test show that a
// stopped or failed event clock did not take the rest of the tick down with it.
class TickDriver : public LinesDriver {
public:
    // Writes to the window's state, so the window must have been started. It also keeps using that
    // window, which is why the tests declare the harness first: it is then destroyed last.
    explicit TickDriver(Cuebird &window) : LinesDriver(window) { readyRowNine(w); }
    // One tick; counted when its next-caller choice ran (and marked row 9).
    void tick()
    {
        // Without this reset, the 9 left by an earlier tick would count again even if the present
        // tick broke off before the choice.
        w.state().NextCallLine = -1;
        w.Timer1_Timer();
        if (w.state().NextCallLine == 9)
            ++m_findNexts;
    }
    void tickAt(int h, int m, int s)
    {
        at(h, m, s);
        tick();
    }
    int findNexts() const { return m_findNexts; }

private:
    int m_findNexts = 0;
};

} // namespace

// The tests share no window: each builds its own harness and sets the clock and the schedule
// before it ticks. Calling Timer1_Timer() directly makes the result depend on the set time and not
// on the real timer.
class ClockTickTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tickRunsFromTheStart();
    void realTimeWithOffset();
    void handsAtThreeOClock();
    void dailyShow_data();
    void dailyShow();
    void showEndSecondKeepsOnlyTheEventClock();
    void blankShowEndIsFilled();
    void counterHandOnTheRedFace();
    void hourlyShow_data();
    void hourlyShow();
    void noScheduleOrNoShowData_data();
    void noScheduleOrNoShowData();
    void runningTimes_data();
    void runningTimes();
    void scheduleFailuresStopOnlyTheEventClock_data();
    void scheduleFailuresStopOnlyTheEventClock();
    void tenHourSegment();
    void countDownChangesFireOncePerChange();
};

void ClockTickTest::init()
{
    SetTraceModule(QStringLiteral("TextWrit"));
    // Error traces have to reach the debug window, because the tests read it through
    // debugWindowText() to tell a quiet tick from a failed one.
    SetDebugMode(true);
}

void ClockTickTest::cleanup()
{
    // Trace text outlives a test's window. Left in place, it would upset the next test that
    // expects an empty text or exactly one error.
    DestroyDebugWindow();
    SetDebugMode(false);
}

void ClockTickTest::tickRunsFromTheStart()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 100);
    // It ticks on its own, on the system clock, up to the next-caller choice.
    readyRowNine(w);
    // This macro runs the event loop while it waits, so the window's own timer does the ticking.
    // The caption "Next" appears only after the choice has run.
    QTRY_COMPARE(w.LineStatus(9)->caption(), QStringLiteral("Next"));
    // The event loop doesn't run between the two reads, so no tick can come in and change just one
    // of them.
    QCOMPARE(w.RealTime2->text(), w.RealTime->caption());
}

void ClockTickTest::realTimeWithOffset()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    w.state().ClockOffset = 15;
    // 23:59:50 plus 15 s passes midnight and becomes 00:00:05, which the 12-hour display shows as
    // 12:00:05.
    d.tickAt(23, 59, 50);
    QCOMPARE(w.RealTime->caption(), QStringLiteral("12:00:05"));
    QCOMPARE(w.RealTime2->text(), QStringLiteral("12:00:05"));
    // Now has passed every time of that day.
    QCOMPARE(w.StatusText->caption(), QStringLiteral("Show Over"));
    QCOMPARE(w.StatusText2->text(), QStringLiteral("Show Over"));
    QCOMPARE(w.CountDownTime->caption(), QString());
    // 13:05:09 plus 15 s is 13:05:24, shown as 01:05:24 with a leading zero.
    d.tickAt(13, 5, 9);
    QCOMPARE(w.RealTime->caption(), QStringLiteral("01:05:24"));
}

void ClockTickTest::handsAtThreeOClock()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    // The order is second, minute, hour, as the end points below show.
    QCOMPARE(w.state().ClockHandLength, (std::array<qint16, 3>{495, 480, 330}));
    d.tickAt(15, 0, 0);
    // Angles start at 3 o'clock, and 90 degrees are taken off to count from 12: the hour hand at 3
    // has 30 * 3 - 90 = 0 and points right. y grows downwards, so the hands at 12 have the smaller
    // y.
    QCOMPARE(endOf(w.HourHand), QPointF(720 + 330, 950));
    QCOMPARE(endOf(w.MinuteHand), QPointF(720, 950 - 480));
    QCOMPARE(endOf(w.SecondHand), QPointF(720, 950 - 495));
    QCOMPARE(w.HourHand->borderWidth(), 4);
    QCOMPARE(w.MinuteHand->borderWidth(), 2);
    QCOMPARE(w.SecondHand->borderWidth(), 1);

    // The minute and hour hands move on with the seconds.
    d.tickAt(15, 10, 30);
    QCOMPARE(endOf(w.SecondHand), handEnd(6 * 30 - 90, 495, 720, 950));
    // Half a minute counts: 10 min 30 s gives 6 * 10.5 - 90 = -27 degrees, and the hour hand has
    // gone on from 0 to 5.25 degrees.
    QCOMPARE(endOf(w.MinuteHand), handEnd(6 * 10.5 - 90, 480, 720, 950));
    QCOMPARE(endOf(w.HourHand), handEnd(30 * (3 + 10.5 / 60) - 90, 330, 720, 950));
}

void ClockTickTest::dailyShow_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("countDown");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("handDegrees"); // NaN: the hand stays at 12 o'clock
    QTest::addColumn<int>("width");

    // A marker for the test, as every ordinary number would be a possible angle.
    const double still = std::nan("");
    // clang-format off
    QTest::newRow("before the show")     << QTime(9, 59, 30) << "00:00:30" << "Show Start" << still << 2;
    // The angle comes from the time left: 900 of 1200 s gives -270 - 90 = -360 degrees, which
    // points to 3 o'clock, since a quarter of the segment is over. The status names the segment
    // that comes next, not the running one.
    QTest::newRow("first segment")       << QTime(10, 5, 0) << "00:15:00" << "Second" << -(360.0 / 1200) * 900 - 90 << 2;
    // The last segment has no successor, so its status is empty.
    QTest::newRow("second segment")      << QTime(10, 30, 0) << "00:30:00" << "" << -(360.0 / 2400) * 1800 - 90 << 2;
    // In the last minute one turn stands for 60 s instead of the segment's 2400. With 30 s left
    // the hand points straight down, and it becomes thinner.
    QTest::newRow("last minute")         << QTime(10, 59, 30) << "00:00:30" << "" << -(360.0 / 60) * 30 - 90 << 1;
    QTest::newRow("after the show")      << QTime(11, 0, 1) << "" << "Show Over" << still << 2;
    // clang-format on
}

void ClockTickTest::dailyShow()
{
    QFETCH(QTime, now);
    QFETCH(QString, countDown);
    QFETCH(QString, status);
    QFETCH(double, handDegrees);
    QFETCH(int, width);

    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    d.clock.setTime(now);
    d.tick();
    QCOMPARE(w.CountDownTime->caption(), countDown);
    QCOMPARE(w.CountDownTime2->text(), countDown);
    QCOMPARE(w.StatusText->caption(), status);
    QCOMPARE(w.StatusText2->text(), status);
    // NaN is not equal even to itself, so it has to be found with isnan. The resting hand ends 495
    // above its centre, at (705, 450).
    if (std::isnan(handDegrees))
        QCOMPARE(endOf(w.CounterHand), QPointF(705, 945 - 495));
    else
        QCOMPARE(endOf(w.CounterHand), handEnd(handDegrees, 495, 705, 945));
    QCOMPARE(w.CounterHand->borderWidth(), width);
    QCOMPARE(w.RedHand->borderWidth(), width);
    QCOMPARE(d.findNexts(), 1);
}

void ClockTickTest::showEndSecondKeepsOnlyTheEventClock()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    // A running row shows whether the rest of the tick goes on: by 11:00:00 it must have reached
    // 0:10:00.
    w.state().LineTimerOn[2] = 1;
    w.state().LineStart[2] = "10:50:00";
    d.tickAt(10, 59, 59);
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("00:00:01"));

    // The Show End's exact second: the event clock shows what it showed; the rest runs.
    d.tickAt(11, 0, 0);
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("00:00:01"));
    QCOMPARE(w.LineTime(2)->caption(), QStringLiteral("0:10:00"));
    QCOMPARE(w.RealTime->caption(), QStringLiteral("11:00:00"));
    QCOMPARE(d.findNexts(), 2);
    // Leaving the event clock alone in this second is a regular case, not a failure, so nothing
    // may be traced.
    QCOMPARE(debugWindowText(), QString());

    d.tickAt(11, 0, 1);
    QCOMPARE(w.StatusText->caption(), QStringLiteral("Show Over"));
}

void ClockTickTest::blankShowEndIsFilled()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    setEntry(w, 2, "");
    d.tickAt(10, 5, 0);
    // The tick writes the last second of the day into the blank entry. The field is padded to 11
    // characters, so the three trailing blanks belong to the expected value.
    QCOMPARE(w.schedule().ScheduleTimes(2), QByteArray("23:59:59   "));
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("00:15:00"));
}

void ClockTickTest::counterHandOnTheRedFace()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    // Fifteen seconds left of the segment: inside the first warning, the red face shows.
    d.tickAt(10, 19, 45);
    QVERIFY(w.RedClock->isVisible());
    // The red face's hand is measured from that face's own corner, so its left and top are taken
    // off the counter hand's coordinates.
    QCOMPARE(w.RedHand->x1(), w.CounterHand->x1() - w.RedClock->left());
    QCOMPARE(w.RedHand->y1(), w.CounterHand->y1() - w.RedClock->top());
    QCOMPARE(w.RedHand->x2(), w.CounterHand->x2() - w.RedClock->left());
    QCOMPARE(w.RedHand->y2(), w.CounterHand->y2() - w.RedClock->top());

    // A new segment puts the normal face back; hidden, the red face's hand is left where it was.
    const QPointF before = endOf(w.RedHand);
    d.tickAt(10, 25, 0);
    QVERIFY(!w.RedClock->isVisible());
    QCOMPARE(endOf(w.RedHand), before);
}

void ClockTickTest::hourlyShow_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("countDown");
    QTest::addColumn<QString>("status");

    QTest::newRow("first segment") << QTime(10, 5, 0) << "00:15:00"
                                   << "Second";
    QTest::newRow("past the last segment") << QTime(10, 50, 0) << "01:09:59"
                                           << "First";
    QTest::newRow("hour's last second") << QTime(10, 59, 59) << "00:00:00"
                                        << "First";
}

void ClockTickTest::hourlyShow()
{
    QFETCH(QTime, now);
    QFETCH(QString, countDown);
    QFETCH(QString, status);
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    // The xx stands for any hour. At 10:05:00 the first segment ends at 10:20:00, which leaves the
    // 15 minutes of the first row.
    setEntry(w, 1, "xx:00:00");
    setEntry(w, 2, "xx:59:59");
    setEntry(w, 3, "xx:20:00", "First");
    setEntry(w, 4, "xx:40:00", "Second");
    d.clock.setTime(now);
    w.Timer1_Timer();
    QCOMPARE(w.CountDownTime->caption(), countDown);
    QCOMPARE(w.StatusText->caption(), status);
    QCOMPARE(debugWindowText(), QString());
}

void ClockTickTest::noScheduleOrNoShowData_data()
{
    QTest::addColumn<bool>("serverShowData");
    QTest::newRow("no schedule") << false;
    QTest::newRow("server show data, none received") << true;
}

void ClockTickTest::noScheduleOrNoShowData()
{
    QFETCH(bool, serverShowData);
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    // With server data switched on, a full local schedule is entered on purpose: it must be
    // ignored, and the result must be the same as without a schedule.
    if (serverShowData)
        scheduleDailyShow(w);
    w.ServerShowData->setChecked(serverShowData);
    w.state().LineTimerOn[0] = 1;
    w.state().LineStart[0] = "09:59:00";
    d.tickAt(10, 0, 0);
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("00:00:00"));
    // Before a show the tick writes "Show Start", as in dailyShow. This other spelling shows that
    // the starting text was never replaced.
    QCOMPARE(w.StatusText->caption(), QStringLiteral("SHOWSTART"));
    QCOMPARE(w.RealTime->caption(), QStringLiteral("10:00:00"));
    QCOMPARE(w.LineTime(0)->caption(), QStringLiteral("0:01:00"));
    QCOMPARE(d.findNexts(), 1);
    // No change of the count-down, so no warning look: "00:00:00" would have started the blink.
    QVERIFY(!w.Timer2->isActive());
    QVERIFY(!w.RedClock->isVisible());
}

void ClockTickTest::runningTimes_data()
{
    QTest::addColumn<int>("timerOn");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("from 10:00:00")        << 1 << QByteArray("10:00:00") << QTime(10, 2, 15) << "0:02:15";
    // A start later than now belongs to the day before: 60 - 86340 s is negative, and adding the
    // day's 86400 s gives 120 s.
    QTest::newRow("across midnight")      << 1 << QByteArray("23:59:00") << QTime(0, 1, 0) << "0:02:00";
    QTest::newRow("over ten hours")       << 1 << QByteArray("00:00:00") << QTime(10, 2, 15) << "10:02:15";
    // A start that can't be read clears the caption, while a row whose time doesn't run is not
    // touched at all.
    QTest::newRow("blank start")          << 1 << QByteArray("  ") << QTime(10, 2, 15) << "";
    QTest::newRow("unreadable start")     << 1 << QByteArray("12:3") << QTime(10, 2, 15) << "";
    QTest::newRow("time does not run")    << 0 << QByteArray("10:00:00") << QTime(10, 2, 15) << "kept";
    // clang-format on
}

void ClockTickTest::runningTimes()
{
    QFETCH(int, timerOn);
    QFETCH(QByteArray, start);
    QFETCH(QTime, now);
    QFETCH(QString, shown);
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    // The offset moves the clocks, not the running times.
    w.state().ClockOffset = 45;
    // This text makes the difference visible: a caption left alone still says "kept", a cleared
    // one is empty.
    w.LineTime(6)->setCaption(QStringLiteral("kept"));
    w.state().LineTimerOn[6] = qint16(timerOn);
    w.state().LineStart[6] = start;
    d.clock.setTime(now);
    w.Timer1_Timer();
    QCOMPARE(w.LineTime(6)->caption(), shown);
}

void ClockTickTest::scheduleFailuresStopOnlyTheEventClock_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QTime>("now");
    QTest::newRow("segments end before the show") << 0 << QTime(10, 45, 0);
    QTest::newRow("walk past the last record") << 1 << QTime(11, 30, 0);
    QTest::newRow("incomplete time") << 2 << QTime(10, 5, 0);
}

void ClockTickTest::scheduleFailuresStopOnlyTheEventClock()
{
    QFETCH(int, kind);
    QFETCH(QTime, now);
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    setEntry(w, 1, "10:00:00");
    setEntry(w, 2, "12:00:00");
    if (kind == 0) {
        // The only segment is over at 10:30:00, but the show runs until 12:00:00, so at 10:45:00
        // no segment covers the time.
        setEntry(w, 3, "10:30:00", "First");
    } else if (kind == 1) {
        // Entries 3 to 42 end at 10:01:00 to 10:40:00, one minute apart. At 11:30:00 all are past,
        // so the search for a later end runs through the whole list.
        for (int n = 3; n <= 42; ++n)
            setEntry(
                w, n,
                QTime(10, n - 2, 0).toString(QStringLiteral("hh:mm:ss")).toLatin1().constData());
    } else {
        setEntry(w, 3, "12:3");
    }
    w.state().LineTimerOn[1] = 1;
    w.state().LineStart[1] = "10:00:00";
    // Neither a valid time nor an empty text, so any write by the failing event clock would show.
    w.CountDownTime->setCaption(QStringLiteral("as it was"));

    d.clock.setTime(now);
    d.tick();
    // The second tick, one second on, meets the same failure again, which is needed for the count
    // of traces below.
    d.clock.setTime(now.addSecs(1));
    d.tick();
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("as it was"));
    // The row must show the second tick's time. In the last data row that is 10:05:01, five
    // minutes and one second after the start.
    QCOMPARE(w.LineTime(1)->caption(),
             runningTimeText(now.addSecs(1).msecsSinceStartOfDay() / 1000, "10:00:00"));
    QCOMPARE(d.findNexts(), 2);
    // Two ticks fail but only one error may be traced; otherwise a bad schedule would fill the
    // window at ten ticks a second.
    QCOMPARE(debugWindowText().count(QStringLiteral("Cuebird_Timer1_Timer Error - ")), 1);
}

void ClockTickTest::tenHourSegment()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    setEntry(w, 1, "08:00:00");
    setEntry(w, 2, "20:00:00");
    setEntry(w, 3, "18:00:00", "Long");
    setEntry(w, 4, "20:00:00", "Evening");
    w.state().LineTimerOn[0] = 1;
    w.state().LineStart[0] = "08:00:00";
    d.tickAt(8, 0, 1);
    QCOMPARE(w.CountDownTime->caption(), QStringLiteral("09:59:59"));
    QCOMPARE(w.StatusText->caption(), QStringLiteral("Evening"));
    // The segment lasts 36000 s, more than a 16-bit number can hold (32767). With 35999 s left the
    // angle is -449.99 degrees, a hair past 12 o'clock.
    QCOMPARE(endOf(w.CounterHand), handEnd(-(360.0 / 36000) * 35999 - 90, 495, 705, 945));
    QCOMPARE(w.LineTime(0)->caption(), QStringLiteral("0:00:01"));
    QCOMPARE(d.findNexts(), 1);
    QCOMPARE(debugWindowText(), QString());
}

void ClockTickTest::countDownChangesFireOncePerChange()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    TickDriver d(w);
    scheduleDailyShow(w);
    // 30 s left: the change event turns the face red.
    d.tickAt(9, 59, 30);
    QVERIFY(w.RedClock->isVisible());
    // Another change event would show it again.
    w.RedClock->setVisible(false);
    // The same second gives the same count-down text, so the change event must stay away and the
    // face stays hidden.
    d.tickAt(9, 59, 30);
    QVERIFY(!w.RedClock->isVisible());
    // 29 s left is a new text, and still above the second warning at 10, so the event shows a
    // steady red face again.
    d.tickAt(9, 59, 31);
    QVERIFY(w.RedClock->isVisible());
    // The tick without a change event was a full one as well: all three reached the next-caller
    // choice.
    QCOMPARE(d.findNexts(), 3);
}

QTEST_MAIN(ClockTickTest)
#include "tst_clocktick.moc"
