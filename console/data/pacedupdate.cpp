/*
 * Runs posted updates at a limited rate: the running timer marks the interval, and a single slot
 * holds the latest update meanwhile.
 */
#include "console/data/pacedupdate.h"

#include <utility>

PacedUpdate::PacedUpdate(int intervalMs, QObject *parent) : QObject(parent)
{
    m_interval.setSingleShot(true);
    m_interval.setInterval(intervalMs);
    connect(&m_interval, &QTimer::timeout, this, &PacedUpdate::runPending);
}

void PacedUpdate::post(std::function<void()> update)
{
    if (m_interval.isActive()) {
        m_pending = std::move(update);
        return;
    }
    m_pending = nullptr;
    // Started first, so a post made inside the update is kept, not nested.
    m_interval.start();
    update();
}

void PacedUpdate::flush()
{
    if (m_pending)
        std::exchange(m_pending, nullptr)();
}

void PacedUpdate::runPending()
{
    if (!m_pending)
        return;
    // The interval starts again with this update.
    m_interval.start();
    // Emptied before the call, so an update posted during it survives.
    std::exchange(m_pending, nullptr)();
}
