#pragma once

#include <QList>

#include <functional>

// Steps that wait for a packet of the server (a login, and everything that starts one), asked
// for while a packet turn handles a packet. A handler that lets events run (a rebuild's pause, a
// retry) can fire a timer or take a click whose step waits for an answer; inside the turn that
// answer stays in the buffer until the handler returns, so the wait would run out. Such a step
// is kept here and run once the turn is over, from the event loop, as a step of its own.
class AfterTurn {
public:
    void add(std::function<void()> step) { m_steps.append(std::move(step)); }
    bool waiting() const { return !m_steps.isEmpty(); }

    // Runs the kept steps, oldest first, while `turnRuns` says no turn is handling a packet.
    // A step's own wait may see the next turn end and ask for a run: the run under way takes
    // what was added meanwhile, so steps never nest.
    void runAll(const std::function<bool()> &turnRuns);

private:
    QList<std::function<void()>> m_steps;
    bool m_running = false;
};
