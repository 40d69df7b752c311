#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Keeps a control from being redrawn for every change when changes come in a flood: an update
// runs at once when none ran during the last interval; otherwise it is kept, in place of any
// update kept before it, and runs when the interval ends. So however many updates are posted,
// at most one runs per interval, and the newest always runs.
class PacedUpdate : public QObject {
public:
    PacedUpdate(int intervalMs, QObject *parent);

    void post(std::function<void()> update);
    // Runs a kept update now (a reader that needs the newest state).
    void flush();
    bool hasPending() const { return bool(m_pending); }
    // An update ran less than an interval ago: the next one is kept.
    bool pacing() const { return m_interval.isActive(); }

private:
    void runPending();

    QTimer m_interval;
    std::function<void()> m_pending;
};
