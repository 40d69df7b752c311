// The clocks' procedures of the main window: the "&Time Clocks" menu, the show data entries of
// "&Options", the warning looks of the event clock and the setting of the PC clock.
#include "console/shell/cuebird.h"

#include "console/clocks/form2.h"
#include "console/clocks/form3.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"
#include "common/trimblanks.h"
#include "console/clocks/timeofday.h"
#include "platform/clocksetter.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace {

const QColor WarningRed(255, 0, 0);
const QColor Black(0, 0, 0);

// The answer of a warning-time box as a number: the whole text, blanks around it aside.
std::optional<double> numberAnswer(const QString &answer)
{
    bool ok = false;
    // The C locale keeps the decimal sign a point whatever the regional settings of the PC. A
    // blank answer does not parse, so it gives nullopt just as "10 s" does.
    const double value = QLocale::c().toDouble(TrimBlanks(answer), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// Has to run after the menu items are made, because the table below copies their pointers, and
// before the first CountDownTime_Change, which uses Timer2. The timer is only created here; the
// count-down starts it.
void Cuebird::connectClockEvents()
{
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Each timeout flips the warning look once, so a full blink of red and black takes two
    // timeouts, or one second.
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &Cuebird::Timer2_Timer);

    // The shell wires some of these too; each action runs once per click.
    const std::pair<MenuItem *, void (Cuebird::*)()> actions[] = {
        {Clock, &Cuebird::Clock_Click},
        {SyncTimeMenu, &Cuebird::SyncTimeMenu_Click},
        {TimeOffsetMenu, &Cuebird::TimeOffsetMenu_Click},
        {EventClockMenu, &Cuebird::EventClockMenu_Click},
        {TimeClockMenuItem, &Cuebird::TimeClockMenuItem_Click},
        {DigiClock, &Cuebird::DigiClock_Click},
        {WarningTime1Menu, &Cuebird::WarningTime1Menu_Click},
        {WarningTime2Menu, &Cuebird::WarningTime2Menu_Click},
        {ShowData, &Cuebird::ShowData_Click},
        {ServerShowData, &Cuebird::ServerShowData_Click},
    };
    // Qt::UniqueConnection refuses a second connection of the same signal to the same receiver and
    // method. It works here because the actions are member function pointers; lambdas cannot be
    // compared this way.
    for (const auto &[item, action] : actions)
        connect(item, &MenuItem::click, this, action, Qt::UniqueConnection);
}

// ---- The windows

Form3 *Cuebird::form3() const
{
    return m_form3;
}

Form2 *Cuebird::form2() const
{
    return m_form2;
}

void Cuebird::Clock_Click()
{
    // The signals are connected in the branch that creates the window, so later clicks show the
    // same window again without connecting twice. A second connection would set the clock twice
    // for one request.
    if (!m_form3) {
        m_form3 = new Form3(this);
        connect(m_form3, &Form3::setTimeOfDay, this, &Cuebird::SetClockTime);
        connect(m_form3, &Form3::timeNotRead, this, [this](const QString &text) {
            ClockNotSet(QStringLiteral("\"%1\" is not a time of day").arg(text));
        });
    }
    // show does nothing for a window that is already open, so raise and activateWindow bring it
    // forward from behind the others.
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

void Cuebird::ShowData_Click()
{
    // The window works on the main window's schedule and reports through the callback, so its
    // messages take the same ShowMessage route as those of the other clock commands.
    if (!m_form2)
        m_form2 = new Form2(
            m_schedule, [this](const QString &text) { ShowMessage(text); }, this);
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

// ---- Marks

void Cuebird::SyncTimeMenu_Click()
{
    SyncTimeMenu->setChecked(!SyncTimeMenu->isChecked());
}

void Cuebird::ServerShowData_Click()
{
    ServerShowData->setChecked(!ServerShowData->isChecked());
}

void Cuebird::EventClockMenu_Click()
{
    RunTraced("Cuebird_EventClockMenu_Click", [&] {
        const bool on = !EventClockMenu->isChecked();
        EventClockMenu->setChecked(on);
        picShowTimeClock->setVisible(on);
    });
}

void Cuebird::TimeClockMenuItem_Click()
{
    RunTraced("Cuebird_TimerClockMenuItem_Click", [&] {
        // The digital clock shows the time whatever the mark says.
        if (DigiClock->isChecked())
            return;
        const bool on = !TimeClockMenuItem->isChecked();
        TimeClockMenuItem->setChecked(on);
        picRealTimeClock->setVisible(on);
    });
}

void Cuebird::DigiClock_Click()
{
    RunTraced("Cuebird_DigiClock_Click", [&] {
        if (DigiClock->isChecked()) {
            DigiClock->setChecked(false);
            // The marks of the two face items decide what comes back: a face whose mark is off
            // stays hidden when the digital clock is left.
            if (EventClockMenu->isChecked())
                picShowTimeClock->setVisible(true);
            if (TimeClockMenuItem->isChecked())
                picRealTimeClock->setVisible(true);
            CountDownTime2->setVisible(false);
            StatusText2->setVisible(false);
            RealTime2->setVisible(false);
            // The items were disabled on the way in so that their marks could not change while no
            // face was showing; they must be enabled again here or the faces could no longer be
            // switched.
            EventClockMenu->setEnabled(true);
            TimeClockMenuItem->setEnabled(true);
        } else {
            DigiClock->setChecked(true);
            picShowTimeClock->setVisible(false);
            picRealTimeClock->setVisible(false);
            for (TextBox *box : {CountDownTime2, RealTime2, StatusText2}) {
                box->setVisible(true);
                box->zOrder(0);
            }
            // The marks stay as they are, so going back shows the same faces.
            EventClockMenu->setEnabled(false);
            TimeClockMenuItem->setEnabled(false);
        }
    });
}

// ---- The number boxes

void Cuebird::TimeOffsetMenu_Click()
{
    const std::optional<QString> answer = Prompter::instance().input(
        this, QStringLiteral("Please enter a new delay offset in seconds (0 to 59)."), {},
        QString::number(m_state.ClockOffset));
    // No answer, or one of blanks only, keeps the old offset without a message.
    if (!answer || TrimBlanks(*answer).isEmpty())
        return;
    // The 16-bit check comes before the clamp, so 40000 is refused as an invalid entry and not cut
    // to 59.
    const std::optional<qint16> offset = toInt16(leadingNumber(*answer));
    if (!offset) {
        TraceError("Cuebird_TimeOffsetMenu_Click", QStringLiteral("Overflow"));
        ShowMessage(QStringLiteral("Invalid Entry"));
        return;
    }
    // Numbers that fit 16 bits are pulled into the range instead of refused: 75 is stored as 59
    // and -5 as 0.
    m_state.ClockOffset = std::clamp<qint16>(*offset, 0, 59);
}

void Cuebird::WarningTime1Menu_Click()
{
    const std::optional<QString> answer = Prompter::instance().input(
        this,
        QStringLiteral(
            "Please enter the new warning time in seconds to mark when the event clock turns red."),
        {}, QString::number(m_state.WarningTime1));
    const std::optional<double> number = answer ? numberAnswer(*answer) : std::nullopt;
    if (!number)
        return;
    // Text that is no number has already ended the command silently; a number beyond 16 bits is
    // traced as well. In both cases the old warning time stays.
    const std::optional<qint16> seconds = toInt16(*number);
    if (!seconds) {
        TraceError("Cuebird_WarningTime1Menu_Click", QStringLiteral("Overflow"));
        return;
    }
    m_state.WarningTime1 = *seconds;
}

void Cuebird::WarningTime2Menu_Click()
{
    const std::optional<QString> answer = Prompter::instance().input(
        this,
        QStringLiteral("Please enter the new warning time in seconds to mark when the event "
                       "clock begins blinking."),
        {}, QString::number(m_state.WarningTime2));
    const std::optional<double> number = answer ? numberAnswer(*answer) : std::nullopt;
    if (!number)
        return;
    const std::optional<qint16> seconds = toInt16(*number);
    if (!seconds) {
        TraceError("Cuebird_WarningTime2Menu_Click", QStringLiteral("Overflow"));
        return;
    }
    // Equal counts as too large: with WarningTime1 at 30, an answer of 30 is refused and 29 is
    // taken. The test comes before the assignment, so a refused answer leaves the old value in
    // force.
    if (*seconds >= m_state.WarningTime1) {
        ShowMessage(
            QStringLiteral("Warning2 must be less than Warning1.  Time has not been changed!"));
        return;
    }
    m_state.WarningTime2 = *seconds;
}

// ---- The warning looks

void Cuebird::CountDownTime_Change()
{
    // Picks one of three looks from the seconds left. With WarningTime1 at 30 and WarningTime2 at
    // 10, 45 seconds left gives the plain clock with the timer stopped, 30 gives steady red, and
    // 10 starts the timer that makes the red blink.
    RunTraced("Cuebird_CountDownTime_Change", [&] {
        const QString countDown = TrimBlanks(CountDownTime->caption());
        // An empty caption means there is no count to warn about. It is handled before the parsing
        // so that it clears the warning instead of raising the type mismatch below.
        if (countDown.isEmpty()) {
            RedClock->setVisible(false);
            CountDownTime2->setBackColor(Black);
            disarmTimer(*Timer2);
            return;
        }
        const std::optional<int> left = parseTimeOfDay(QStringView(countDown));
        // Thrown before any look is touched, so a caption that cannot be read leaves the clock and
        // the timer as they were.
        if (!left)
            throw PlatformError(
                ErrorCode::Generic,
                QStringLiteral("Type mismatch: \"%1\" is not a count-down").arg(countDown));
        // Seconds left against each warning time: a warning of W seconds takes hold when at
        // most W are left, whatever W the settings hold.
        if (*left <= m_state.WarningTime1) {
            // Once Timer2 runs, the blinking belongs to Timer2_Timer. Painting red here on every
            // change of the count would cut short the dark half of the blink.
            if (!Timer2->isActive()) {
                RedClock->setVisible(true);
                CountDownTime2->setBackColor(WarningRed);
            }
        } else {
            RedClock->setVisible(false);
            CountDownTime2->setBackColor(Black);
            // Hiding the red is not enough: a timer left running would find RedClock hidden at its
            // next timeout and show it again.
            disarmTimer(*Timer2);
        }
        // The timer is started only when it is idle, so further changes of the count inside the
        // second warning do not disturb its beat.
        if (*left <= m_state.WarningTime2 && !Timer2->isActive())
            armTimer(*Timer2);
    });
}

void Cuebird::Timer2_Timer()
{
    RunTraced("Cuebird_Timer2_Timer", [&] {
        // The visibility of RedClock is itself the blink state, so no separate flag is kept.
        // CountDownTime2's colour changes along with it, which keeps the digital clock in step
        // with the face.
        if (RedClock->isVisible()) {
            RedClock->setVisible(false);
            CountDownTime2->setBackColor(Black);
            return;
        }
        // The red hand is placed just before the red face appears, so it shows where the counter
        // hand stands now and not where it stood at the last blink.
        RedHand->setX2(CounterHand->x2() - 205);
        RedHand->setY2(CounterHand->y2() - 375);
        RedClock->setVisible(true);
        CountDownTime2->setBackColor(WarningRed);
    });
}

// ---- Setting the PC clock

void Cuebird::SetClockTime(int timeOfDay)
{
    // Today's date stays; only the time of day changes.
    const QDateTime when(clock().now().date(), QTime(0, 0).addSecs(timeOfDay), Qt::LocalTime);
    ClockSetter &setter = clockSetter();
    // The request is noted before setTime is called, because ClockSetter_Finished ignores a result
    // whose time is not in this list. A setter that reported at once would otherwise have its
    // failure dropped.
    m_clockSetsAsked.append(when);
    // The person at the console may be asked for an administrator's authorization.
    setter.setTime(when, true);
}

void Cuebird::ClockSetter_Finished(const ClockSetResult &result)
{
    // Results are matched by the time they asked for, and one for a time not asked for here is
    // ignored. Each result removes one entry, so two requests for the same time await two results.
    const qsizetype asked = m_clockSetsAsked.indexOf(result.requested);
    if (asked < 0)
        return;
    m_clockSetsAsked.removeAt(asked);
    // Success is silent; only another outcome reaches the user.
    if (result.outcome != ClockSetResult::Outcome::Done)
        ClockNotSet(result.reason);
}

// Serves both a time that Form3 could not read and a set that failed. The reason is passed without
// a full stop, since the message adds its own.
void Cuebird::ClockNotSet(const QString &why)
{
    TraceError("Form3_Command3D1_Click", why);
    ShowMessage(QStringLiteral("The PC clock was not changed: %1.").arg(why));
}
