// A bus console whose bus daemon stops while the console opens a connection: the daemon has
// answered the console's login and stops before it has answered the Hello that follows, for
// 10 s, at a relink ("&Network" chosen again) and at a restart of the built Linehub. The
// window's events run all along, and the link is taken up once the daemon goes on: a ring on a
// line of the studio reaches its row. The daemon is stopped and let go on by a tap of its own
// process between the console and the daemon, which a held window cannot hold up.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
constexpr int StallMs = 10000;

// The tap (this program run with --tap <daemon's socket> <tap's socket> <daemon's pid>): it
// passes the bytes between the console and the bus daemon both ways. Armed ("arm" on its
// input), it stops the daemon the moment the next connection through it ends its login
// ("BEGIN"), before the daemon reads that line and the Hello after it, and lets it go on
// `StallMs` later; it says "armed", "stalled" and "resumed" on its output. It ends with its input.
class DaemonTap : public QObject {
public:
    DaemonTap(const QString &daemonPath, qint64 daemonPid)
        : daemonPath_(daemonPath), daemonPid_(daemonPid)
    {
        connect(&server_, &QLocalServer::newConnection, this, &DaemonTap::take);
        connect(&input_, &QSocketNotifier::activated, this, &DaemonTap::read);
    }
    bool listen(const QString &path) { return server_.listen(path); }

private:
    static void say(const char *line)
    {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    void read()
    {
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            input_.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        if (QByteArray(bytes, int(got)).contains("arm")) {
            armed_ = true;
            say("armed");
        }
    }
    void stall()
    {
        signalProcess(daemonPid_, SIGSTOP);
        say("stalled");
        QTimer::singleShot(StallMs, this, [this] {
            signalProcess(daemonPid_, SIGCONT);
            say("resumed");
        });
    }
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
                            stall();
                    }
                }
                daemon->write(bytes);
            });
            connect(daemon, &QLocalSocket::readyRead, console,
                    [console, daemon] { console->write(daemon->readAll()); });
            connect(console, &QLocalSocket::disconnected, console, &QObject::deleteLater);
            connect(daemon, &QLocalSocket::disconnected, console,
                    &QLocalSocket::disconnectFromServer);
        }
    }

    QLocalServer server_;
    QSocketNotifier input_{STDIN_FILENO, QSocketNotifier::Read};
    QString daemonPath_;
    qint64 daemonPid_ = 0;
    bool armed_ = false;
};

int runTap(const QStringList &arguments)
{
    DaemonTap tap(arguments.value(0), arguments.value(2).toLongLong());
    if (!tap.listen(arguments.value(1)))
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class BusDaemonStallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowServesEventsWhileTheDaemonStallsTheOpen_data();
    void windowServesEventsWhileTheDaemonStallsTheOpen();
    void groupChosenWhileTheDaemonStallsTheOpenIsTaken();
    void groupChosenBackWhileTheDaemonStallsTheOpenStays();
    void networkChosenWhileTheDaemonIsStoppedEmptiesTheRowsAtOnce();

private:
    // A ring on line 4 reaches the console's row, and the line goes free again.
    void ringReachesTheRow();
    // Arms the tap, and waits until it has said so: a connection made before would pass.
    bool armTap();

    std::unique_ptr<PrivateBus> bus_;
    QByteArray sessionBus_;
    std::unique_ptr<LinkServer> server_;
    QTemporaryDir tapDir_;
    QProcess tap_;
    std::unique_ptr<ShellConsole> console_;
    Cuebird *w_ = nullptr;
    // The stall as the tap tells it: when the daemon stopped, and when it went on again
    // (invalid until then).
    QElapsedTimer stalled_;
    QElapsedTimer resumed_;
    bool tapArmed_ = false;
};

void BusDaemonStallTest::initTestCase()
{
    // The bus starts no program: Linehub is only ever the one the test starts and kills. It
    // reaches the daemon directly, the console through the tap.
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->startWithoutServices());
    sessionBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLocal8Bit());
    const QString tapPath = tapDir_.filePath(QStringLiteral("tap"));
    connect(&tap_, &QProcess::readyReadStandardOutput, this, [this] {
        while (tap_.canReadLine()) {
            const QByteArray line = tap_.readLine().trimmed();
            if (line == "armed")
                tapArmed_ = true;
            else if (line == "stalled")
                stalled_.start();
            else if (line == "resumed")
                resumed_.start();
        }
    });
    tap_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tap_.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--tap"), bus_->address().section(QLatin1Char('='), 1), tapPath,
                QString::number(bus_->processId())});
    QVERIFY(tap_.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tapPath), LinkWait);
    server_ = std::make_unique<LinkServer>();
    QVERIFY(server_->start(false));
    console_ = std::make_unique<ShellConsole>();
    SettingsRecord r = ShellConsole::tcpRecord(server_->port());
    r.LinkChoice = 99;
    console_->writeSettings(r);
    w_ = &console_->load({}, [&](Cuebird &window) { window.setBusAddress(QStringLiteral("unix:path=") + tapPath); });
    QTRY_COMPARE_WITH_TIMEOUT(w_->Shape1->fillColor(), Green, LinkWait);
    ringReachesTheRow();
}

