// Linehub's bus side when the session bus daemon restarts under it: the end of its connection is
// told, a fresh connection is tried at the interval of the start until the new daemon takes it,
// the name is asked for again (its holder told as at the start, and its becoming Linehub's), and
// a console that links to the new bus is registered and pushed.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString Name = QStringLiteral("Linehub.Server");
constexpr int Wait = 60000;

// A bus daemon that can be ended and started again on the same address.
class RestartableBus {
public:
    ~RestartableBus() { end(); }

    bool start()
    {
        if (address_.isEmpty()) {
            address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
            QFile config(dir_.filePath(QStringLiteral("bus.conf")));
            if (!config.open(QIODevice::WriteOnly) ||
                config.write(limitedBusConfig(address_, 1024)) < 0)
                return false;
        }
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + dir_.filePath(QStringLiteral("bus.conf")),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000))
            return false;
        // The address line says the bus is listening.
        return waitUntil(
                   [this] {
                       return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning;
                   },
                   15000) &&
               daemon_.state() == QProcess::Running;
    }

    void end()
    {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        daemon_.waitForFinished(5000);
        QFile::remove(dir_.filePath(QStringLiteral("bus")));
    }

    QString address() const { return address_; }
    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return env;
    }
    // Who owns Linehub's name now, asked on a connection of the test's own; empty for none.
    QString owner()
    {
        const QString connectionName = QStringLiteral("watching-%1").arg(++asked_);
        QString result;
        {
            QDBusConnection watching = QDBusConnection::connectToBus(address_, connectionName);
            const QDBusReply<QString> reply = watching.interface()->serviceOwner(Name);
            result = reply.isValid() ? reply.value() : QString();
        }
        QDBusConnection::disconnectFromBus(connectionName);
        return result;
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    int asked_ = 0;
};
} // namespace

class BusRestartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linehubJoinsTheRestartedBusAndTellsItsHolder();

private:
    int told(const QString &text) const
    {
        return int(harness_->window()->Text1->toPlainText().count(text));
    }
    QString log() const { return harness_->window()->Text1->toPlainText(); }

    std::unique_ptr<LinehubHarness> harness_;
};

void BusRestartTest::linehubJoinsTheRestartedBusAndTellsItsHolder()
{
    RestartableBus bus;
    QVERIFY(bus.start());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), simpleConfig());
    harness_->start();
    BusService service;
    QVERIFY(service.start(QDBusConnection::connectToBus(bus.address(), QStringLiteral("linehub-1")),
                          bus.address()));
    QVERIFY(!bus.owner().isEmpty());
    auto before = std::make_unique<ConsoleProcess>(bus.childEnvironment());
    QVERIFY(before->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(before->waitForLine("ADD true", 1, Wait));

    // The daemon restarts: the loss is told, and Linehub owns its name on the new bus.
    const QString gone = QStringLiteral("The session bus went away");
    const QString joined =
        QStringLiteral("Linehub has joined the bus: consoles on the bus reach it");
    bus.end();
    before->kill();
    QVERIFY2(waitUntil([&] { return told(gone) == 1; }, Wait), qPrintable(log()));
    QVERIFY(!service.ownsName());
    QVERIFY(bus.start());
    QVERIFY2(waitUntil([&] { return told(joined) == 1; }, Wait), qPrintable(log()));
    QVERIFY(waitUntil([&] { return !bus.owner().isEmpty(); }, Wait));
    QVERIFY(service.ownsName());
    // A console of the new bus is registered and pushed.
    ConsoleProcess after(bus.childEnvironment());
    QVERIFY(after.start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(after.waitForLine("ADD true", 1, Wait));
    QVERIFY(waitUntil(
        [&] {
            for (const QByteArray &call : after.calls()) {
                if (call.startsWith("ReturnNextCall "))
                    return true;
            }
            return false;
        },
        Wait));
    after.kill();

    // Again, and another program takes the name on the new bus before Linehub has joined it: it
    // is told as at the start, with what to do, and so is the name's becoming Linehub's.
    bus.end();
    QVERIFY2(waitUntil([&] { return told(gone) == 2; }, Wait), qPrintable(log()));
    QVERIFY(bus.start());
    ConsoleProcess stranger(bus.childEnvironment());
    QVERIFY(stranger.start());
    stranger.send("own 0");
    QVERIFY(stranger.waitForLine("OWN 1"));
    const QString held = QStringLiteral("Linehub.Server is held by another program, process %1 "
                                        "(connection %2): consoles on the bus reach that program, "
                                        "not Linehub, until it lets the name go. To give it back "
                                        "to Linehub, end that program: Linehub takes the name at "
                                        "once.")
                             .arg(stranger.processId())
                             .arg(QString::fromLatin1(stranger.busName()));
    QVERIFY2(waitUntil([&] { return told(held) == 1; }, Wait), qPrintable(log()));
    QCOMPARE(told(joined), 2);
    stranger.kill();
    QVERIFY2(waitUntil([&] { return told(QStringLiteral("Linehub.Server is Linehub's now")) == 1; },
                       Wait),
             qPrintable(log()));
    QVERIFY(service.ownsName());
    QCOMPARE(told(gone), 2);
    service.stop();
    bus.end();
}

QTEST_MAIN(BusRestartTest)
#include "tst_busrestart.moc"
