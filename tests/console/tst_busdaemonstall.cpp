// A bus console whose bus daemon stops while the console opens a connection: the daemon has
// answered the console's login and stops before it has answered the Hello that follows, for
// 10 s, at a relink ("&Network" chosen again) and at a restart of the built Linehub. The
// window's events run all along, and the link is taken up once the daemon goes on: a ring on a
// line of the studio reaches its row.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/privatebus.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
constexpr int StallMs = 10000;

// A tap between the console and the bus daemon: it passes the bytes both ways. Armed, it calls
// `stall` once, the moment the next connection through it ends its login ("BEGIN"), before the
// daemon reads that line and the Hello after it.
class DaemonTap : public QObject {
public:
    DaemonTap(const QString &daemonAddress, std::function<void()> stall)
        : daemonPath_(daemonAddress.section(QLatin1Char('='), 1)), stall_(std::move(stall))
    {
        connect(&server_, &QLocalServer::newConnection, this, &DaemonTap::take);
    }
    bool listen() { return server_.listen(dir_.filePath(QStringLiteral("tap"))); }
    QString address() const { return QStringLiteral("unix:path=") + server_.fullServerName(); }
    void arm() { armed_ = true; }

private:
    void take()
    {
        while (QLocalSocket *console = server_.nextPendingConnection()) {
            auto *daemon = new QLocalSocket(console);
            daemon->connectToServer(daemonPath_);
            if (!daemon->waitForConnected(10000)) {
                console->deleteLater();
                continue;
            }
            // What the console sent until its login ended.
            auto login = std::make_shared<std::optional<QByteArray>>(QByteArray());
            connect(console, &QLocalSocket::readyRead, daemon, [this, console, daemon, login] {
                const QByteArray bytes = console->readAll();
                if (*login) {
                    **login += bytes;
                    if ((*login)->contains("BEGIN\r\n")) {
                        login->reset();
                        if (std::exchange(armed_, false))
                            stall_();
                    }
                }
                daemon->write(bytes);
            });
            connect(daemon, &QLocalSocket::readyRead, console,
                    [console, daemon] { console->write(daemon->readAll()); });
            connect(console, &QLocalSocket::disconnected, console, &QObject::deleteLater);
            connect(daemon, &QLocalSocket::disconnected, console, &QLocalSocket::disconnectFromServer);
        }
    }

    QTemporaryDir dir_;
    QLocalServer server_;
    QString daemonPath_;
    std::function<void()> stall_;
    bool armed_ = false;
};

} // namespace

class BusDaemonStallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowServesEventsWhileTheDaemonStallsTheOpen_data();
    void windowServesEventsWhileTheDaemonStallsTheOpen();

private:
    // A ring on line 4 reaches the console's row, and the line goes free again.
    void ringReachesTheRow();

    std::unique_ptr<PrivateBus> bus_;
    QByteArray sessionBus_;
    std::unique_ptr<LinkServer> server_;
    std::unique_ptr<DaemonTap> tap_;
    std::unique_ptr<ShellConsole> console_;
    Cuebird *w_ = nullptr;
    // The stall: when the daemon stopped, and when it went on again (invalid until then).
    QElapsedTimer stalled_;
    QElapsedTimer resumed_;
    QProcess resumer_;
};

void BusDaemonStallTest::initTestCase()
{
    // The bus starts no program: Linehub is only ever the one the test starts and kills. It
    // reaches the daemon directly, the console through the tap.
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->startWithoutServices());
    sessionBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLocal8Bit());
    // The daemon goes on by a process of its own: a window held by the stall could not delay it.
    tap_ = std::make_unique<DaemonTap>(bus_->address(), [this] {
        bus_->stop();
        stalled_.start();
        resumer_.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("sleep %1; kill -CONT %2")
                                                  .arg(StallMs / 1000)
                                                  .arg(bus_->processId())});
    });
    connect(&resumer_, &QProcess::finished, this, [this] { resumed_.start(); });
    QVERIFY(tap_->listen());
    server_ = std::make_unique<LinkServer>();
    QVERIFY(server_->start(false));
    console_ = std::make_unique<ShellConsole>();
    SettingsRecord r = ShellConsole::tcpRecord(server_->port());
    r.LinkChoice = 99;
    console_->writeSettings(r);
    w_ = &console_->load({}, [&](Cuebird &window) { window.setBusAddress(tap_->address()); });
    QTRY_COMPARE_WITH_TIMEOUT(w_->Shape1->fillColor(), Green, LinkWait);
    ringReachesTheRow();
}

void BusDaemonStallTest::cleanupTestCase()
{
    console_.reset();
    server_.reset();
    if (bus_)
        bus_->resume();
    resumer_.kill();
    resumer_.waitForFinished();
    tap_.reset();
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_);
    bus_.reset();
}

void BusDaemonStallTest::ringReachesTheRow()
{
    server_->pod().command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusChar.at(3), 'R', LinkWait);
    server_->pod().command("state 4 F");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.mid(9, 3), QByteArray("F03"), LinkWait);
}

void BusDaemonStallTest::windowServesEventsWhileTheDaemonStallsTheOpen_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("a relink: \"&Network\" chosen again") << "relink";
    QTest::newRow("Linehub killed and started again") << "restart";
}

void BusDaemonStallTest::windowServesEventsWhileTheDaemonStallsTheOpen()
{
    QFETCH(QString, when);
    Cuebird &w = *w_;
    const auto resume = qScopeGuard([&] { bus_->resume(); });
    stalled_.invalidate();
    resumed_.invalidate();
    // The window's thread ticks; the longest wait between two ticks while the daemon is stopped
    // is how long the window was held.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, [&] {
        if (stalled_.isValid() && !resumed_.isValid())
            longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start();
    // Linked again: the lamp, red since the stall (the link is not taken up before the
    // connection is open), is green.
    bool redSinceStall = false;
    QTimer lamp;
    lamp.setInterval(0);
    connect(&lamp, &QTimer::timeout, [&] {
        if (stalled_.isValid() && w.Shape1->fillColor() == Red)
            redSinceStall = true;
    });
    lamp.start();
    tap_->arm();
    if (when == QLatin1String("relink"))
        QTimer::singleShot(0, &w, [&w] { w.NetworkConnectionOption->trigger(); });
    else
        QVERIFY(server_->restart());
    QTRY_VERIFY_WITH_TIMEOUT(stalled_.isValid(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(resumed_.isValid(), StallMs + LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(redSinceStall && w.Shape1->fillColor() == Green, LinkWait);
    const qint64 linkedAfter = resumed_.elapsed();
    qInfo("daemon stopped %lld ms; the window's longest wait meanwhile %lld ms; linked %lld ms "
          "after the daemon went on",
          qint64(stalled_.elapsed() - linkedAfter), longestGap, linkedAfter);
    // A window held by the stall misses its ticks for the whole 10 s.
    QVERIFY2(longestGap < StallMs / 2, qPrintable(QStringLiteral("held %1 ms").arg(longestGap)));
    QVERIFY(w.NetworkConnectionOption->isChecked());
    ringReachesTheRow();
}

QTEST_MAIN(BusDaemonStallTest)
#include "tst_busdaemonstall.moc"
