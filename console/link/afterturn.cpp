/*
 * Drains the kept steps in order, leaving the rest queued when a turn begins.
 */
#include "console/link/afterturn.h"

void AfterTurn::runAll(const std::function<bool()> &turnRuns)
{
    if (m_running)
        return;
    m_running = true;
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_running};
    while (!m_steps.isEmpty() && !turnRuns()) {
        // Taken off before it runs, so a step that throws is not repeated.
        const std::function<void()> step = m_steps.takeFirst();
        step();
    }
}
