#pragma once

#include <QTimer>

// Switching on a timer that already runs must not restart its interval: a
// running count-down keeps its phase. QTimer::start() would restart it.
inline void armTimer(QTimer &timer)
{
    if (!timer.isActive())
        timer.start();
}

inline void disarmTimer(QTimer &timer)
{
    timer.stop();
}
