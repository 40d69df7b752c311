// The server link's watchdog and time synchronisation on the main window: a time request
// every tick, the lamp and the reconnect prompt for unanswered ones, and the PC clock set from
// the server's answer.
#include "console/shell/cuebird.h"

#include "console/clocks/clocksource.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/requestpackets.h"
#include "console/link/timesync.h"
#include "console/link/winsock.h"

#include "common/trace.h"
#include "platform/eventwait.h"

#include <QTimer>

namespace {
const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);
} // namespace

bool Cuebird::linkToAskAbout()
{
    // Once for each confirmation, or for each registration no reply has confirmed.
    const bool ask = m_state.LinkConfirmed || m_state.RegistrationUnanswered;
    m_state.LinkConfirmed = false;
    m_state.RegistrationUnanswered = false;
    return ask;
}

void Cuebird::SyncTimeTimer_Timer()
{
    RunTraced("Cuebird_SyncTimeTimer_Timer", [&] {
        if (!WinsockMenu->isChecked())
            return;
        if (Winsock1->state() != Winsock::sckConnected) {
            if (linkToAskAbout())
                ShowReconnectPrompt();
            SetLamp(Red);
            return;
        }
        switch (m_state.SyncMissCount) {
        case 1:
            SetLamp(Yellow);
            break;
        case 2:
            SetLamp(Red);
            SyncTimeTimer->stop();
            if (linkToAskAbout())
                ShowReconnectPrompt();
            break;
        default:
            break;
        }
        const LinkMoment asked = linkMomentNow();
        SendCommandPacket(TimeSyncPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber));
        m_keptCalls.syncAsked(asked);
        letEventsRun();
        m_state.SyncMissCount = NextSyncMissCount(m_state.SyncMissCount);
    });
}

void Cuebird::TimeSyncReply(const CommandPacket &packet)
{
    // Any answer proves the link; the timer is not restarted by it.
    m_state.SyncMissCount = 0;
    SetLamp(QColor(0, 255, 0));
    m_state.LinkConfirmed = true;
    m_state.RegistrationUnanswered = false;
    // The answer to the oldest request still open: the rows showed the calls as they were then.
    if (const std::optional<LinkMoment> asked = m_keptCalls.syncAnswered())
        noteLinkSeen(*asked);
    if (!SyncTimeMenu->isChecked())
        return;
    const TimeSyncDecision decision = DecideTimeSync(linkClock().now(), packet.Buffer);
    if (decision.outcome != TimeSyncDecision::Outcome::Set)
        return;
    // The server's date and time of day together, as one timestamp; the answer comes later.
    m_clockRequests.append(decision.serverTime);
    clockSetter().setTime(decision.serverTime, false);
}

void Cuebird::ClockSet(const ClockSetResult &result)
{
    // The set-time window shares the setter: only this link's own requests are answered here.
    if (!m_clockRequests.removeOne(result.requested))
        return;
    if (result.outcome != ClockSetResult::Outcome::Done)
        TraceError(
            "Cuebird_TimeSyncReply",
            QStringLiteral("The PC clock was not set to the server's time: %1").arg(result.reason));
}

void Cuebird::setClockSetter(ClockSetter *setter)
{
    // The synchronisation and the set-time window share the setter; each answers only its own
    // requests.
    if (m_clockSetter)
        disconnect(m_clockSetter, &ClockSetter::finished, this, nullptr);
    m_clockSetter = setter;
    m_clockRequests.clear();
    m_clockSetsAsked.clear();
    if (m_clockSetter) {
        connect(m_clockSetter, &ClockSetter::finished, this, &Cuebird::ClockSet);
        connect(m_clockSetter, &ClockSetter::finished, this, &Cuebird::ClockSetter_Finished);
    }
}

ClockSetter &Cuebird::clockSetter()
{
    if (!m_clockSetter) {
        if (!m_systemClockSetter)
            m_systemClockSetter = new SystemClockSetter(this);
        setClockSetter(m_systemClockSetter);
    }
    return *m_clockSetter;
}

// The link reads the console's one clock, the one the clock tick and the line display read.
void Cuebird::setLinkClock(const ClockSource *clock)
{
    setClockSource(clock);
}

const ClockSource &Cuebird::linkClock() const
{
    return clock();
}
