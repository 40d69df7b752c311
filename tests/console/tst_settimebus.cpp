#include "console/clocks/form3.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "platform/clocksetter.h"
#include "tests/console/clocksupport/clockkeys.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/privatebus.h"
#include "tests/support/timedatestandin.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRadioButton>
#include <QSignalSpy>

// "&Start" of the set-time window through the real clock setter, against a stand-in time
// service on a private bus named by DBUS_SYSTEM_BUS_ADDRESS.
class TestSetTimeBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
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

    PrivateBus m_bus;
    QString m_address;
    std::unique_ptr<TimedateStandIn> m_service;
    const QString m_serviceConnection = QStringLiteral("timedate-standin");
    std::unique_ptr<ConsoleHarness> m_harness;
};

void TestSetTimeBus::initTestCase()
{
    // The private bus must be in place before anything in this process touches the system bus.
    QVERIFY(m_bus.start());
    m_address = m_bus.address();
    QVERIFY(!m_address.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());

    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, m_serviceConnection);
    QVERIFY(serviceBus.isConnected());
    const auto busId = [](const QDBusConnection &bus) {
        return bus
            .call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))
            .arguments()
            .value(0)
            .toString();
    };
    // The console's "system bus" is this private one, or the test stops here.
    QDBusConnection system = QDBusConnection::systemBus();
    QVERIFY(system.isConnected());
    QVERIFY(!busId(system).isEmpty());
    QCOMPARE(busId(system), busId(serviceBus));

    m_service = std::make_unique<TimedateStandIn>();
    QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/timedate1"), m_service.get(),
                                      QDBusConnection::ExportAllSlots |
                                          QDBusConnection::ExportAllProperties));
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.timedate1")));
}

void TestSetTimeBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(m_serviceConnection);
    m_service.reset();
}

void TestSetTimeBus::init()
{
    m_service->ntpOn = false;
    m_service->errorName.clear();
    m_service->calls.clear();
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
    QVERIFY(form->PM->isChecked());
    m_harness->click(form->Command3D1);
}

void TestSetTimeBus::startAsksTheTimeServiceOnce()
{
    const QDate before = QDate::currentDate();
    startNinePm();
    // The answer comes from the event loop, never inside the call.
    auto *setter = m_harness->window().findChild<ClockSetter *>();
    QVERIFY(setter);
    QSignalSpy answered(setter, &ClockSetter::finished);
    QVERIFY(answered.wait(20000));
    QCOMPARE(answered.first().first().value<ClockSetResult>().outcome,
             ClockSetResult::Outcome::Done);
    QCOMPARE(m_service->calls.size(), 1);
    const QDate after = QDate::currentDate();
    const TimedateStandIn::Call call = m_service->calls.first();
    // One absolute time: today's date, the typed time of day, in microseconds UTC.
    const auto usec = [](const QDate &day) {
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
    m_service->errorName = errorName;
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("The PC clock was not changed: %1.").arg(reason), 20000);
    QCOMPARE(m_service->calls.size(), 1);
    QVERIFY(
        m_harness->traces().contains(QStringLiteral("Form3_Command3D1_Click Error - ") + reason));
}

void TestSetTimeBus::networkTimeOnIsTold()
{
    m_service->ntpOn = true;
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("The PC clock was not changed: network time is on."), 20000);
    QVERIFY(m_service->calls.isEmpty());
}

void TestSetTimeBus::noTimeServiceIsTold()
{
    QDBusConnection serviceBus(m_serviceConnection);
    QVERIFY(serviceBus.unregisterService(QStringLiteral("org.freedesktop.timedate1")));
    startNinePm();
    QTRY_COMPARE_WITH_TIMEOUT(
        message(),
        QStringLiteral("The PC clock was not changed: no time service on the system bus."), 20000);
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.timedate1")));
    QVERIFY(m_service->calls.isEmpty());
}

QTEST_MAIN(TestSetTimeBus)
#include "tst_settimebus.moc"
