/*
 * Tracks the bus registration, the activity under way and the last word told. Registration and the
 * need to repeat it are changed together through `set`, while a serial number marks answers that
 * have been overtaken.
 */
#include "console/link/buslink.h"

#include <utility>

void BusLink::set(bool registered, bool again)
{
    if (registered)
        m_registration = again ? Registration::Void : Registration::Held;
    else
        m_registration = again ? Registration::Lost : Registration::None;
}

BusLink::Next BusLink::next() const
{
    if (again())
        return Next::RegisterAgainNow;
    return registered() ? Next::Linked : Next::TryAgainLater;
}

bool BusLink::tryBegins()
{
    if (busy())
        return false;
    m_activity = Activity::Linking;
    // This try registers in the configuration Linehub has now.
    set(registered(), false);
    return true;
}

void BusLink::readingBegins()
{
    m_activity = Activity::ReadingStudio;
}

// A leaving that began during the reading stays in force.
void BusLink::readingEnds()
{
    if (m_activity == Activity::ReadingStudio)
        m_activity = Activity::Linking;
}

void BusLink::tryEnds()
{
    m_activity = Activity::Idle;
}

// Returns the activity it interrupts.
BusLink::Activity BusLink::leavingBegins()
{
    return std::exchange(m_activity, Activity::Leaving);
}

void BusLink::registrationAnswered(bool taken)
{
    set(taken, again());
    ++m_serial;
}

void BusLink::dropAnswered(bool dropped)
{
    ++m_serial;
    if (dropped)
        set(false, again());
}

void BusLink::objectsLetGo()
{
    set(false, again());
    ++m_serial;
}

void BusLink::linehubLeft()
{
    set(false, again());
    m_kept.forget();
}

void BusLink::linehubApplied()
{
    set(registered(), true);
}

void BusLink::givenUp()
{
    set(false, true);
    m_kept.forget();
}

quint64 BusLink::checkAsked()
{
    m_checkPending = true;
    return m_serial;
}

// A check asked at serial 4 is ignored if a registration answer has since made it 5.
bool BusLink::checkAnswerCounts(quint64 asked)
{
    m_checkPending = false;
    return asked == m_serial && registered();
}

// True only when the word differs from the last one, so a repeated word is not told twice.
bool BusLink::tell(const QString &word)
{
    if (m_word == word)
        return false;
    m_word = word;
    return true;
}

// Forgetting the word lets the same one be told again later.
QString BusLink::withdraw()
{
    return std::exchange(m_word, QString());
}
