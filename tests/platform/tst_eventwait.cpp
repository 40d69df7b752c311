/*
 * Checks the helpers that wait while the event loop keeps running, the pause that keeps it
 * stopped, and the arming and disarming of timers. Most tests post a queued call or start a timer,
 * then see whether the helper lets it run. Time bounds are loose where a slow machine could delay
 * an event and tight only where the helper itself decides the time.
 */
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <ctime>

class TestEventWait : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitEndsWhenATimerSetsTheFlag();
    void waitRunsAQueuedCall();
    void waitGivesUpAfterItsTimeOut();
    void idleWaitDoesNotSpin();
    void letEventsRunServesPostedCalls();
    void blockingPauseServesNothing();
    void armingARunningTimerDoesNotRestartIt();
    void armingAStoppedTimerStartsIt();
};

void TestEventWait::waitEndsWhenATimerSetsTheFlag()
{
    bool flag = false;
    QTimer::singleShot(50, this, [&] { flag = true; });
    QVERIFY(waitUntil([&] { return flag; }, 10000));
    QVERIFY(flag);
}

void TestEventWait::waitRunsAQueuedCall()
{
    bool ran = false;
    QMetaObject::invokeMethod(
        this, [&] { ran = true; }, Qt::QueuedConnection);
    // A queued call does not run inside invokeMethod, even on the same thread, so only the wait
    // below can set the flag.
    QVERIFY(!ran);
    QVERIFY(waitUntil([&] { return ran; }, 10000));
}

void TestEventWait::waitGivesUpAfterItsTimeOut()
{
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!waitUntil([] { return false; }, 200));
    // Both clocks count in whole milliseconds, so one millisecond less than the 200 asked for is
    // accepted.
    QVERIFY2(clock.elapsed() >= 199, qPrintable(QString::number(clock.elapsed())));
    // With a time-out of 0 the condition is still looked at once: true succeeds and false gives
    // up.
    QVERIFY(waitUntil([] { return true; }, 0));
    QVERIFY(!waitUntil([] { return false; }, 0));
}

void TestEventWait::idleWaitDoesNotSpin()
{
    // Process CPU time, not wall time: a busy loop would burn about as much
    // CPU as the wait lasts, however loaded the machine is.
    const std::clock_t before = std::clock();
    QVERIFY(!waitUntil([] { return false; }, 1000));
    const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
    // A spinning wait would use close to 1000 ms of CPU here; 300 leaves room for the real work of
    // waiting.
    QVERIFY2(cpuMs < 300, qPrintable(QString::number(cpuMs)));
}

void TestEventWait::letEventsRunServesPostedCalls()
{
    bool ran = false;
    QMetaObject::invokeMethod(
        this, [&] { ran = true; }, Qt::QueuedConnection);
    letEventsRun();
    QVERIFY(ran);
}

void TestEventWait::blockingPauseServesNothing()
{
    bool ran = false;
    QMetaObject::invokeMethod(
        this, [&] { ran = true; }, Qt::QueuedConnection);
    blockingPause(50);
    // The call must still be in the queue after the pause. letEventsRun then delivers it, which
    // shows that it was held back and not lost.
    QVERIFY(!ran);
    letEventsRun();
    QVERIFY(ran);
}

void TestEventWait::armingARunningTimerDoesNotRestartIt()
{
    QTimer timer;
    // A coarse timer may be off by 5 percent, which is 250 ms of 5000 and nearly as long as the
    // 300 ms wait below.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5000);
    timer.start();
    const int atStart = timer.remainingTime();
    QVERIFY(!waitUntil([] { return false; }, 300));
    const int before = timer.remainingTime();
    QVERIFY2(before < atStart, qPrintable(QStringLiteral("%1 %2").arg(atStart).arg(before)));
    // After the wait about 4700 ms remain. A restart would put the value back near 5000 and fail
    // the comparison with the earlier reading.
    armTimer(timer);
    QVERIFY(timer.isActive());
    QVERIFY2(timer.remainingTime() <= before, qPrintable(QString::number(timer.remainingTime())));

    disarmTimer(timer);
    QVERIFY(!timer.isActive());
}

void TestEventWait::armingAStoppedTimerStartsIt()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(30);
    int fired = 0;
    connect(&timer, &QTimer::timeout, this, [&] { ++fired; });
    armTimer(timer);
    QVERIFY(timer.isActive());
    // The macro runs the event loop while it polls, so the timer can fire; being single-shot, it
    // leaves the count at 1.
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 10000);
}

QTEST_GUILESS_MAIN(TestEventWait)
#include "tst_eventwait.moc"
