// bus_storm: the built Linehub on a bus of the session bus's limits while peers that never read
// flood it or crowd it, beside a TCP console, a bare bus console and a Cuebird on the bus that
// follow a Pod.
//
//   bus_storm flood [--trace] [--no-cuebird] [--runs N] [--peers P] [--seconds S] [--rate R]
//                   [--after A]
//     P peers (4) writing every method at R calls a second each (2000) for S seconds (60).
//   bus_storm crowd [--trace] [--no-cuebird] [--runs N] [--connections C] [--seconds S]
//                   [--after A]
//     C connections (1000) registering 8 objects every 3 s for S seconds (90); a fresh bus
//     console links every second meanwhile.
//   bus_storm pauses [--trace] [--no-cuebird] [--pauses N] [--pause-seconds S]
//     No storm: the bare bus console is stopped (SIGSTOP) N times (2) for S seconds (20) each,
//     the Pod changing every second meanwhile; per pause a line tells whether Linehub gave it
//     up, how long after it went on it held a registration again and followed the Pod, and how
//     often it was refused meanwhile.
//   bus_storm relink [--runs N] [--pause-seconds S] [--stall-seconds T] [--peers P] [--rate R]
//                    [--seconds F] [--look-ms M]
//     The Cuebird stopped (SIGSTOP) S seconds (20), the Pod changing every second, until Linehub
//     has given it up; as it goes on (and links again), the bus daemon is stopped T seconds (10),
//     or with --peers P flooded by P peers for F seconds (30) instead. Per run a line tells the
//     looks asked from its going on until it follows the Pod again: answered, the slowest answer
//     and how many took over 1 s, and when after the daemon answered again (or the flood began)
//     it followed the Pod.
//   Every mode also takes:
//     --reply-limit L  the bus's pending replies per connection (the session bus's own limit
//                      when not given), e.g. crowd --connections 100 --reply-limit 300
//     --stop-linehub T Linehub stopped (SIGSTOP) for T seconds once the storm is on: it falls
//                      behind a flood of its bus input and replaces its bus connection; every
//                      owner of Linehub's name, the pushes after the handover and what the
//                      Cuebird's lamp and message window showed are printed. The bare console
//                      is then a peer that only registers and reads its pushes, and registers
//                      again only on RegistrationDropped
//     --small-read-limit  Linehub's first bus connection may hold only 64 KiB of received but
//                      unhandled messages (bench/bus_storm/smallreadlimit.cpp preloaded), as
//                      tst_busstall makes it: with --stop-linehub 2 a flood forces the
//                      replacement of that connection
//     --look-ms M      how often the Cuebird is looked at (500)
//
// The Cuebird is a real console window (offscreen, the soak's console process: this program
// started again with --child, see bench/soak/soakchild.h) in a folder of its own, linked by the
// session bus for the Pod's studio. It is looked at every half second; it follows the Pod when
// its lamp is green and its rows show the letters the Pod was last set to. Per run a line tells
// what it showed during the storm and when after the storm's end it followed again; the run's
// line gives that time beside the bare bus console's. --no-cuebird leaves it out.
//
// The bare bus console reads its studio every second and checks its registration every 5 s;
// when Linehub returns on the bus, gives its registration up or answers that it holds none, it
// registers again, as a console does. Per run it prints the push latencies (TCP and bus) during
// the storm, how long after the storm's end a fresh bus client was answered and the bus console
// had a push again, and Linehub's resident memory before, at its highest during, and A seconds
// (60) after. --trace runs Linehub with its trace switch D. Run it pinned, e.g.
// taskset -c 0,1 build/bench/bus_storm flood --trace --runs 10. Traced, Linehub's lines on its bus
// connection are printed after each run.
#include "bench/soak/soakchild.h"
#include "bench/soak/soakprocs.h"
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "platform/eventwait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {
const QString ServiceName = QStringLiteral("Linehub.Server");

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 percentile(QList<qint64> values, double share)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(share * values.size())));
}

enum class Mode { Flood, Crowd, Pauses, Relink };

struct Options {
    Mode mode = Mode::Flood;
    bool crowd = false;
    bool trace = false;
    bool cuebird = true;
    int runs = 1;
    int peers = 4;
    int connections = 1000;
    int seconds = 0;
    int rate = 2000;
    int after = 60;
    int replyLimit = 0;
    int stopLinehub = 0;
    int pauses = 2;
    int pauseSeconds = 20;
    int stallSeconds = 10;
    int lookMs = 500;
    bool smallReadLimit = false;
};

