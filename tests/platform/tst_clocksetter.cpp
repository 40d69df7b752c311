#include "platform/clocksetter.h"
#include "platform/recordingclocksetter.h"
#include "tests/support/privatebus.h"
#include "tests/support/timedatestandin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

class TestClockSetter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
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

    PrivateBus bus_;
    QString address_;
    std::unique_ptr<TimedateStandIn> service_;
    QString serviceConnection_ = QStringLiteral("timedate-standin");
};

void TestClockSetter::initTestCase()
{
    // The private bus must be in place before anything in this process touches the system bus.
    QVERIFY(bus_.start());
    address_ = bus_.address();
    QVERIFY(!address_.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit());

    QDBusConnection serviceBus = QDBusConnection::connectToBus(address_, serviceConnection_);
    QVERIFY(serviceBus.isConnected());
    // The setter's "system bus" is this private one, or the test stops here.
    QDBusConnection system = QDBusConnection::systemBus();
    QVERIFY(system.isConnected());
    const auto busId = [](const QDBusConnection &bus) {
        return bus
            .call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))
            .arguments()
            .value(0)
            .toString();
    };
    QVERIFY(!busId(system).isEmpty());
    QCOMPARE(busId(system), busId(serviceBus));

    service_ = std::make_unique<TimedateStandIn>();
    QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/timedate1"), service_.get(),
                                      QDBusConnection::ExportAllSlots |
                                          QDBusConnection::ExportAllProperties));
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.timedate1")));
}

void TestClockSetter::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(serviceConnection_);
    service_.reset();
}

void TestClockSetter::init()
{
    service_->ntpOn = false;
    service_->errorName.clear();
    service_->calls.clear();
}

std::optional<ClockSetResult> TestClockSetter::setAndWait(ClockSetter &setter,
                                                          const QDateTime &when, bool interactive)
{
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

    QCOMPARE(service_->calls.size(), 1);
    const TimedateStandIn::Call call = service_->calls.first();
    QCOMPARE(call.usecUtc, when.toMSecsSinceEpoch() * 1000);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(call.usecUtc / 1000, Qt::UTC), when.toUTC());
    QCOMPARE(call.relative, false);
    QCOMPARE(call.interactive, interactive);
    QCOMPARE(call.interactiveAllowed, interactive);
}

void TestClockSetter::networkTimeOnSkips()
{
    service_->ntpOn = true;
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::NetworkTimeOn);
    QCOMPARE(result->reason, QStringLiteral("network time is on"));
    QVERIFY(service_->calls.isEmpty());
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
    QTest::newRow("network time switched on meanwhile")
        << QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        << int(ClockSetResult::Outcome::NetworkTimeOn) << QStringLiteral("network time is on");
    QTest::newRow("any other failure") << QStringLiteral("org.freedesktop.DBus.Error.Failed")
                                       << refused << QStringLiteral("Stand-in refusal");
}

void TestClockSetter::refusals()
{
    QFETCH(QString, errorName);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    service_->errorName = errorName;
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), true);
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
    QCOMPARE(result->reason, reason);
    QCOMPARE(service_->calls.size(), 1);
}

void TestClockSetter::noTimeService()
{
    QDBusConnection serviceBus = QDBusConnection(serviceConnection_);
    QVERIFY(serviceBus.unregisterService(QStringLiteral("org.freedesktop.timedate1")));
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result =
        setAndWait(setter, QDateTime::currentDateTime(), false);
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.timedate1")));
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Refused);
    QCOMPARE(result->reason, ClockSetReason::NoTimeService);
    QVERIFY(service_->calls.isEmpty());
}

void TestClockSetter::invalidTimeIsRefused()
{
    SystemClockSetter setter;
    const std::optional<ClockSetResult> result = setAndWait(setter, QDateTime(), false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Refused);
    QCOMPARE(result->reason, ClockSetReason::InvalidTime);
    QVERIFY(service_->calls.isEmpty());
}

void TestClockSetter::recordingStandIn()
{
    RecordingClockSetter setter;
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0, 1));
    std::optional<ClockSetResult> result = setAndWait(setter, first, false);
    QVERIFY(result);
    QCOMPARE(result->outcome, ClockSetResult::Outcome::Done);
    QCOMPARE(result->requested, first);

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
    QVERIFY(service_->calls.isEmpty());
}

QTEST_GUILESS_MAIN(TestClockSetter)
#include "tst_clocksetter.moc"
