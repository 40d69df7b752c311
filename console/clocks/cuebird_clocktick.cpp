// The clock tick: the real-time clock, the event clock, the rows' running times and the
// next-caller choice, ten times a second for the life of the main window.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/clocks/clocktick.h"
#include "console/forms/menuitem.h"

#include <QTimer>

#include <cmath>

namespace {

LineControl *makeHand(Form *form, const char *name, Control *face, double x1, double y1, double x2,
                      double y2, int width)
{
    auto *hand = new LineControl(form, QString::fromLatin1(name));
    hand->setContainer(face);
    hand->setEnds(x1, y1, x2, y2);
    hand->setBorderWidth(width);
    return hand;
}

// Moves the hand's end to `angleDegrees` at `length` from its start as it stands now; the end
// is rounded down. The hand is redrawn only when its end moves.
void pointHand(LineControl *hand, double angleDegrees, double length)
{
    const double radians = angleDegrees * 3.14 / 180;
    const double x2 = std::floor(length * std::cos(radians) + hand->x1());
    const double y2 = std::floor(length * std::sin(radians) + hand->y1());
    if (x2 != hand->x2() || y2 != hand->y2())
        hand->setEnds(hand->x1(), hand->y1(), x2, y2);
}

QString describe(const std::exception &failure)
{
    if (const auto *platform = dynamic_cast<const PlatformError *>(&failure))
        return platform->description();
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

void Cuebird::setUpClockTick()
{
    // The hands start at 12 o'clock from the faces' centres.
    SecondHand = makeHand(this, "SecondHand", picRealTimeClock, 720, 950, 720, 455, 1);
    MinuteHand = makeHand(this, "MinuteHand", picRealTimeClock, 720, 950, 720, 470, 2);
    HourHand = makeHand(this, "HourHand", picRealTimeClock, 720, 950, 720, 620, 4);
    CounterHand = makeHand(this, "CounterHand", picShowTimeClock, 705, 945, 705, 450, 2);
    RedHand = makeHand(this, "RedHand", RedClock, 590, 600, 590, 105, 2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &Cuebird::Timer1_Timer);
    Timer1->start();
}

void Cuebird::setClockSource(const ClockSource *source)
{
    m_clock = source;
}

void Cuebird::Timer1_Timer()
{
    const ConsoleState &s = m_state;
    const double secondHandLength = s.ClockHandLength[0];
    QString failure;
    ClockTickPlan plan;
    bool planned = false;
    try {
        ClockOptions options;
        options.ClockOffset = s.ClockOffset;
        options.ServerShowData = ServerShowData->isChecked();
        options.ShowDataStart = s.ShowDataStart;
        options.ShowDataEnd = s.ShowDataEnd;
        options.ShowDataText = s.ShowDataText;
        // A row beyond the line arrays has no running time; the rows before it keep theirs.
        QList<RowTiming> rows;
        const int shown = std::min<int>(s.NumLines, s.LineTimerOn.size());
        for (int i = 0; i < std::min<int>(shown, s.LineStart.size()); ++i)
            rows << RowTiming{s.LineTimerOn[i], s.LineStart[i]};
        plan = planClockTick(m_schedule, clock().now(), options, rows);
        planned = true;

        // The real-time clock.
        RealTime->setCaption(plan.clockText);
        RealTime2->setText(RealTime->caption());
        pointHand(SecondHand, plan.hands.second, secondHandLength);
        pointHand(MinuteHand, plan.hands.minute, s.ClockHandLength[1]);
        pointHand(HourHand, plan.hands.hour, s.ClockHandLength[2]);

        // The event clock. What it cannot follow (a gap in the schedule, a walk past the last
        // record) leaves only the event clock as it is, and is traced once while it lasts.
        const EventClockView &event = plan.eventClock;
        if (m_eventClockLatch.shouldReport(event.failureText))
            TraceError("Cuebird_Timer1_Timer", event.failureText);
        if (event.writesTexts) {
            if (CountDownTime->caption() != event.countDown) {
                CountDownTime->setCaption(event.countDown);
                CountDownTime_Change();
            }
            CountDownTime2->setText(CountDownTime->caption());
            StatusText->setCaption(event.status);
            StatusText2->setText(StatusText->caption());
        }
        if (event.counterHandToTwelve)
            pointHand(CounterHand, -90, secondHandLength);
        if (event.segmentLength != 0) {
            CounterHand->setBorderWidth(plan.counterHand.width);
            if (plan.counterHand.redHandWidthOne)
                RedHand->setBorderWidth(1);
            pointHand(CounterHand, plan.counterHand.angleDegrees, secondHandLength);
            if (RedClock->isVisible()) {
                const double x1 = CounterHand->x1() - RedClock->left();
                const double y1 = CounterHand->y1() - RedClock->top();
                const double x2 = CounterHand->x2() - RedClock->left();
                const double y2 = CounterHand->y2() - RedClock->top();
                if (RedHand->x1() != x1 || RedHand->y1() != y1 || RedHand->x2() != x2 ||
                    RedHand->y2() != y2)
                    RedHand->setEnds(x1, y1, x2, y2);
            }
        }
    } catch (const std::exception &e) {
        failure = describe(e);
    }

    // The running times, on every tick.
    try {
        if (planned) {
            for (int i = 0; i < plan.runningTimes.size(); ++i) {
                if (plan.runningTimes[i])
                    LineTime(i)->setCaption(*plan.runningTimes[i]);
            }
        }
        if (s.NumLines > s.LineTimerOn.size() || s.NumLines > s.LineStart.size())
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Subscript out of range"));
    } catch (const std::exception &e) {
        if (failure.isEmpty())
            failure = describe(e);
    }
    if (m_tickLatch.shouldReport(failure))
        TraceError("Cuebird_Timer1_Timer", failure);

    // The next-caller choice reads the running times just written.
    RunTraced("Cuebird_Timer1_Timer", [&] { FindNext(); });
}