class Run {
public:
    explicit Run(const Options &options) : o_(options) {}
    ~Run()
    {
        looking_.stop();
        cuebird_.reset();
        busConsole_.reset();
        watcher_.reset();
        probe_.reset();
        QDBusConnection::disconnectFromBus(probeName());
        for (QProcess *p : {&storm_, &linehub_, &daemon_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString why() const { return why_; }

    bool start()
    {
        clock_.start();
        // A bus with the session bus's limits, or with a reply limit of its own.
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList busArgs{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (o_.replyLimit > 0) {
            const QString config = limitedBusConfig();
            if (config.isEmpty())
                return fail("the bus's configuration");
            busArgs << QStringLiteral("--config-file=") + config;
        } else {
            busArgs << QStringLiteral("--session") << QStringLiteral("--address=") + address_;
        }
        daemon_.start(QStringLiteral("dbus-daemon"), busArgs);
        if (!daemon_.waitForStarted(10000) ||
            !waitUntil([this] { return daemon_.canReadLine(); }, 15000))
            return fail("the bus daemon");
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);

        const QString device = pod_.start();
        if (device.isEmpty())
            return fail("podsim");
        writeSeedConfig(dir_.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
        ServerSettingsRecord settings;
        settings.ListenPort = freeTcpPort();
        settings.PasswordRequired = false;
        writeServerSettings(dir_.filePath(QStringLiteral("Linehub.inf")), settings);
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LINEHUB_DIR"), dir_.path());
        env.insert(QStringLiteral("LH_PROMPT_LOG"), dir_.filePath(QStringLiteral("prompts.log")));
        env.insert(QStringLiteral("COM5"), device);
        if (o_.smallReadLimit)
            env.insert(QStringLiteral("LD_PRELOAD"),
                       buildPath(QStringLiteral("bench/libsmallreadlimit.so")));
        linehub_.setProcessEnvironment(env);
        linehub_.setWorkingDirectory(dir_.path());
        linehub_.setProcessChannelMode(QProcess::ForwardedChannels);
        stoppableChild(linehub_);
        linehub_.start(buildPath(QStringLiteral("server/linehub")),
                       o_.trace ? QStringList{QStringLiteral("D")} : QStringList{});
        if (!linehub_.waitForStarted(10000))
            return fail("Linehub did not start");
        probe_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, probeName()));
        // Every owner of Linehub's name from now on.
        names_ = std::make_unique<QDBusServiceWatcher>(ServiceName, *probe_,
                                                       QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(names_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                         [this](const QString &, const QString &from, const QString &to) {
                             ownerChanged(from, to);
                         });
        if (!waitUntil(
                [&] { return probe_->interface()->isServiceRegistered(ServiceName).value(); },
                30000) ||
            !waitUntil([&] { return listening(settings.ListenPort); }, 30000) ||
            !tcp_.connectTo(settings.ListenPort) || !pod_.waitForReceived("M", 1, 30000))
            return fail("Linehub did not serve");
        tcp_.send(request(PacketKind::PasswordARequest, 1));
        const auto login = tcp_.take(PacketKind::PasswordAReply, 30000);
        if (!login || login->AltInfo != 'F')
            return fail("the TCP login");
        tcp_.send(request(PacketKind::StudioRegister, 1, PacketNone, 5));
        if (!tcp_.take(PacketKind::NextCallPush, 30000))
            return fail("the TCP registration");

        busConsole_ = std::make_unique<ConsoleProcess>(env_);
        if (!busConsole_->start({QStringLiteral("--group"), QStringLiteral("1")}) ||
            !busConsole_->waitForLine("ADD true", 1, 30000))
            return fail("the bus console");
        // The console's own ways back: Linehub's return on the bus, its signal, its check. Where
        // Linehub replaces its connection the console is a bare peer that knows only the
        // documented interface: it registers again only on Linehub's signal.
        if (o_.stopLinehub == 0) {
            watcher_ = std::make_unique<QDBusServiceWatcher>(
                ServiceName, *probe_, QDBusServiceWatcher::WatchForOwnerChange);
            QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                             [this](const QString &, const QString &, const QString &owner) {
                                 if (!owner.isEmpty())
                                     relink();
                             });
        }
        QObject::connect(busConsole_.get(), &ConsoleProcess::lineRead,
                         [this](const QByteArray &line) {
                             if (line == "SIGNAL RegistrationDropped" || line.startsWith("ADD "))
                                 consoleSaid_ << Event{clock_.elapsed(), line};
                             if (line == "SIGNAL RegistrationDropped" || line == "HAS false")
                                 relink();
                         });
        QObject::connect(&reading_, &QTimer::timeout, [this] {
            busConsole_->send("names");
            if (++ticks_ % 5 == 0)
                busConsole_->send("has 1");
        });
        if (o_.stopLinehub == 0)
            reading_.start(1000);
        return !o_.cuebird || startCuebird(settings.ListenPort);
    }

    // The Cuebird, linked by the bus for studio group 1 and showing the Pod's rows.
    bool startCuebird(quint16 port)
    {
        SoakConsoleSetup setup;
        setup.id = 1;
        setup.studio = 1;
        setup.kind = ConsoleKind::Bus;
        cuebird_ =
            std::make_unique<SoakConsoleProcess>(setup, dir_.filePath(QStringLiteral("cuebird")),
                                                 port, address_, QStringLiteral(ARTWORK_DIR));
        QString error;
        if (!cuebird_->start(&error))
            return fail("the Cuebird did not come up");
        cuebird_->onLine([this](const QByteArray &line) {
            if (line.startsWith("HISTORY"))
                history_ = line.mid(8);
            else
                seen(line);
        });
        QObject::connect(&looking_, &QTimer::timeout, [this] { lookAtCuebird(); });
        looking_.start(o_.lookMs);
        if (!waitUntil([this] { return cuebirdFollows_; }, 60000))
            return fail("the Cuebird did not show the Pod's rows");
        // Every change of its lamp and message window from now on, for a handover.
        if (o_.stopLinehub > 0)
            cuebird_->command("history");
        return true;
    }

    // Makes the Pod report a new state for port 2: how long the TCP console and the bus
    // console waited for it (-1: not within `timeoutMs`).
    QPair<qint64, qint64> push(int timeoutMs)
    {
        letter_ = letter_ == 'N' ? 'R' : 'N';
        const QByteArray state(1, letter_);
        const qsizetype tcpBefore = tcp_.received().size();
        const qsizetype busBefore = busConsole_->calls().size();
        qint64 tcpMs = -1;
        qint64 busMs = -1;
        QElapsedTimer &clock = pushClock_;
        clock.start();
        currentPush_ = -1;
        if (handoverAt_ >= 0) {
            afterHandover_ << Pushed{clock_.elapsed(), -1, -1};
            currentPush_ = afterHandover_.size() - 1;
        }
        pod_.command("state 2 " + state);
        waitUntil(
            [&] {
                const QList<CommandPacket> &packets = tcp_.received();
                for (qsizetype k = tcpBefore; tcpMs < 0 && k < packets.size(); ++k) {
                    if (packets.at(k).kind() == PacketKind::LineStatusPush &&
                        packets.at(k).Buffer.mid(3, 1) == state)
                        tcpMs = clock.elapsed();
                }
                const QList<QByteArray> calls = busConsole_->calls();
                for (qsizetype k = std::min(busBefore, calls.size()); busMs < 0 && k < calls.size();
                     ++k) {
                    if (calls.at(k).startsWith("ReturnCommand ") && calls.at(k).mid(17, 1) == state)
                        busMs = clock.elapsed();
                }
                // After a handover the Cuebird is waited for too.
                return tcpMs >= 0 && busMs >= 0 &&
                       (currentPush_ < 0 || !cuebird_ ||
                        afterHandover_.at(currentPush_).cuebirdMs >= 0);
            },
            timeoutMs);
        if (busConsole_->calls().size() > 10000)
            busConsole_->clear();
        if (currentPush_ >= 0)
            afterHandover_[currentPush_].busMs = busMs;
        return {tcpMs, busMs};
    }

    // A fresh client on a connection of its own asks Linehub something and waits up to 1 s.
    bool freshClientAnswered()
    {
        const QString name = QStringLiteral("bench-fresh-%1-").arg(++fresh_) + dir_.path();
        bool answered = false;
        {
            QDBusConnection client = QDBusConnection::connectToBus(address_, name);
            QDBusMessage has = QDBusMessage::createMethodCall(
                ServiceName, QStringLiteral("/Linehub/CBServerClass"),
                QStringLiteral("Linehub.CBServerClass"), QStringLiteral("HasObjectReference"));
            has.setArguments({client.baseService(),
                              QVariant::fromValue(QDBusObjectPath(QStringLiteral("/x"))),
                              QVariant::fromValue(qint16(1))});
            QDBusPendingCallWatcher watcher(client.asyncCall(has, 1000));
            waitUntil([&] { return watcher.isFinished(); }, 3000);
            answered = watcher.isFinished() && !watcher.isError();
        }
        QDBusConnection::disconnectFromBus(name);
        return answered;
    }

    // A fresh bus console: how long until its registration holds (-1: not within 15 s).
    qint64 freshLink()
    {
        ConsoleProcess console(env_);
        QElapsedTimer clock;
        clock.start();
        console.launch({QStringLiteral("--group"), QStringLiteral("1")});
        const bool linked = console.waitForLine("ADD true", 1, 15000);
        const qint64 ms = linked ? clock.elapsed() : -1;
        console.kill();
        return ms;
    }

    void measure(int number)
    {
        const qint64 pid = linehub_.processId();
        push(10000);
        // The Cuebird follows the Pod before the storm begins.
        cuebirdFollows_ = false;
        const bool cuebirdBefore =
            !cuebird_ || waitUntil([this] { return cuebirdFollows_; }, 15000);
        const qint64 before = residentKiB(pid);
        storm_.setProcessEnvironment(env_);
        storm_.setProcessChannelMode(QProcess::SeparateChannels);
        const int seconds = o_.seconds > 0 ? o_.seconds : (o_.crowd ? 90 : 60);
        storm_.start(buildPath(QStringLiteral("tests/server/busstorm")),
                     o_.crowd
                         ? QStringList{QStringLiteral("crowd"), QString::number(o_.connections),
                                       QString::number(seconds), QStringLiteral("3")}
                         : QStringList{QStringLiteral("flood"), QString::number(o_.peers),
                                       QString::number(seconds), QString::number(o_.rate)});
        storm_.waitForStarted(10000);
        waitUntil([&] { return storm_.canReadLine() || storm_.state() != QProcess::Running; },
                  120000);
        const QByteArray ready = storm_.readLine().trimmed();
        QList<qint64> tcp;
        QList<qint64> bus;
        QList<qint64> links;
        int tcpMissed = 0;
        int busMissed = 0;
        int linksMissed = 0;
        qint64 highest = before;
        QElapsedTimer storm;
        storm.start();
        const int linksBefore = cuebirdLinks_;
        cuebirdCount_ = {};
        if (o_.stopLinehub > 0) {
            // Linehub falls behind the flood: its connection reads past the library's limit.
            const qint64 stoppedAt = clock_.elapsed();
            const qint64 intoStorm = storm.elapsed();
            signalProcess(linehub_, SIGSTOP);
            waitUntil([] { return false; }, qint64(o_.stopLinehub) * 1000);
            signalProcess(linehub_, SIGCONT);
            say(QStringLiteral("run %1: Linehub stopped %2 s into the storm for %3 ms")
                    .arg(number)
                    .arg(intoStorm / 1000.0, 0, 'f', 1)
                    .arg(clock_.elapsed() - stoppedAt));
        }
        while (storm_.state() == QProcess::Running && linehub_.state() == QProcess::Running) {
            QElapsedTimer round;
            round.start();
            const auto [tcpMs, busMs] = push(5000);
            (tcpMs >= 0 ? tcp << tcpMs : (++tcpMissed, tcp));
            (busMs >= 0 ? bus << busMs : (++busMissed, bus));
            highest = std::max(highest, residentKiB(pid));
            if (o_.crowd) {
                const qint64 link = freshLink();
                (link >= 0 ? links << link : (++linksMissed, links));
            }
            // About one round a second.
            waitUntil([] { return false; }, std::max<qint64>(0, 1000 - round.elapsed()));
        }
        const QByteArray done = storm_.readAllStandardOutput().trimmed();
        QElapsedTimer &since = stormEnd_;
        since.start();
        const CuebirdCount during = cuebirdCount_;
        qint64 freshMs = -1;
        while (freshMs < 0 && since.elapsed() < 120000 && linehub_.state() == QProcess::Running) {
            if (freshClientAnswered())
                freshMs = since.elapsed();
        }
        qint64 followsMs = -1;
        while (followsMs < 0 && since.elapsed() < 120000 && linehub_.state() == QProcess::Running) {
            if (push(1000).second >= 0)
                followsMs = since.elapsed();
        }
        waitUntil([&] { return linehub_.state() != QProcess::Running; },
                  std::max<qint64>(0, qint64(o_.after) * 1000 - since.elapsed()));
        const qint64 after = residentKiB(pid);
        // A Cuebird not back yet is given as long as the other checks.
        if (cuebird_)
            waitUntil(
                [&] { return cuebirdFollowMs_ >= 0 || linehub_.state() != QProcess::Running; },
                std::max<qint64>(0, 120000 - since.elapsed()));
        if (cuebird_)
            say(cuebirdLine(number, cuebirdBefore, during, linksBefore));
        const auto [tcpAfter, busAfter] = push(5000);
        say(QStringLiteral(
                "run %1 %2%3: storm %4 / %5; during (ms) TCP p50 %6 p99 %7 max %8 "
                "missed %9, bus p50 %10 p99 %11 max %12 missed %13%14; after the end: "
                "fresh client answered %15 ms, bus console followed %16 ms%24; RSS (MiB) "
                "before %17, highest during %18, %19 s after %20; a push after: "
                "%21/%22 ms; Linehub %23")
                .arg(number)
                .arg(o_.crowd ? QStringLiteral("crowd") : QStringLiteral("flood"))
                .arg(o_.trace ? QStringLiteral(" traced") : QString())
                .arg(QString::fromLatin1(ready), QString::fromLatin1(done))
                .arg(percentile(tcp, 0.5))
                .arg(percentile(tcp, 0.99))
                .arg(percentile(tcp, 1.0))
                .arg(tcpMissed)
                .arg(percentile(bus, 0.5))
                .arg(percentile(bus, 0.99))
                .arg(percentile(bus, 1.0))
                .arg(busMissed)
                .arg(o_.crowd ? QStringLiteral(", fresh links %1: p50 %2 p99 %3 max %4 ms, "
                                               "not within 15 s %5")
                                    .arg(links.size() + linksMissed)
                                    .arg(percentile(links, 0.5))
                                    .arg(percentile(links, 0.99))
                                    .arg(percentile(links, 1.0))
                                    .arg(linksMissed)
                              : QString())
                .arg(freshMs)
                .arg(followsMs)
                .arg(before / 1024.0, 0, 'f', 1)
                .arg(highest / 1024.0, 0, 'f', 1)
                .arg(o_.after)
                .arg(after / 1024.0, 0, 'f', 1)
                .arg(tcpAfter)
                .arg(busAfter)
                .arg(linehub_.state() == QProcess::Running ? QStringLiteral("running")
                                                           : QStringLiteral("ENDED"))
                .arg(cuebird_ ? QStringLiteral(", Cuebird followed %1 ms").arg(cuebirdFollowMs_)
                              : QString()));
        if (o_.stopLinehub > 0 || handoverAt_ >= 0)
            sayHandover(number);
        if (o_.trace)
            sayTrace(number);
    }

    // The bare console stopped `o_.pauses` times for `o_.pauseSeconds` each while the Pod
    // changes every second.
    void measurePauses(int number)
    {
        push(10000);
        for (int pause = 1; pause <= o_.pauses; ++pause) {
            const qsizetype saidBefore = consoleSaid_.size();
            busConsole_->freeze();
            pushEverySecondOfThePause();
            busConsole_->thaw();
            const qint64 wentOn = clock_.elapsed();
            QElapsedTimer since;
            since.start();
            qint64 followsMs = -1;
            while (followsMs < 0 && since.elapsed() < 60000) {
                if (push(1000).second >= 0)
                    followsMs = since.elapsed();
            }
            // Refusals after it follows would show a lock-out too: a further while is watched.
            waitUntil([] { return false; }, 10000);
            push(1000);
            int dropped = 0;
            int refused = 0;
            qint64 registeredMs = -1;
            for (qsizetype k = saidBefore; k < consoleSaid_.size(); ++k) {
                const Event &e = consoleSaid_.at(k);
                dropped += e.what == "SIGNAL RegistrationDropped" ? 1 : 0;
                refused += e.what == "ADD false" ? 1 : 0;
                if (e.what == "ADD true" && registeredMs < 0)
                    registeredMs = e.at - wentOn;
            }
            const auto [tcpMs, busMs] = push(5000);
            say(QStringLiteral("run %1 pause %2 of %3 s: RegistrationDropped %4; after it went "
                               "on: registered again %5 ms, followed the Pod %6 ms, refused %7 "
                               "times (within %8 s); a push 10 s after: TCP %9 ms, bus %10 ms; "
                               "Linehub %11")
                    .arg(number)
                    .arg(pause)
                    .arg(o_.pauseSeconds)
                    .arg(dropped)
                    .arg(registeredMs)
                    .arg(followsMs)
                    .arg(refused)
                    .arg(since.elapsed() / 1000)
                    .arg(tcpMs)
                    .arg(busMs)
                    .arg(linehub_.state() == QProcess::Running ? QStringLiteral("running")
                                                               : QStringLiteral("ENDED")));
        }
        if (o_.trace)
            sayTrace(number);
    }

    void measureRelink(int number)
    {
        push(10000);
        cuebirdFollows_ = false;
        const bool before = waitUntil([this] { return cuebirdFollows_; }, 15000);
        const int linksBefore = cuebirdLinks_;
        cuebird_->stop();
        pushEverySecondOfThePause();
        // Looks asked while it was stopped are not counted.
        latencies_.clear();
        askedAt_.clear();
        counting_ = true;
        QElapsedTimer trouble;
        if (o_.stallSeconds > 0) {
            cuebird_->resume();
            signalProcess(daemon_, SIGSTOP);
            waitUntil([] { return false; }, qint64(o_.stallSeconds) * 1000);
            signalProcess(daemon_, SIGCONT);
            trouble.start();
        } else {
            storm_.setProcessEnvironment(env_);
            storm_.setProcessChannelMode(QProcess::SeparateChannels);
            storm_.start(buildPath(QStringLiteral("tests/server/busstorm")),
                         {QStringLiteral("flood"), QString::number(o_.peers),
                          QString::number(o_.seconds > 0 ? o_.seconds : 30),
                          QString::number(o_.rate)});
            storm_.waitForStarted(10000);
            waitUntil([&] { return storm_.canReadLine() || storm_.state() != QProcess::Running; },
                      120000);
            trouble.start();
            cuebird_->resume();
        }
        cuebirdFollows_ = false;
        qint64 followsMs = -1;
        while (followsMs < 0 && trouble.elapsed() < 120000) {
            push(1000);
            if (cuebirdFollows_)
                followsMs = trouble.elapsed();
            else
                waitUntil([this] { return cuebirdFollows_; }, 500);
        }
        // The flood to its end, looked at all along.
        waitUntil([this] { return storm_.state() == QProcess::NotRunning; }, 120000);
        // Looks still unanswered get a last second.
        waitUntil([this] { return askedAt_.isEmpty(); }, 1000);
        counting_ = false;
        const qint64 slowest =
            latencies_.isEmpty() ? -1 : *std::max_element(latencies_.cbegin(), latencies_.cend());
        const auto over = std::count_if(latencies_.cbegin(), latencies_.cend(),
                                        [](qint64 ms) { return ms > 1000; });
        say(QStringLiteral("run %1 relink (%2): before %3; looks from its going on: %4 answered, "
                           "%5 unanswered, slowest %6 ms, %7 over 1 s; followed the Pod %8 ms "
                           "after %9; the lamp turned green %10 times; last look %11")
                .arg(number)
                .arg(o_.stallSeconds > 0
                         ? QStringLiteral("bus daemon stopped %1 s").arg(o_.stallSeconds)
                         : QStringLiteral("%1 peers flooding").arg(o_.peers))
                .arg(before ? QStringLiteral("following") : QStringLiteral("NOT following"))
                .arg(latencies_.size())
                .arg(askedAt_.size())
                .arg(slowest)
                .arg(over)
                .arg(followsMs)
                .arg(o_.stallSeconds > 0 ? QStringLiteral("the daemon went on")
                                         : QStringLiteral("the flood began"))
                .arg(cuebirdLinks_ - linksBefore)
                .arg(QString::fromLatin1(lastLook_)));
    }

private:
    // A state change a second for the pause's length, each waited for up to a second.
    void pushEverySecondOfThePause()
    {
        QElapsedTimer stopped;
        stopped.start();
        while (stopped.elapsed() < qint64(o_.pauseSeconds) * 1000) {
            QElapsedTimer round;
            round.start();
            push(1000);
            waitUntil([] { return false; }, std::max<qint64>(0, 1000 - round.elapsed()));
        }
    }
    // The letters the Pod's studio shows: port 2 as last set, every other line free.
    QByteArray podLetters() const
    {
        QByteArray letters(10, 'F');
        letters[1] = letter_;
        return letters;
    }

    struct CuebirdCount {
        int asked = 0;
        int answered = 0;
        int green = 0;
        int right = 0; // lamp green and rows as the Pod
    };

    void lookAtCuebird()
    {
        const int number = ++cuebirdAsked_;
        askedFor_.insert(number, {podLetters(), stormEnd_.isValid()});
        if (counting_)
            askedAt_.insert(number, clock_.elapsed());
        ++cuebirdCount_.asked;
        cuebird_->command("look " + QByteArray::number(number));
    }

    // A look's answer: "LOOK <n> <lamp> <group> <rows> <letters> <next> <P|-> <caller data>
    // <T|-> <message> <links>".
    void seen(const QByteArray &line)
    {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() < 12 || w.at(0) != "LOOK")
            return;
        const int number = w.at(1).toInt();
        const auto asked = askedFor_.take(number);
        if (const auto at = askedAt_.find(number); at != askedAt_.end()) {
            latencies_ << clock_.elapsed() - at.value();
            askedAt_.erase(at);
        }
        const bool green = w.at(2) == "G";
        QByteArray shown = w.at(5);
        shown.replace('.', 'F');
        // A push between the question and the answer: either state is the Pod's.
        const bool rows =
            w.at(4).toInt() == 10 && (shown == asked.letters || shown == podLetters());
        ++cuebirdCount_.answered;
        cuebirdCount_.green += green ? 1 : 0;
        cuebirdCount_.right += green && rows ? 1 : 0;
        cuebirdFollows_ = green && w.at(4).toInt() == 10 && shown == podLetters();
        if (cuebirdFollows_ && currentPush_ >= 0 && afterHandover_.at(currentPush_).cuebirdMs < 0)
            afterHandover_[currentPush_].cuebirdMs = pushClock_.elapsed();
        cuebirdLinks_ = w.at(11).toInt();
        lastLook_ = w.mid(2, 4).join(' ');
        if (!asked.afterEnd)
            return;
        if (rows && cuebirdRowsMs_ < 0) {
            cuebirdRowsMs_ = stormEnd_.elapsed();
            cuebirdRowsLamp_ = w.at(2);
        }
        if (green && rows && cuebirdFollowMs_ < 0)
            cuebirdFollowMs_ = stormEnd_.elapsed();
    }

    QString cuebirdLine(int number, bool before, const CuebirdCount &during, int linksBefore) const
    {
        QString line =
            QStringLiteral("run %1 Cuebird: before the storm %2; during it %3 of %4 looks "
                           "answered, lamp green in %5, green with the Pod's rows in %6; "
                           "the lamp turned green %7 times; after the end: ")
                .arg(number)
                .arg(before ? QStringLiteral("following") : QStringLiteral("NOT following"))
                .arg(during.answered)
                .arg(during.asked)
                .arg(during.green)
                .arg(during.right)
                .arg(cuebirdLinks_ - linksBefore);
        if (cuebirdFollowMs_ >= 0)
            line += QStringLiteral("rows as the Pod %1 ms (lamp %2), lamp green with them %3 ms")
                        .arg(cuebirdRowsMs_)
                        .arg(QString::fromLatin1(cuebirdRowsLamp_))
                        .arg(cuebirdFollowMs_);
        else
            line += QStringLiteral("NOT following %1 s after (rows as the Pod %2 ms); last look "
                                   "(lamp group rows letters) %3, Pod %4")
                        .arg(stormEnd_.elapsed() / 1000)
                        .arg(cuebirdRowsMs_)
                        .arg(QString::fromLatin1(lastLook_))
                        .arg(QString::fromLatin1(podLetters()));
        return line;
    }

    QString probeName() const { return QStringLiteral("bench-probe-") + dir_.path(); }

    bool fail(const char *step)
    {
        why_ = QString::fromLatin1(step);
        return false;
    }

    void relink() { busConsole_->send("add 1"); }

    // Linehub's name changed hands: free, or owned by a process other than this run's Linehub,
    // is noted (the first owner is Linehub taking the name at its start).
    void ownerChanged(const QString &from, const QString &to)
    {
        bool linehubs = false;
        if (!to.isEmpty()) {
            const QDBusReply<uint> pid = probe_->interface()->servicePid(to);
            linehubs = pid.isValid() && qint64(pid.value()) == linehub_.processId();
        }
        const bool first = owners_.isEmpty() && from.isEmpty();
        owners_ << Event{clock_.elapsed(),
                         (from.isEmpty() ? QStringLiteral("(free)") : from).toLatin1() + " -> " +
                             (to.isEmpty() ? QStringLiteral("(free)") : to).toLatin1() +
                             (linehubs ? " (Linehub's pid)" : " (NOT Linehub's pid)")};
        if (first)
            return;
        nameFreed_ = nameFreed_ || from.isEmpty() || to.isEmpty();
        strangerOwned_ = strangerOwned_ || (!to.isEmpty() && !linehubs);
        if (!from.isEmpty() && !to.isEmpty() && handoverAt_ < 0) {
            handoverAt_ = clock_.elapsed();
            handoverMono_ = clock_.msecsSinceReference() + handoverAt_;
        }
    }

    // What happened around Linehub's handover of its name, on the handover's clock.
    void sayHandover(int number)
    {
        const auto since = [this](qint64 at) { return QString::number(at - handoverAt_); };
        QStringList owners;
        for (const Event &e : owners_)
            owners << since(e.at) + QStringLiteral(" ms: ") + QString::fromLatin1(e.what);
        say(QStringLiteral("run %1 name: %2; freed %3, owned by another process %4; owners (ms "
                           "from the handover): %5")
                .arg(number)
                .arg(handoverAt_ >= 0 ? QStringLiteral("handed over")
                                      : QStringLiteral("NOT handed over"))
                .arg(nameFreed_ ? QStringLiteral("YES") : QStringLiteral("never"))
                .arg(strangerOwned_ ? QStringLiteral("YES") : QStringLiteral("never"))
                .arg(owners.join(QStringLiteral("; "))));
        if (handoverAt_ < 0)
            return;
        // Ten pushes more, one a second.
        for (int k = 0; k < 10 && linehub_.state() == QProcess::Running; ++k) {
            QElapsedTimer round;
            round.start();
            push(5000);
            waitUntil([] { return false; }, std::max<qint64>(0, 1000 - round.elapsed()));
        }
        QList<qint64> bus;
        QList<qint64> cue;
        int busMissed = 0;
        int cueMissed = 0;
        int busLate = 0;
        int cueLate = 0;
        for (const Pushed &p : afterHandover_) {
            (p.busMs >= 0 ? bus << p.busMs : (++busMissed, bus));
            busLate += p.busMs > 1000 ? 1 : 0;
            if (cuebird_) {
                (p.cuebirdMs >= 0 ? cue << p.cuebirdMs : (++cueMissed, cue));
                cueLate += p.cuebirdMs > 1000 ? 1 : 0;
            }
        }
        QStringList firsts;
        for (qsizetype k = 0; k < std::min<qsizetype>(5, afterHandover_.size()); ++k)
            firsts << QStringLiteral("%1 ms: bus %2, Cuebird %3")
                          .arg(since(afterHandover_.at(k).at))
                          .arg(afterHandover_.at(k).busMs)
                          .arg(afterHandover_.at(k).cuebirdMs);
        say(QStringLiteral("run %1 pushes after the handover: %2; bare console p50 %3 max %4 ms, "
                           "over 1 s %5, missed %6; Cuebird (looked at every %7 ms) p50 %8 max "
                           "%9 ms, over 1 s %10, missed %11; the first: %12")
                .arg(number)
                .arg(afterHandover_.size())
                .arg(percentile(bus, 0.5))
                .arg(percentile(bus, 1.0))
                .arg(busLate)
                .arg(busMissed)
                .arg(o_.lookMs)
                .arg(percentile(cue, 0.5))
                .arg(percentile(cue, 1.0))
                .arg(cueLate)
                .arg(cueMissed)
                .arg(firsts.join(QStringLiteral("; "))));
        QStringList console;
        for (const Event &e : consoleSaid_) {
            if (e.at >= handoverAt_ - 10000)
                console << since(e.at) + QStringLiteral(" ms: ") + QString::fromLatin1(e.what);
        }
        say(QStringLiteral("run %1 bare console from 10 s before the handover: %2")
                .arg(number)
                .arg(console.isEmpty() ? QStringLiteral("nothing (kept its registration)")
                                       : console.join(QStringLiteral("; "))));
        if (!cuebird_)
            return;
        history_.clear();
        cuebird_->command("history");
        waitUntil([this] { return !history_.isEmpty(); }, 10000);
        QStringList said;
        for (const QByteArray &change : history_.split(';')) {
            const QList<QByteArray> w = change.split(' ');
            if (w.size() < 3)
                continue;
            const qint64 at = w.at(0).toLongLong() - handoverMono_;
            if (at >= -10000)
                said << QStringLiteral("%1 ms: lamp %2, message window %3")
                            .arg(at)
                            .arg(QString::fromLatin1(w.at(1)))
                            .arg(w.at(2) == "-"
                                     ? QStringLiteral("none")
                                     : QLatin1Char('"') +
                                           QString::fromUtf8(
                                               QByteArray::fromPercentEncoding(w.at(2))) +
                                           QLatin1Char('"'));
        }
        say(QStringLiteral("run %1 Cuebird's lamp and message window (looked at every 10 ms) "
                           "from 10 s before the handover: %2")
                .arg(number)
                .arg(said.join(QStringLiteral("; "))));
    }

    // Linehub's trace of its bus connection (traced runs only).
    void sayTrace(int number) const
    {
        QFile trace(dir_.filePath(QStringLiteral("LHDebug.txt")));
        if (!trace.open(QIODevice::ReadOnly))
            return;
        // The bound on one peer's calls is traced once a second per peer: counted, not shown.
        int bounded = 0;
        int dropped = 0;
        int shown = 0;
        for (const QByteArray &line : trace.readAll().split('\n')) {
            if (line.contains("calls in a second from"))
                ++bounded;
            else if (line.contains("are dropped"))
                ++dropped;
            else if (line.contains("Linehub_BusService") && ++shown <= 20)
                say(QStringLiteral("run %1 trace: ").arg(number) +
                    QString::fromLatin1(line.trimmed()));
        }
        say(QStringLiteral("run %1 trace: %2 seconds of a peer past the bound of calls, %3 peers "
                           "given up")
                .arg(number)
                .arg(bounded)
                .arg(dropped));
    }

    // A bus of the session bus's kind whose pending replies per connection are `o_.replyLimit`.
    QString limitedBusConfig()
    {
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(::limitedBusConfig(address_, o_.replyLimit, true));
        return config.fileName();
    }

    const Options o_;
    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    QProcess daemon_;
    QString address_;
    QProcessEnvironment env_;
    PodsimProcess pod_;
    QProcess linehub_;
    QProcess storm_;
    TcpConsole tcp_;
    std::unique_ptr<QDBusConnection> probe_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<ConsoleProcess> busConsole_;
    std::unique_ptr<SoakConsoleProcess> cuebird_;
    QTimer reading_;
    QTimer looking_;
    // The storm's end, once it has come.
    QElapsedTimer stormEnd_;
    struct Asked {
        QByteArray letters; // the Pod's when it was asked
        bool afterEnd = false;
    };
    QHash<int, Asked> askedFor_;
    // Looks asked while a relink is measured, and how long each answer took.
    bool counting_ = false;
    QHash<int, qint64> askedAt_;
    QList<qint64> latencies_;
    int cuebirdAsked_ = 0;
    CuebirdCount cuebirdCount_;
    bool cuebirdFollows_ = false;
    int cuebirdLinks_ = 0;
    qint64 cuebirdRowsMs_ = -1;
    QByteArray cuebirdRowsLamp_;
    qint64 cuebirdFollowMs_ = -1;
    QByteArray lastLook_;
    // Since start(): every time below is on it.
    QElapsedTimer clock_;
    struct Event {
        qint64 at = 0;
        QByteArray what;
    };
    // Linehub's name's owners, the bare console's registrations and drops, each as it came.
    QList<Event> owners_;
    QList<Event> consoleSaid_;
    std::unique_ptr<QDBusServiceWatcher> names_;
    bool nameFreed_ = false;
    bool strangerOwned_ = false;
    qint64 handoverAt_ = -1;
    qint64 handoverMono_ = 0;
    QByteArray history_;
    struct Pushed {
        qint64 at = 0;
        qint64 busMs = -1;
        qint64 cuebirdMs = -1;
    };
    QList<Pushed> afterHandover_;
    qsizetype currentPush_ = -1;
    QElapsedTimer pushClock_;
    int ticks_ = 0;
    int fresh_ = 0;
    char letter_ = 'F';
    QString why_;
};
} // namespace

