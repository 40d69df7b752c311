#include "platform/clocksetter.h"
#include "platform/recordingclocksetter.h"
#include "tests/support/timedatestandin.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

class TestClockSetter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void setsOneAbsoluteTimestamp_data();
    void setsOneAbsoluteTimestamp();
    void networkTimeOnSkips();
    void refusals_data();
    void refusals();
    void noTimeService();
    void invalidTimeIsRefused();
    void recordingStandIn();

private:
    std::optional<ClockSetResult> setAndWait(ClockSetter &setter, const QDateTime &when,
                                             bool interactive);

    TimedateBus timedate_;
};

void TestClockSetter::initTestCase()
{
    QVERIFY(timedate_.start());
}

void TestClockSetter::init()
{
    // Qt Test runs this before every data row too. Without it, a call recorded by one row would
    // break the next row's count of exactly one, and ntpOn or errorName would carry over.
    timedate_.reset();
}

// Returns nothing if the setter answers inside setTime(), stays silent for 20 seconds, or has
// answered more than once by the time the wait ends. Callers therefore check the optional before
// they read it.
std::optional<ClockSetResult> TestClockSetter::setAndWait(ClockSetter &setter,
                                                          const QDateTime &when, bool interactive)
{
    // The spy is attached before the call, so that an answer given inside setTime() is counted and
    // not missed.
    QSignalSpy spy(&setter, &ClockSetter::finished);
    setter.setTime(when, interactive);
    // Never answered inside the call.
    if (spy.count() != 0)
        return std::nullopt;
    if (!spy.wait(20000) || spy.count() != 1)
        return std::nullopt;
    return spy.at(0).at(0).value<ClockSetResult>();
}

void TestClockSetter::setsOneAbsoluteTimestamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("interactive");
    QTest::newRow("synchronisation, local time")
        << QDateTime(QDate(2026, 12, 14), QTime(8, 32, 5), Qt::LocalTime) << false;
    QTest::newRow("set-time window, just before midnight UTC")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC) << true;
}

void TestClockSetter::setsOneAbsoluteTimestamp()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, interactive);
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result = setAndWait(setter, when, interactive);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Done);
    QVERIFY(result->reason.isEmpty());
    QCOMPARE(result->requested, when);

    QCOMPARE(timedate_.service().calls.size(), 1);
    const TimedateStandIn::Call call = timedate_.service().calls.first();
    // The service takes microseconds since the epoch in UTC. The second row, 23:59:59 UTC on 31
    // December 2026, is 1798761599000 ms and must arrive as 1798761599000000.
    QCOMPARE(call.usecUtc, when.toMSecsSinceEpoch() * 1000);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(call.usecUtc / 1000, Qt::UTC), when.toUTC());
    QCOMPARE(call.relative, false);
    QCOMPARE(call.interactive, interactive);
    QCOMPARE(call.interactiveAllowed, interactive);
}

void TestClockSetter::networkTimeOnSkips()
{
    // With network time on, the setter must find this out before it asks for a change: the outcome
    // is its own kind, not a refusal, and no call is recorded.
    timedate_.service().ntpOn = true;
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::NetworkTimeOn);
    QCOMPARE(result->reason, QStringLiteral("network time is on"));
    QVERIFY(timedate_.service().calls.isEmpty());
}

void TestClockSetter::refusals_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    const int refused = int(ClockSetResult::Outcome::Refused);
    QTest::newRow("access denied") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
                                   << refused << ClockSetReason::NotAllowed;
    QTest::newRow("interactive authorization required")
        << QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") << refused
        << ClockSetReason::AuthorizationNeeded;
    // The service can also report network time in answer to the call itself. That must give the
    // same outcome and reason as finding it on beforehand.
    QTest::newRow("network time switched on meanwhile")
        << QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        << int(ClockSetResult::Outcome::NetworkTimeOn) << QStringLiteral("network time is on");
    // An error name without a mapping of its own passes on the message text that came with the
    // error.
    QTest::newRow("any other failure") << QStringLiteral("org.freedesktop.DBus.Error.Failed")
                                       << refused << QStringLiteral("Stand-in refusal");
}

void TestClockSetter::refusals()
{
    QFETCH(QString, errorName);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    timedate_.service().errorName = errorName;
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), true);
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
    QCOMPARE(result->reason, reason);
    // Unlike the skip for network time, a refusal comes from the service, so the one attempt is
    // recorded and must not be repeated.
    QCOMPARE(timedate_.service().calls.size(), 1);
}

void TestClockSetter::noTimeService()
{
    QVERIFY(timedate_.withdraw());
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), false);
    // The service is put back before the result is checked, because a failing QVERIFY returns at
    // once and would leave the later tests without it.
    QVERIFY(timedate_.restore());
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Refused);
    QCOMPARE(result->reason, ClockSetReason::NoTimeService);
    QVERIFY(timedate_.service().calls.isEmpty());
}

void TestClockSetter::invalidTimeIsRefused()
{
    SystemClockSetter setter;
    // A default QDateTime is invalid. The refusal must still arrive through the signal after the
    // call returns, or setAndWait() gives nothing.
    const std::optional<ClockSetResult> result = setAndWait(setter, QDateTime(), false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Refused);
    QCOMPARE(result->reason, ClockSetReason::InvalidTime);
    QVERIFY(timedate_.service().calls.isEmpty());
}

void TestClockSetter::recordingStandIn()
{
    RecordingClockSetter setter;
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0, 1));
    std::optional<ClockSetResult> result = setAndWait(setter, first, false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Done);
    QCOMPARE(result->requested, first);

    // The answer set here applies to the second call; the first one got Done without any setting.
    setter.setAnswer(ClockSetResult::Outcome::Refused, ClockSetReason::NotAllowed);
    result = setAndWait(setter, first.addSecs(5), true);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Refused);
    QCOMPARE(result->reason, ClockSetReason::NotAllowed);

    QCOMPARE(setter.calls().size(), 2);
    QCOMPARE(setter.calls().at(0).when, first);
    QCOMPARE(setter.calls().at(0).interactive, false);
    QCOMPARE(setter.calls().at(1).when, first.addSecs(5));
    QCOMPARE(setter.calls().at(1).interactive, true);
    QVERIFY(timedate_.service().calls.isEmpty());
}

// The guiless main supplies a QCoreApplication, whose event loop the spy's wait needs.
QTEST_GUILESS_MAIN(TestClockSetter)
#include "tst_clocksetter.moc"