bool BusDaemonStallTest::armTap()
{
    tapArmed_ = false;
    tap_.write("arm\n");
    return QTest::qWaitFor([this] { return tapArmed_; }, LinkWait);
}

void BusDaemonStallTest::cleanupTestCase()
{
    console_.reset();
    server_.reset();
    tap_.closeWriteChannel();
    if (!tap_.waitForFinished(10000))
        tap_.kill();
    if (bus_)
        bus_->resume();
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
    // The window's thread ticks; the longest wait between two ticks until the link is taken up
    // again is how long the window was held.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    // While the daemon is stopped no link can be made: the lamp is red and the rows show no
    // calls, at every look.
    int looksInStall = 0;
    QString shownInStall;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.restart();
        if (!stalled_.isValid() || processState(bus_->processId()) != 'T')
            return;
        ++looksInStall;
        if (shownInStall.isEmpty() &&
            (w.Shape1->fillColor() != Red || !w.state().LineStatusString.isEmpty()))
            shownInStall = QStringLiteral("lamp %1, line states \"%2\"")
                               .arg(w.Shape1->fillColor().name(),
                                    QString::fromLatin1(w.state().LineStatusString));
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
    QVERIFY(armTap());
    if (when == QLatin1String("relink"))
        QTimer::singleShot(0, &w, [&w] { w.NetworkConnectionOption->trigger(); });
    else
        QVERIFY(server_->restart());
    QTRY_VERIFY_WITH_TIMEOUT(stalled_.isValid(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(resumed_.isValid(), StallMs + LinkWait);
    QVERIFY(looksInStall > 0);
    QVERIFY2(shownInStall.isEmpty(), qPrintable(shownInStall));
    QTRY_VERIFY_WITH_TIMEOUT(redSinceStall && w.Shape1->fillColor() == Green, LinkWait);
    const qint64 linkedAfter = resumed_.elapsed();
    tick.stop();
    qInfo("daemon stopped %lld ms; the window's longest wait meanwhile %lld ms; linked %lld ms "
          "after the daemon went on",
          qint64(stalled_.elapsed() - linkedAfter), longestGap, linkedAfter);
    // A window held by the stall misses its ticks for the whole 10 s.
    QVERIFY2(longestGap < StallMs / 2, qPrintable(QStringLiteral("held %1 ms").arg(longestGap)));
    QVERIFY(w.NetworkConnectionOption->isChecked());
    ringReachesTheRow();
}

void BusDaemonStallTest::groupChosenWhileTheDaemonStallsTheOpenIsTaken()
{
    // A relink opens its connection while the daemon is stopped, and the user chooses the
    // second studio group meanwhile (the link's objects are let go by then): the user is told
    // that it waits, and the link, once made, is the new group's.
    Cuebird &w = *w_;
    const auto resume = qScopeGuard([&] { bus_->resume(); });
    stalled_.invalidate();
    resumed_.invalidate();
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    DisplayOptionForm &options = w.displayOptionForm();
    QTRY_VERIFY_WITH_TIMEOUT(options.MessageGroupSelector->listCount() >= 2, LinkWait);
    // Chosen from the window's own events while the open waits.
    bool chosen = false;
    QString told;
    QTimer chooser;
    chooser.setInterval(50);
    connect(&chooser, &QTimer::timeout, [&] {
        if (chosen || !stalled_.isValid() || resumed_.isValid())
            return;
        chosen = true;
        options.MessageGroupSelector->setListIndex(1);
        options.ExitCommand_Click();
        if (w.messageBox() && w.messageBox()->isVisible())
            told = w.messageBox()->Label1->caption();
    });
    chooser.start();
    QVERIFY(armTap());
    QTimer::singleShot(0, &w, [&w] { w.NetworkConnectionOption->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(stalled_.isValid(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(resumed_.isValid(), StallMs + LinkWait);
    QVERIFY(chosen);
    chooser.stop();
    QVERIFY2(told.contains(QStringLiteral("Studio Group 2")), qPrintable(told));
    // Linked for the new group, and its studio read: the Newsroom's 30-line Pod.
    QTRY_VERIFY_WITH_TIMEOUT(w.state().CurrentStudioGroup == 2 && w.state().StudioPodType == 2 &&
                                 w.Shape1->fillColor() == Green,
                             LinkWait);
    // The word that it waits is gone once it is done.
    QTRY_VERIFY_WITH_TIMEOUT(!w.messageBox() || !w.messageBox()->isVisible() ||
                                 !w.messageBox()->Label1->caption().contains(
                                     QStringLiteral("Studio Group 2")),
                             LinkWait);
    // Back to the first group; its ring reaches the row.
    options.MessageGroupSelector->setListIndex(0);
    options.ExitCommand_Click();
    QTRY_VERIFY_WITH_TIMEOUT(w.state().CurrentStudioGroup == 1 && w.state().StudioPodType == 1 &&
                                 w.Shape1->fillColor() == Green,
                             LinkWait);
    ringReachesTheRow();
}

void BusDaemonStallTest::groupChosenBackWhileTheDaemonStallsTheOpenStays()
{
    // While the relink's open waits for the stopped daemon the user chooses the second group and
    // then the first again, the one the link is made for: the last choice holds, nothing waits.
    Cuebird &w = *w_;
    const auto resume = qScopeGuard([&] { bus_->resume(); });
    stalled_.invalidate();
    resumed_.invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(w.state().CurrentStudioGroup == 1 && w.Shape1->fillColor() == Green,
                             LinkWait);
    DisplayOptionForm &options = w.displayOptionForm();
    QTRY_VERIFY_WITH_TIMEOUT(options.MessageGroupSelector->listCount() >= 2, LinkWait);
    int chosen = 0;
    QTimer chooser;
    chooser.setInterval(50);
    connect(&chooser, &QTimer::timeout, [&] {
        if (chosen == 2 || !stalled_.isValid() || resumed_.isValid())
            return;
        // From the menu, as the user picks them: the second group, then the first.
        w.StudioGr_Click(chosen == 0 ? 1 : 0);
        ++chosen;
    });
    chooser.start();
    QVERIFY(armTap());
    QTimer::singleShot(0, &w, [&w] { w.NetworkConnectionOption->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(stalled_.isValid(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(resumed_.isValid(), StallMs + LinkWait);
    QCOMPARE(chosen, 2);
    chooser.stop();
    QTRY_VERIFY_WITH_TIMEOUT(w.Shape1->fillColor() == Green, LinkWait);
    // Linked, and given time to act on a group left waiting: it stays on the first group.
    QTest::qWait(3000);
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QCOMPARE(w.state().StudioPodType, qint16(1));
    QVERIFY(!w.messageBox() || !w.messageBox()->isVisible() ||
            !w.messageBox()->Label1->caption().contains(QStringLiteral("Studio Group 2")));
    ringReachesTheRow();
}

// "&Network" chosen again while the daemon is already stopped: the drop of the old
// registration waits for it, and meanwhile the lamp is red and the rows show no calls (the
// drop held them green, with the old states, for as long as it waited). Once the daemon goes
// on the console links again and follows the Pod.
void BusDaemonStallTest::networkChosenWhileTheDaemonIsStoppedEmptiesTheRowsAtOnce()
{
    Cuebird &w = *w_;
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), Green, LinkWait);
    server_->pod().command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'R', LinkWait);
    const auto freeLine = qScopeGuard([&] { server_->pod().command("state 4 F"); });
    // The window's own events look at it while the daemon is stopped: the link waits for the
    // daemon inside them. The daemon goes on once the rows are seen emptied, or after the stall.
    bus_->stop();
    const auto resume = qScopeGuard([&] { bus_->resume(); });
    bool resumed = false;
    bool emptiedWhileStopped = false;
    QElapsedTimer stopped;
    stopped.start();
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, [&] {
        if (resumed)
            return;
        emptiedWhileStopped =
            w.Shape1->fillColor() == Red && w.state().LineStatusString.isEmpty();
        if (emptiedWhileStopped || stopped.elapsed() > StallMs) {
            resumed = true;
            bus_->resume();
        }
    });
    look.start();
    QTimer::singleShot(0, &w, [&w] { w.NetworkConnectionOption->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(resumed && w.Shape1->fillColor() == Green &&
                                 w.state().LineStatusChar.size() > 3 &&
                                 w.state().LineStatusChar.at(3) == 'R',
                             StallMs + LinkWait);
    look.stop();
    QVERIFY(emptiedWhileStopped);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--tap") == 0) {
        QCoreApplication app(argc, argv);
        return runTap(app.arguments().mid(2));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    BusDaemonStallTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_busdaemonstall.moc"
