/*
 * Drives the real set-time window from key presses to the request that reaches the bus, and checks
 * what the user is told. The bus starts once for the whole class, while init() clears it and
 * builds a fresh console for each test. A test first puts the service into the wanted state, then
 * calls startNinePm(), then waits, because the outcome arrives through the event loop. message()
 * and the recorded calls together tell a refusal by the service from a request that was never
 * sent.
 */
#include "console/clocks/form3.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "platform/clocksetter.h"
#include "tests/console/clocksupport/clockkeys.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/timedatestandin.h"

#include <QRadioButton>
#include <QSignalSpy>

// "&Start" of the set-time window through the real clock setter, against a stand-in time
// service on a private bus named by DBUS_SYSTEM_BUS_ADDRESS.
class TestSetTimeBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startAsksTheTimeServiceOnce();
    void refusalsAreTold_data();
    void refusalsAreTold();
    void networkTimeOnIsTold();
    void noTimeServiceIsTold();

private:
    // Types 09:20:08 with PM and presses "&Start".
    void startNinePm();
    QString message() const;

    // Shared by all tests, so a state set in one would leak into the next without the reset in
    // init().
    TimedateBus m_timedate;
    std::unique_ptr<ConsoleHarness> m_harness;
};

void TestSetTimeBus::initTestCase()
{
    QVERIFY(m_timedate.start());
}

void TestSetTimeBus::init()
{
    m_timedate.reset();
    m_harness = std::make_unique<ConsoleHarness>();
    m_harness->recordTraces();
    m_harness->start();
}

void TestSetTimeBus::cleanup()
{
    m_harness.reset();
}

QString TestSetTimeBus::message() const
{
    // A missing box and a hidden one both give an empty string, which the tests read as nothing
    // told.
    MyMsgbox *box = m_harness->window().messageBox();
    return box && box->isVisible() ? box->Label1->caption() : QString();
}

void TestSetTimeBus::startNinePm()
{
    Cuebird &w = m_harness->window();
    w.Clock->trigger();
    Form3 *form = w.form3();
    QVERIFY(form);
    QVERIFY(activateWindow(form));
    form->Text1->widget()->setFocus();
    typeKeys(form->Text1->widget(), {"0", "9", "2", "0", "0", "8"});
    // PM is not clicked here; it must already be marked, or 09:20:08 would not mean 21:20:08.
    QVERIFY(form->PM->isChecked());
    m_harness->click(form->Command3D1);
}

void TestSetTimeBus::startAsksTheTimeServiceOnce()
{
    // The date is taken before and after, so a run that crosses midnight still matches one of the
    // two.
    const QDate before = QDate::currentDate();
    startNinePm();
    // The answer comes from the event loop, never inside the call.
    auto *setter = m_harness->window().findChild<ClockSetter *>();
    QVERIFY(setter);
    QSignalSpy answered(setter, &ClockSetter::finished);
    QVERIFY(answered.wait(20000));
    QCOMPARE(answered.first().first().value<ClockSetResult>().outcome,
             ClockSetResult::Outcome::Done);
    QCOMPARE(m_timedate.service().calls.size(), 1);
    const QDate after = QDate::currentDate();
    const TimedateStandIn::Call call = m_timedate.service().calls.first();
    // One absolute time: today's date, the typed time of day, in microseconds UTC.
    const auto usec = [](const QDate &day) {
        // Milliseconds times 1000 give the microseconds that the call carries.
        return QDateTime(day, QTime(21, 20, 8), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    };
    QVERIFY(call.usecUtc == usec(before) || call.usecUtc == usec(after));
    QCOMPARE(call.relative, false);
    // Interactive here: the desktop may ask for an authorization.
    QCOMPARE(call.interactive, true);
    QCOMPARE(call.interactiveAllowed, true);
    // Done: nothing to tell.
    QCOMPARE(message(), QString());
    QVERIFY(m_harness->traces().isEmpty());
}

void TestSetTimeBus::refusalsAreTold_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not allowed") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
                                 << QStringLiteral("this user may not set the clock");
    QTest::newRow("authorization needed")
        << QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
        << QStringLiteral("setting the clock needs an administrator's authorization");
    QTest::newRow("network time switched on meanwhile")
        << QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        << QStringLiteral("network time is on");
    QTest::newRow("any other failure") << QStringLiteral("org.freedesktop.DBus.Error.Failed")
                                       << QStringLiteral("Stand-in refusal");
}

void TestSetTimeBus::refusalsAreTold()
{
    QFETCH(QString, errorName);
    QFETCH(QString, reason);
    m_timedate.service().errorName = errorName;
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("The PC clock was not changed: %1.").arg(reason), 20000);
    // One recorded call shows that the request reached the service and was refused there, not held
    // back earlier.
    QCOMPARE(m_timedate.service().calls.size(), 1);
    QVERIFY(
        m_harness->traces().contains(QStringLiteral("Form3_Command3D1_Click Error - ") + reason));
}

void TestSetTimeBus::networkTimeOnIsTold()
{
    m_timedate.service().ntpOn = true;
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("The PC clock was not changed: network time is on."), 20000);
    // No call at all: network time is noticed before the clock is asked to change.
    QVERIFY(m_timedate.service().calls.isEmpty());
}

void TestSetTimeBus::noTimeServiceIsTold()
{
    QVERIFY(m_timedate.withdraw());
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(),
        QStringLiteral("The PC clock was not changed: no time service on the system bus."), 20000);
    // The bus object serves the later tests too, so the service has to be back before this one
    // ends.
    QVERIFY(m_timedate.restore());
    QVERIFY(m_timedate.service().calls.isEmpty());
}

QTEST_MAIN(TestSetTimeBus)
#include "tst_settimebus.moc"
