#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(qMax(timeoutMs, 0), Qt::PreciseTimer);

    // The timer only wakes the thread at the deadline; every other wake-up
    // comes from a real event, so an idle wait costs nothing.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);

    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (!wake.isActive())
            wake.start(int(qMax<qint64>(deadline.remainingTime(), 0)) + 1);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void letEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void letEventsRunRandomly()
{
    const int passes = int(QRandomGenerator::global()->bounded(1000)) + 1;
    for (int i = 0; i < passes; ++i)
        letEventsRun();
}

void blockingPause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}
