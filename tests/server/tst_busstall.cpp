// Linehub's bus connection never stays unread. Under a flood the bus library stops reading
// the connection once its limit of received but unhandled bytes is reached, and turns reading
// on again from the thread that frees the messages, Linehub's own, which Qt refuses
// ("QSocketNotifier: Socket notifiers cannot be enabled or disabled from another thread"):
// nothing read the connection again. Here the limit is made small and Linehub's thread busy
// while peers that never read flood it; Linehub finds its connection stalled, opens a fresh one
// that takes the name over (never free meanwhile), answers a fresh client, and a console that
// only registered once and reads its pushes keeps its registration and is pushed to. An idle
// Linehub asks the bus daemon nothing.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {
bool refusedToggle = false;
QtMessageHandler previousHandler = nullptr;

void noteToggle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("cannot be enabled or disabled from another thread")))
        refusedToggle = true;
    previousHandler(type, context, text);
}
} // namespace

class BusStallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void anIdleLinehubAsksTheBusDaemonNothing();
    void aStalledConnectionIsReplaced();

private:
    QString linehub_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<PodsimProcess> pod_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
};

void BusStallTest::initTestCase()
{
    previousHandler = qInstallMessageHandler(noteToggle);
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
    pod_ = std::make_unique<PodsimProcess>();
    const QString device = pod_->start();
    QVERIFY(!device.isEmpty());
    qputenv("COM5", device.toLocal8Bit());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    service_ = std::make_unique<BusService>();
    const QDBusConnection connection = bus_->connect(QStringLiteral("linehub"));
    QVERIFY(service_->start(connection, bus_->address()));
    linehub_ = connection.baseService();
    Linehub &w = harness_->start();
    w.pods()->QueryTimer->stop();
    QVERIFY(w.pods()->isOpen(0));
    QVERIFY(setReceivedLimit(connection, 64 * 1024));
}

void BusStallTest::cleanupTestCase()
{
    service_.reset();
    harness_.reset();
    pod_.reset();
    qInstallMessageHandler(previousHandler);
}

void BusStallTest::anIdleLinehubAsksTheBusDaemonNothing()
{
    ConsoleProcess console(bus_->childEnvironment());
    QVERIFY(console.start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(console.waitForLine("ADD true"));
    QVERIFY(console.waitForCalls(12, 30000));

    // Every call Linehub's connection makes to the bus daemon, as the daemon's watch shows it.
    QProcess monitor;
    monitor.setProcessEnvironment(bus_->childEnvironment());
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), bus_->address(), QStringLiteral("--monitor"),
                   QStringLiteral("type='method_call',destination='org.freedesktop.DBus',"
                                  "sender='%1'")
                       .arg(linehub_)});
    QVERIFY(monitor.waitForStarted(10000));
    QByteArray seen;
    const auto calls = [&] {
        seen += monitor.readAllStandardOutput();
        return seen.count("\nmethod call ") + int(seen.startsWith("method call "));
    };
    // It is watching once it has said its own name's signals.
    QVERIFY(waitUntil([&] { return calls() >= 0 && seen.contains("signal "); }, 15000));
    const int before = calls();
    waitUntil([] { return false; }, 5000);
    QVERIFY2(calls() == before, seen.constData());

    // A push that waits for its answer: the connection is looked after again.
    console.send("hold on");
    pod_->command("state 3 N");
    QVERIFY2(waitUntil([&] { return calls() > before; }, 30000), seen.constData());
    console.send("hold off");
    monitor.kill();
    monitor.waitForFinished(5000);
}

void BusStallTest::aStalledConnectionIsReplaced()
{
    auto console = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    QVERIFY(console->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(console->waitForLine("ADD true"));
    QVERIFY(console->waitForCalls(12, 30000));

    // Every change of the name's owner, as a console sees it.
    QDBusConnection watching = bus_->connect(QStringLiteral("watching"));
    QDBusServiceWatcher owners(QStringLiteral("Linehub.Server"), watching,
                               QDBusServiceWatcher::WatchForOwnerChange);
    QStringList changes;
    bool freed = false;
    connect(&owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [&](const QString &, const QString &oldOwner, const QString &newOwner) {
                changes << oldOwner + QStringLiteral("->") + newOwner;
                freed = freed || newOwner.isEmpty() || oldOwner.isEmpty();
            });

    QProcess storm;
    storm.setProcessEnvironment(bus_->childEnvironment());
    storm.start(buildPath(QStringLiteral("tests/server/busstorm")),
                {QStringLiteral("flood"), QStringLiteral("2"), QStringLiteral("6"),
                 QStringLiteral("300")});
    QVERIFY(storm.waitForStarted(10000));
    QVERIFY(waitUntil([&] { return storm.readAllStandardOutput().contains("READY"); }, 30000));
    // Linehub's thread busy while the flood comes in: the library reads past its limit and
    // stops reading; the messages are then freed on this thread.
    ::usleep(3000 * 1000);
    QVERIFY(storm.waitForFinished(60000));

    // A fresh client is answered: by the old connection or by a fresh one.
    QDBusConnection client = bus_->connect(QStringLiteral("client"));
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    while (!answered && clock.elapsed() < 60000) {
        QDBusMessage names = QDBusMessage::createMethodCall(
            QStringLiteral("Linehub.Server"), QStringLiteral("/Linehub/SerialInput"),
            QStringLiteral("Linehub.SerialInput"), QStringLiteral("GetStudioNames"));
        QDBusPendingCallWatcher watcher(client.asyncCall(names, 1000));
        waitUntil([&] { return watcher.isFinished(); }, 5000);
        answered = watcher.isFinished() && !watcher.isError() &&
                   watcher.reply().arguments().value(0).toByteArray() == "Studio A\x03";
    }
    qInfo("a fresh client was answered %lld ms after the flood; the library's turning reading "
          "on again from Linehub's thread was %s",
          clock.elapsed(), refusedToggle ? "refused" : "not seen");
    QVERIFY(answered);

    // The name passed from the stalled connection to the fresh one at once, and is Linehub's.
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 30000);
    QVERIFY2(!freed, qPrintable(changes.join(QStringLiteral(", "))));
    const QDBusReply<uint> owner = watching.interface()->servicePid(QStringLiteral("Linehub.Server"));
    QVERIFY(owner.isValid() && owner.value() == uint(::getpid()));

    // The console, which registered once and only reads its pushes, still holds its
    // registration and follows the Pod.
    console->clear();
    pod_->command("state 2 R");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QByteArray &call : console->calls()) {
                if (call.startsWith("ReturnCommand ") && call.mid(17, 1) == "R")
                    return true;
            }
            return false;
        }(),
        30000);
    QVERIFY(!console->lines().contains("SIGNAL RegistrationDropped"));
    console->send("has 1");
    QVERIFY(console->waitForLine("HAS true", 1, 30000));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
}

QTEST_MAIN(BusStallTest)
#include "tst_busstall.moc"