int main(int argc, char **argv)
{
    // The Cuebird: this program started again.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0) {
            QApplication app(argc, argv);
            return runSoakChild(QApplication::arguments());
        }
    }
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    Options o;
    o.crowd = args.value(1) == QLatin1String("crowd");
    o.mode = o.crowd                                    ? Mode::Crowd
             : args.value(1) == QLatin1String("pauses") ? Mode::Pauses
             : args.value(1) == QLatin1String("relink") ? Mode::Relink
                                                        : Mode::Flood;
    if (!o.crowd && o.mode != Mode::Pauses && o.mode != Mode::Relink &&
        args.value(1) != QLatin1String("flood")) {
        std::fprintf(stderr, "usage: bus_storm flood|crowd|pauses|relink [--trace] [--no-cuebird] "
                             "[--runs N] [--peers P] [--connections C] [--seconds S] [--rate R] "
                             "[--after A] [--pauses N] [--pause-seconds S] [--reply-limit L] "
                             "[--stop-linehub T] [--small-read-limit] [--look-ms M] "
                             "[--stall-seconds T]\n");
        return 2;
    }
    const auto value = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 ? args.value(at + 1).toInt() : fallback;
    };
    o.trace = args.contains(QStringLiteral("--trace"));
    o.cuebird = !args.contains(QStringLiteral("--no-cuebird"));
    o.runs = value("--runs", 1);
    o.peers = value("--peers", 4);
    o.connections = value("--connections", 1000);
    o.seconds = value("--seconds", 0);
    o.rate = value("--rate", 2000);
    o.after = value("--after", 60);
    o.pauses = value("--pauses", 2);
    o.pauseSeconds = value("--pause-seconds", 20);
    o.stallSeconds = args.contains(QStringLiteral("--peers")) ? 0 : value("--stall-seconds", 10);
    o.replyLimit = value("--reply-limit", 0);
    o.stopLinehub = value("--stop-linehub", 0);
    o.lookMs = std::max(50, value("--look-ms", 500));
    o.smallReadLimit = args.contains(QStringLiteral("--small-read-limit"));
    if (qEnvironmentVariableIsEmpty("LH_BUILD_DIR"))
        qputenv("LH_BUILD_DIR", QByteArray(LH_BUILD_DIR));
    for (int run = 1; run <= o.runs; ++run) {
        Run one(o);
        if (!one.start()) {
            say(QStringLiteral("run %1: the station did not start: %2").arg(run).arg(one.why()));
            return 1;
        }
        if (o.mode == Mode::Pauses)
            one.measurePauses(run);
        else if (o.mode == Mode::Relink)
            one.measureRelink(run);
        else
            one.measure(run);
    }
    return 0;
}
