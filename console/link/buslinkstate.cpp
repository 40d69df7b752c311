/*
 * Keeps the bus link's registration, activity and told word. Registration changes go through
 * set(), which packs two yes/no facts into one of four values, so a transition can alter one and
 * carry the other over. A serial number exposes check answers that have gone stale.
 */
#include "console/link/buslinkstate.h"

#include <utility>

void BusLinkState::set(bool registered, bool again)
{
    if (registered)
        m_registration = again ? Registration::Void : Registration::Held;
    else
        m_registration = again ? Registration::Lost : Registration::None;
}

BusLinkState::Next BusLinkState::next() const
{
    // Tested first because Void also counts as registered.
    if (again())
        return Next::RegisterAgainNow;
    return registered() ? Next::Linked : Next::TryAgainLater;
}

bool BusLinkState::tryBegins()
{
    if (busy())
        return false;
    m_activity = Activity::Linking;
    // This try registers in the configuration Linehub has now.
    set(registered(), false);
    return true;
}

void BusLinkState::readingBegins()
{
    m_activity = Activity::ReadingStudio;
}

void BusLinkState::readingEnds()
{
    // A leaving that began during the reading stays Leaving; only ReadingStudio goes back to
    // Linking.
    if (m_activity == Activity::ReadingStudio)
        m_activity = Activity::Linking;
}

void BusLinkState::tryEnds()
{
    m_activity = Activity::Idle;
}

BusLinkState::Activity BusLinkState::leavingBegins()
{
    return std::exchange(m_activity, Activity::Leaving);
}

void BusLinkState::registrationAnswered(bool taken)
{
    set(taken, again());
    ++m_serial;
}

void BusLinkState::dropAnswered(bool dropped)
{
    ++m_serial;
    if (dropped)
        set(false, again());
}

void BusLinkState::objectsLetGo()
{
    set(false, again());
    ++m_serial;
}

void BusLinkState::linehubLeft()
{
    set(false, again());
}

void BusLinkState::linehubApplied()
{
    set(registered(), true);
}

void BusLinkState::givenUp()
{
    set(false, true);
}

quint64 BusLinkState::checkAsked()
{
    m_checkPending = true;
    return m_serial;
}

bool BusLinkState::checkAnswerCounts(quint64 asked)
{
    // Cleared even for a stale answer, or mayCheck() would stay false. An answer asked at serial 4
    // is refused once a new registration makes it 5.
    m_checkPending = false;
    return asked == m_serial && registered();
}

bool BusLinkState::tell(const QString &word)
{
    if (m_word == word)
        return false;
    m_word = word;
    return true;
}

QString BusLinkState::withdraw()
{
    return std::exchange(m_word, QString());
}
