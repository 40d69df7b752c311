/*
 * Keeps the wait as flags, two of them with deadlines, and one held row. Deadlines are compared
 * only when choiceWaits is asked, so no timer event is needed.
 */
#include "console/link/nextcallwait.h"

#include <utility>

void NextCallWait::linked()
{
    m_statesUnread = true;
    m_awaited = true;
    m_markAwaited = false;
    m_held = -1;
    m_deadline.setRemainingTime(BoundMs);
}

int NextCallWait::statesRead()
{
    m_statesUnread = false;
    // Hands the row over once; a second call gives -1.
    return std::exchange(m_held, -1);
}

bool NextCallWait::heard(int row)
{
    m_awaited = false;
    m_markAwaited = false;
    if (row < 0 || !m_statesUnread) {
        // A newer push without a line also drops a row held earlier.
        m_held = -1;
        return false;
    }
    m_held = row;
    return true;
}

void NextCallWait::markSending()
{
    m_markAwaited = true;
    m_markDeadline.setRemainingTime(BoundMs);
}

void NextCallWait::markNotSent()
{
    m_markAwaited = false;
}

void NextCallWait::ended()
{
    m_statesUnread = false;
    m_awaited = false;
    m_markAwaited = false;
    m_held = -1;
}

bool NextCallWait::choiceWaits() const
{
    return m_statesUnread || (m_awaited && !m_deadline.hasExpired()) ||
           (m_markAwaited && !m_markDeadline.hasExpired());
}
