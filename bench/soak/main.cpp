// soak: a whole station driven through random shows and moments of change, every console
// checked against the Pods after each event.
//
//   soak [--minutes N] [--seed S] [--build DIR] [--keep-going] [--moments KIND,...]
//
// It starts a private session bus, two Pod simulators (a 10-line Pod for studio 1, a 30-line
// Pod shared by studios 2 and 3), Linehub (offscreen) and consoles in processes of their own:
// Cuebird main windows over TCP as producer and talent, Cuebird over the bus, and a plain
// socket console per studio. The Pod simulator is the program of the build tree DIR (by
// default the tree this program was built in); Linehub's window (see soaklinehub.h) and the
// Cuebird windows (see soakchild.h) are this program started again. The show is drawn from the seed
// (soakplan.h): the same seed plays the same events. After each event the consoles are looked at
// until they agree with the Pods or the event's settle window has passed (soakcheck.h); a
// disagreement at the end of the window is a break, reported with the seed, the event, the events
// before it and what each side showed. It ends with status 0 and a last line of figures when
// nothing broke, 1 otherwise (2 when the station could not be started).
#include "bench/soak/soak.h"
#include "bench/soak/soakcheck.h"
#include "bench/soak/soakchild.h"
#include "bench/soak/soakfaults.h"
#include "bench/soak/soakfiles.h"
#include "bench/soak/soaklinehub.h"
#include "bench/soak/soakplan.h"
#include "bench/soak/soakprocs.h"
#include "bench/soak/soakwaits.h"

#include "bench/linehub_load/consolehub.h"
#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/procstats.h"
#include "tests/support/processsignal.h"
#include "tests/support/seedconfig.h"

#include "platform/eventwait.h"
#include "server/engine/serversettings.h"
#include "server/service/securitystore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

void say(const QString &text)
{
    std::fprintf(stderr, "soak: %s\n", qPrintable(text));
}

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Security.mdb with an account per studio and role for the TCP consoles' "&Reconnect".
bool writeAccounts(const QString &dir)
{
    const QString here = QDir::currentPath();
    if (!QDir::setCurrent(dir))
        return false;
    bool made = false;
    try {
        made = SecurityStore::CreateDatabase();
        for (int s = 1; made && s <= SoakStation::Studios; ++s) {
            for (int mode : {1, 2}) {
                const SoakAccount account = soakAccount(s, mode);
                made = made && SecurityStore::CreateUserTable(
                                   SecurityStore::AddUserAccount(account.user, account.password));
            }
        }
    } catch (const std::exception &) {
        made = false;
    }
    QDir::setCurrent(here);
    return made;
}

void writeStation(const QString &dir, quint16 port)
{
    SeedConfig config;
    config.lineCount = 40;
    QList<int> one, two;
    for (int k = 1; k <= 10; ++k)
        one << k;
    for (int k = 1; k <= 30; ++k)
        two << 10 + k;
    config.pods = {{QStringLiteral("Pod One"), 1, 1, one}, {QStringLiteral("Pod Two"), 2, 2, two}};
    for (int s = 1; s <= SoakStation::Studios; ++s) {
        QList<int> ports;
        const SoakLayout start;
        for (int line = 1; line <= start.lines(s); ++line)
            ports << start.portOf(s, line);
        config.studios.append({QStringLiteral("Studio %1").arg(s), start.podOf(s), ports});
    }
    writeSeedConfig(QDir(dir).filePath(QStringLiteral("StudioConfig.mdb")), config);
    ServerSettingsRecord settings;
    settings.ListenPort = port;
    settings.PasswordRequired = false;
    writeServerSettings(QDir(dir).filePath(QStringLiteral("Linehub.inf")), settings);
}

// How long the programs' own timers may take to show an event: the query pass of one port a
// second, the bus console's retry every 3 s, the TCP console's watchdog of 10 s.
// Moments of change are looked at only once the programs' timers have had their turn: a
// restarted Linehub's query pass of one port a second over a Pod's twenty, a continued
// console's watchdog (10 s) or bus retry (3 s), the query pass after a Pod answers again.
int minimumDwellMs(const QString &what)
{
    if (what.startsWith(QLatin1String("linehub-restart")) ||
        what.startsWith(QLatin1String("apply")) ||
        what.startsWith(QLatin1String("restart-swap")) ||
        what.startsWith(QLatin1String("relink-typed")) ||
        what.startsWith(QLatin1String("group-change")) ||
        what.startsWith(QLatin1String("bus-stall")) ||
        what.startsWith(QLatin1String("pod-silent")) ||
        what.startsWith(QLatin1String("late-answer-swap")) ||
        what.startsWith(QLatin1String("group-bus-open")) ||
        what.startsWith(QLatin1String("pod-answer-lost")) ||
        what.startsWith(QLatin1String("pod-flap")))
        return 30000;
    // A console that linked, or went on, while a line rang draws the ring within its first
    // passes; a console late by a second draws the new ring at its next.
    if (what.startsWith(QLatin1String("ring-link")) ||
        what.startsWith(QLatin1String("bus-restart")))
        return 12000;
    if (what.startsWith(QLatin1String("late-pass")))
        return 5000;
    if (what.startsWith(QLatin1String("pod-lost")))
        return 25000;
    if (what.startsWith(QLatin1String("caller-log-free")))
        return 3000; // the console tries rows kept for its log every 2 s
    if (what.startsWith(QLatin1String("console-continue")) ||
        what.startsWith(QLatin1String("silent-peer")) ||
        what.startsWith(QLatin1String("bus-flood")))
        return 12000;
    if (what.startsWith(QLatin1String("console-start")))
        return 5000;
    return 0;
}

int settleWindowMs(const SoakEvent &e)
{
    switch (e.kind) {
    case SoakEvent::PodState:
        return 6000;
    case SoakEvent::ConsoleStart:
    case SoakEvent::ConsoleStop:
    case SoakEvent::ConsoleContinue:
        return 30000;
    case SoakEvent::LinehubRestart:
    case SoakEvent::Apply:
    case SoakEvent::ApplyLine:
    case SoakEvent::ApplyRenumber:
    case SoakEvent::PodLost:
    case SoakEvent::RestartSwap:
    case SoakEvent::RelinkTyped:
    case SoakEvent::GroupChange:
    case SoakEvent::BusStall:
    case SoakEvent::LateAnswerSwap:
    case SoakEvent::RingLink:
    case SoakEvent::LatePass:
    case SoakEvent::GroupBusOpen:
    case SoakEvent::PodAnswerLost:
    case SoakEvent::PodFlap:
    case SoakEvent::BusRestart:
        return 45000;
    case SoakEvent::PodSilent:
        // Linehub asks a silent Pod again at an interval, and reads it once it answers.
        return 90000;
    default:
        return 10000;
    }
}


} // namespace

PodTruth Soak::truth() const
{
    PodTruth t;
    t.layout = m_plan.layout();
    for (int p = 1; p <= SoakStation::Pods; ++p) {
        t.letters[p - 1] = m_podNow[p - 1];
        t.ringPutOff[p - 1] = m_ringPutOff[p - 1];
    }
    return t;
}

bool Soak::startStation(QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    if (!m_hub.isValid()) {
        *error = QStringLiteral("no epoll set");
        return false;
    }
    // A socket of its own in the folder: a restarted daemon is found at the same address.
    if (!m_bus.start(error, m_dir.filePath(QStringLiteral("bus"))))
        return false;
    const QString podsim = QDir(m_buildDir).filePath(QStringLiteral("tools/podsim/podsim"));
    QStringList ports;
    for (int p = 1; p <= SoakStation::Pods; ++p) {
        const QString link = m_dir.filePath(QStringLiteral("pod%1").arg(p));
        m_pods[p - 1] = std::make_unique<PodProcess>(podsim, p == 1 ? 1 : 2, link);
        if (!m_pods[p - 1]->start(error))
            return false;
        ports << link;
    }
    const QString serverDir = m_dir.filePath(QStringLiteral("linehub"));
    QDir().mkpath(serverDir);
    QFile::setPermissions(serverDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_port = freePort();
    writeStation(serverDir, m_port);
    if (!writeAccounts(serverDir)) {
        *error = QStringLiteral("Security.mdb could not be made");
        return false;
    }
    m_linehub = std::make_unique<LinehubProcess>(serverDir, m_bus.address(), ports);
    if (!m_linehub->start(error))
        return false;
    const bool listening = waitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(200) || !m_linehub->running();
        },
        60000);
    if (!listening || !m_linehub->running()) {
        *error = QStringLiteral("Linehub is not serving (see %1/linehub.out)").arg(serverDir);
        return false;
    }
    for (const SoakConsoleSetup &setup : initialConsoles()) {
        if (!startConsole(setup)) {
            *error = QStringLiteral("console #%1 did not come up").arg(setup.id);
            return false;
        }
    }
    return true;
}

bool Soak::startConsole(const SoakConsoleSetup &setup)
{
    auto console = std::make_unique<SoakConsoleProcess>(
        setup, m_dir.filePath(QStringLiteral("console%1").arg(setup.id)), m_port, m_bus.address(),
        QStringLiteral(ARTWORK_DIR));
    QString error;
    const bool up = console->start(&error);
    if (up)
        say(QStringLiteral("console #%1 (%2, studio %3) is pid %4")
                .arg(setup.id)
                .arg(kindText(setup.kind))
                .arg(setup.studio)
                .arg(console->pid()));
    m_consoles[setup.id] = std::move(console);
    return up;
}

void Soak::plainsUp()
{
    for (int s = 1; s <= SoakStation::Studios; ++s) {
        PlainConsole &plain = m_plains[s - 1];
        if (plain.socket && plain.socket->stage() != LoadConsole::Stage::Failed)
            continue;
        plain.socket = std::make_unique<LoadConsole>(m_hub, s);
        plain.pushed = false;
        plain.socket->onStatus = [&plain](LoadConsole &, const QByteArray &status, qint64) {
            plain.status = status;
            plain.pushed = true;
        };
        plain.socket->start(m_port);
    }
}

QList<ConsoleView> Soak::lookAll()
{
    QList<ConsoleView> views;
    for (auto &[id, console] : m_consoles) {
        ConsoleView v;
        v.id = id;
        v.studio = console->setup().studio;
        v.kind = console->setup().kind;
        v.ringsPutOff = m_resumed.contains(id);
        if (console->stopped() || !console->running()) {
            // Stopped by the soak, or ended (programChecks tells how).
            v.stopped = console->stopped();
            v.ended = !v.stopped;
            views << v;
            continue;
        }
        const std::optional<QByteArray> answer = console->look(LookTimeoutMs);
        // A console that does not answer while it is stopped, by a SIGSTOP that was not the
        // soak's, is held: it still runs.
        v.held = !answer && console->stoppedNow();
        if (!answer && !v.held)
            v.waits = waitsOf(id, console->pid());
        if (answer) {
            const QList<QByteArray> w = answer->split(' ');
            v.answered = w.size() >= 5;
            v.lampGreen = w.value(0) == "G";
            v.group = w.value(1).toInt();
            v.rows = w.value(2).toInt();
            v.letters = w.value(3) == "-" ? QByteArray() : w.value(3);
            v.nextRow = w.value(4).toInt();
            // A user answers the link's question once Linehub serves again (its studio's
            // plain console has registered).
            v.asking = w.value(5) == "P";
            if (w.value(6) != "-")
                v.callerText = QString::fromUtf8(QByteArray::fromPercentEncoding(w.value(6)));
            v.told = w.value(7) == "T";
            // A TCP console on a 30-line Pod that linked again shows its rows from before the
            // link went until its studio's status passed: its rings are put off as a continued
            // console's are.
            const int links = w.value(9).toInt();
            if (links > m_links.value(id, links) &&
                SoakStation::portsOf(m_plan.layout().podOf(v.studio)) == 30) {
                m_resumed.insert(id);
                v.ringsPutOff = true;
            }
            m_links[id] = links;
            if (w.value(8) != "-")
                v.messageLine = QString::fromUtf8(QByteArray::fromPercentEncoding(w.value(8)));
            if (w.value(10) != "-")
                v.phones =
                    phonesShown(QString::fromUtf8(QByteArray::fromPercentEncoding(w.value(10))));
            const PlainConsole &plain = m_plains[v.studio - 1];
            if (w.value(5) == "P" && plain.socket &&
                plain.socket->stage() == LoadConsole::Stage::Ready)
                console->reconnect();
        }
        views << v;
    }
    plainsUp();
    for (int s = 1; s <= SoakStation::Studios; ++s) {
        const PlainConsole &plain = m_plains[s - 1];
        ConsoleView v;
        v.id = 100 + s;
        v.studio = s;
        v.kind = ConsoleKind::Plain;
        v.answered = true;
        v.group = s;
        v.lampGreen = plain.pushed && plain.socket->stage() == LoadConsole::Stage::Ready;
        for (int line = 0; line < 20 && line * 3 < plain.status.size(); ++line)
            v.letters += plain.status.at(line * 3);
        v.rows = int(v.letters.size());
        views << v;
    }
    return views;
}

QString Soak::waitsOf(int id, qint64 pid)
{
    auto [it, fresh] = m_waits.try_emplace(id, -1, QString());
    if (it->second.first == m_history.size())
        return it->second.second;
    const QString tag = QStringLiteral("waits-event%1.txt").arg(m_history.size());
    QString text = QStringLiteral("where it waits: ") +
                   recordWaits(pid, m_dir.filePath(QStringLiteral("console%1/").arg(id) + tag));
    if (m_linehub->running())
        text += QStringLiteral("; Linehub's ") +
                recordWaits(m_linehub->pid(), m_dir.filePath(QStringLiteral("linehub/") + tag));
    it->second = {m_history.size(), text};
    return text;
}

QList<Finding> Soak::programChecks()
{
    QList<Finding> breaks;
    if (!m_linehub->running()) {
        const QString how = m_linehub->how();
        breaks.append({QStringLiteral("Linehub ended"),
                       QStringLiteral("Linehub ended") +
                           (how.isEmpty() ? QString() : QStringLiteral(": ") + how)});
    } else if (!m_linehub->answers(LookTimeoutMs)) {
        const bool held = processStopped(m_linehub->pid());
        // Where it waits, once an event.
        if (!held && m_linehubWaitsAt != m_history.size()) {
            m_linehubWaitsAt = m_history.size();
            m_linehubWaits =
                QStringLiteral(" (where it waits: %1)")
                    .arg(recordWaits(
                        m_linehub->pid(),
                        m_dir.filePath(
                            QStringLiteral("linehub/waits-event%1.txt").arg(m_history.size()))));
        }
        breaks.append({QStringLiteral("Linehub did not answer"),
                       QStringLiteral("Linehub's window did not answer within %1 s%2%3")
                           .arg(LookTimeoutMs / 1000)
                           .arg(held ? QStringLiteral(" (it is stopped, by a signal from outside "
                                                      "the soak)")
                                     : QString())
                           .arg(held ? QString() : m_linehubWaits)});
    }
    if (m_applyFailed)
        breaks.append(
            findings({QStringLiteral("the apply at Linehub's window did not end within 60 s")}));
    for (auto &[id, console] : m_consoles) {
        if (!console->running()) {
            const QString key = QStringLiteral("console #%1 ended").arg(id);
            const QString how = console->how();
            breaks.append({key, how.isEmpty() ? key : key + QStringLiteral(": ") + how});
        }
    }
    // Memory stays bounded: at most three times what each process held when first seen, or
    // that and 100 MiB.
    const auto bounded = [&](qint64 pid, const QString &who) {
        const qint64 kib = residentBytes(pid) / 1024;
        if (kib <= 0)
            return;
        auto [it, fresh] = m_rssStart.try_emplace(pid, kib);
        if (!fresh && kib > qMax(3 * it->second, it->second + 100 * 1024))
            breaks.append(
                {who + QStringLiteral(" grew"), QStringLiteral("%1 grew from %2 to %3 MiB")
                                                    .arg(who)
                                                    .arg(it->second / 1024)
                                                    .arg(kib / 1024)});
    };
    bounded(m_linehub->pid(), QStringLiteral("Linehub"));
    for (auto &[id, console] : m_consoles)
        bounded(console->pid(), QStringLiteral("console #%1").arg(id));
    return breaks;
}

bool Soak::settle(const QString &what, int windowMs, const QMap<int, int> &expectNext)
{
    QElapsedTimer since;
    since.start();
    QList<Finding> found;
    QList<Finding> fresh;
    QList<ConsoleView> views;
    const int dwellMs = minimumDwellMs(what);
    waitUntil([] { return false; }, dwellMs);
    for (;;) {
        // The programs first: telling how one ended may take a while (gdb on its core), and
        // the consoles are looked at after it.
        const QList<Finding> programs = programChecks();
        views = lookAll();
        QStringList texts = checkStation(truth(), views, expectNext) + callerLogChecks(views) +
                            checkCallers(truth(), m_phones, views) +
                            checkKeptCallers(truth(), m_kept, views) + linehubCallerChecks() +
                            m_eventFindings;
        if (m_expectFlash)
            texts += checkFlash(m_expectFlash->first, m_expectFlash->second, views);
        found = programs + findings(texts);
        // A fault still open from an earlier event is not this event's: the rest is checked.
        fresh = m_faults.fresh(found);
        ++m_checks;
        // A studio whose consoles' own choice of a ready line is due has not settled: the next
        // event, a producer's mark among them, comes once it is made, not as it crosses the
        // choices on their way (a mark and a choice made at once are ordered only by which
        // reaches Linehub last). Past the window the event settles without it.
        const bool choiceAwaited = fresh.isEmpty() && !choicesDue(truth(), views).isEmpty() &&
                                   since.elapsed() <= dwellMs + windowMs;
        if (fresh.isEmpty() && !choiceAwaited) {
            closeFaults(found);
            m_lastNext = agreedNext(views);
            if (m_expectFlash)
                ++m_flashesSeen;
            const qint64 took = since.elapsed() - dwellMs;
            if (took > m_worstSettleMs) {
                m_worstSettleMs = took;
                m_worstSettleWhat = what;
            }
            return true;
        }
        if (since.elapsed() > dwellMs + windowMs)
            break;
        waitUntil([] { return false; }, PollMs);
    }
    report(what, fresh, found, views);
    closeFaults(found);
    return false;
}

// The faults found after this event are open; those open before and not found now have ended,
// and each is told once, with the events it lasted over.
void Soak::closeFaults(const QList<Finding> &found)
{
    for (const QString &ended : m_faults.close(int(m_history.size()), found))
        say(QStringLiteral("fault over: %1").arg(ended));
}

QStringList Soak::callerLogChecks(const QList<ConsoleView> &views)
{
    QMap<QByteArray, int> logged;
    QSet<int> read;
    for (const TypedCall &call : std::as_const(m_calls)) {
        if (!call.sure || read.contains(call.console))
            continue;
        read.insert(call.console);
        const QMap<QByteArray, int> counts =
            loggedPhones(m_dir.filePath(QStringLiteral("console%1/calls.mdb").arg(call.console)));
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            logged[it.key()] += it.value(); // each phone number is typed on one console only
    }
    for (TypedCall &call : m_calls) {
        for (const ConsoleView &v : views) {
            if (call.ended && v.id == call.console && v.told)
                call.told = true;
        }
    }
    return checkCallerLog(m_calls, logged, views);
}

// How the show goes, while it runs: its time, the events, checks and breaks so far, and the
// last event (as numbered in events.txt).
void Soak::progress()
{
    const qint64 seconds = m_clock.elapsed() / 1000;
    say(QStringLiteral("%1:%2 elapsed, %3, %4, %5; last event %6. %7")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'))
            .arg(counted(m_history.size(), QStringLiteral("event"), QStringLiteral("events")),
                 counted(m_checks, QStringLiteral("check"), QStringLiteral("checks")),
                 counted(m_breaks, QStringLiteral("break"), QStringLiteral("breaks")))
            .arg(m_history.size())
            .arg(m_history.isEmpty() ? QStringLiteral("(none yet)") : m_history.constLast()));
}

void Soak::callsUnsure(int console, const std::function<bool(const TypedCall &)> &keep)
{
    // Whatever may drop every typed record may drop the ringing callers' too.
    if (console == 0)
        m_kept.clear();
    for (TypedCall &call : m_calls) {
        if ((console > 0 ? call.console == console : !call.ended) && !(keep && keep(call)))
            call.sure = false;
    }
    m_calls.removeIf([](const TypedCall &call) { return !call.sure; });
}

bool Soak::typeCallerData(const SoakEvent &e)
{
    bool stored = false;
    auto found = m_consoles.find(e.console);
    if (found != m_consoles.end() && markerLinked(e.console)) {
        const QByteArray phone = callerPhone(e.count);
        const std::optional<QByteArray> answer = found->second->ask(
            "type " + QByteArray::number(m_plan.layout().lineOf(e.studio, e.port) - 1) + ' ' +
                phone,
            "TYPED " + phone + ' ', 20000);
        // Typed for this call, whatever the window made of it.
        m_phones.current[{e.pod, e.port}] = phone;
        m_phones.typedOn[phone] = {e.pod, e.port};
        if (answer && *answer == "stored") {
            typed(e, phone);
            stored = true;
        }
    }
    return stored;
}

// Caller data stored by the console's window for the call on the event's line: its log is
// checked once the call ends.
void Soak::typed(const SoakEvent &e, const QByteArray &phone)
{
    ++m_typedStored;
    TypedCall call;
    call.console = e.console;
    call.studio = e.studio;
    call.pod = e.pod;
    call.port = e.port;
    call.phone = phone;
    // A flooding peer's caller data for the row empty the typed record.
    call.sure = !m_flooder;
    if (call.sure)
        m_calls << call;
}

void Soak::sendFlash(const SoakEvent &e)
{
    auto found = m_consoles.find(e.console);
    if (found == m_consoles.end() || !markerLinked(e.console))
        return;
    const QString text = flashText(e.count);
    const std::optional<QByteArray> answer =
        found->second->ask("flash " + text.toLatin1(), "FLASHED ", 20000);
    // A flooding peer's messages may come after it.
    if (answer && *answer == "sent" && !m_flooder)
        m_expectFlash = {e.studio, QStringLiteral("Soak> ") + text};
}

void Soak::report(const QString &what, const QList<Finding> &fresh, const QList<Finding> &found,
                  const QList<ConsoleView> &views)
{
    ++m_breaks;
    m_applyFailed = false;
    QString text;
    text += QStringLiteral("BREAK (seed %1) after event %2: %3\n")
                .arg(m_seed)
                .arg(m_history.size())
                .arg(what);
    for (const Finding &b : fresh)
        text += QStringLiteral("  broke: %1\n").arg(b.text);
    // Faults of earlier events that still last are named, not reported again.
    for (const Finding &b : found) {
        bool isFresh = false;
        for (const Finding &f : fresh)
            isFresh = isFresh || f.key == b.key;
        if (!isFresh)
            text += QStringLiteral("  still broken (reported before): %1\n").arg(b.key);
    }
    const PodTruth t = truth();
    for (int s = 1; s <= SoakStation::Studios; ++s)
        text += QStringLiteral("  Pod, studio %1: \"%2\"\n")
                    .arg(s)
                    .arg(QString::fromLatin1(t.studioLetters(s)));
    for (const ConsoleView &v : views)
        text += QStringLiteral("  console %1\n").arg(v.text());
    text += QStringLiteral("  events before it:\n");
    for (qsizetype k = qMax<qsizetype>(0, m_history.size() - 15); k < m_history.size(); ++k)
        text += QStringLiteral("    %1. %2\n").arg(k + 1).arg(m_history.at(k));
    // Caller data a flooding peer sent may hold any byte: the report shows control characters
    // as '?', so a NUL cannot cut it short.
    for (QChar &c : text) {
        if (c.unicode() < 0x20 && c != u'\n')
            c = u'?';
    }
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Whether the console runs and shows that it is linked: only then is its key a mark.
bool Soak::markerLinked(int id)
{
    auto found = m_consoles.find(id);
    if (found == m_consoles.end() || found->second->stopped())
        return false;
    const std::optional<QByteArray> answer = found->second->look(LookTimeoutMs);
    if (!answer)
        return false;
    const QList<QByteArray> w = answer->split(' ');
    ConsoleView v;
    v.kind = found->second->setup().kind;
    v.lampGreen = w.value(0) == "G";
    v.letters = w.value(3);
    return claimsLink(v);
}

void Soak::endDue(bool all)
{
    for (;;) {
        qsizetype due = -1;
        for (qsizetype k = 0; k < m_endings.size(); ++k) {
            if ((all || m_endings.at(k).at <= m_clock.elapsed()) &&
                (due < 0 || m_endings.at(k).at < m_endings.at(due).at))
                due = k;
        }
        if (due < 0)
            return;
        const Ending ending = m_endings.takeAt(due);
        ending.run();
        m_history << ending.what;
        m_events.write(QStringLiteral("%1. %2\n").arg(m_history.size()).arg(ending.what).toUtf8());
        m_events.flush();
        ++m_counts[ending.what.section(u' ', 0, 0)];
        if (!all)
            settle(ending.what, 30000);
    }
}

// The Pod reports a line's new state, and what the soak keeps of the line follows.
void Soak::podReport(int pod, int port, char letter, const QSet<int> &briefly)
{
    const char was = m_podNow[pod - 1].at(port - 1);
    m_pods[pod - 1]->command("state " + QByteArray::number(port) + ' ' + QByteArray(1, letter));
    m_podNow[pod - 1][port - 1] = letter;
    if (SoakStation::portsOf(pod) == 30) {
        // Each report of a 30-line Pod shortens the put-off of its rings; a ring that follows a
        // hold is put off for the next two: the consoles' display pass may take the ring's push
        // and the next one's together (the next event comes as soon as the put-off ring shows),
        // and skips the ring once.
        m_resumed.removeIf([&](int id) {
            auto found = m_consoles.find(id);
            return found == m_consoles.end() ||
                   m_plan.layout().podOf(found->second->setup().studio) == pod;
        });
        QByteArray &putOff = m_ringPutOff[pod - 1];
        if (putOff.isEmpty())
            putOff.fill('0', SoakStation::portsOf(pod));
        for (char &left : putOff)
            left = left > '0' ? char(left - 1) : '0';
        if (letter == 'R' && (was == 'H' || was == 'S'))
            putOff[port - 1] = '2';
    }
    // A call ends when its line goes free, and on a 10-line Pod when it rings anew; a console
    // stopped then may find its link lost when it is continued.
    if (letter == 'F' || (letter == 'R' && SoakStation::portsOf(pod) == 10)) {
        for (TypedCall &call : m_calls) {
            if (call.pod != pod || call.port != port || call.ended)
                continue;
            call.ended = true;
            auto found = m_consoles.find(call.console);
            call.sure = found != m_consoles.end() &&
                        (!found->second->stopped() || briefly.contains(call.console));
        }
        m_calls.removeIf([](const TypedCall &call) { return !call.sure; });
        m_phones.current.remove({pod, port});
    }
    // Linehub empties a line's caller data at every ring (a new caller), on either Pod.
    if (letter == 'F' || letter == 'R')
        m_kept.remove({pod, port});
}

void Soak::restartLinehub()
{
    m_linehub->stop();
    QString error;
    if (!m_linehub->start(&error))
        say(error);
}

void Soak::perform(const SoakEvent &e)
{
    switch (e.kind) {
    case SoakEvent::PodState:
        podReport(e.pod, e.port, e.letter);
        break;
    case SoakEvent::ConsoleStart:
        startConsole({e.console, e.studio, e.consoleKind});
        break;
    case SoakEvent::ConsoleEnd:
        m_continueAt.remove(e.console);
        m_calls.removeIf([&](const TypedCall &call) { return call.console == e.console; });
        m_consoles.erase(e.console);
        break;
    case SoakEvent::ConsoleStop:
        if (auto found = m_consoles.find(e.console);
            found != m_consoles.end() && !found->second->stopped()) {
            found->second->stop();
            // Its link may be lost and made again, which drops typed records.
            callsUnsure(e.console);
            m_continueAt[e.console] = m_clock.elapsed() + e.seconds * 1000;
        }
        break;
    case SoakEvent::ConsoleContinue:
        if (auto found = m_consoles.find(e.console);
            found != m_consoles.end() && found->second->stopped()) {
            // Stopped for the stop's seconds at least.
            const qint64 left = m_continueAt.value(e.console) - m_clock.elapsed();
            if (left > 0)
                waitUntil([] { return false; }, int(left));
            found->second->resume();
            if (SoakStation::portsOf(m_plan.layout().podOf(found->second->setup().studio)) == 30)
                m_resumed.insert(e.console);
        }
        m_continueAt.remove(e.console);
        break;
    case SoakEvent::NextMark:
        if (auto found = m_consoles.find(e.console);
            found != m_consoles.end() && !found->second->stopped())
            found->second->command("mark " + QByteArray::number(e.port - 1));
        break;
    case SoakEvent::BusFlood: {
        if (m_flooder)
            break;
        callsUnsure();
        m_flooder = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_flooder->setProcessEnvironment(env);
        m_flooder->setStandardOutputFile(QProcess::nullDevice());
        endWithParent(*m_flooder);
        m_flooder->start(QDir(m_buildDir).filePath(QStringLiteral("tests/server/busflooder")),
                         {QString::number(e.seconds), QString::number(m_history.size()),
                          // The show's next calls and Pod states are the soak's own; the
                          // flood's caller data, flash messages and registrations still reach
                          // its studios.
                          QStringLiteral("--spare"), QStringLiteral("1,2,3")});
        m_endings.append(
            {m_clock.elapsed() + e.seconds * 1000 + 5000, QStringLiteral("bus-flood-end"), [this] {
                 m_flooder->kill();
                 m_flooder->waitForFinished(5000);
                 m_flooder.reset();
             }});
        break;
    }
    case SoakEvent::SilentPeer: {
        if (m_peer)
            break;
        m_peer = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_peer->setProcessEnvironment(env);
        endWithParent(*m_peer);
        m_peer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--silent-peer"), QString::number(e.count)});
        waitUntil([&] { return m_peer->canReadLine() || m_peer->state() == QProcess::NotRunning; },
                  60000);
        signalProcess(*m_peer, SIGSTOP);
        m_endings.append(
            {m_clock.elapsed() + e.seconds * 1000, QStringLiteral("silent-peer-end"), [this] {
                 m_peer->kill();
                 m_peer->waitForFinished(5000);
                 m_peer.reset();
             }});
        break;
    }
    case SoakEvent::LinehubRestart:
        callsUnsure();
        restartLinehub();
        break;
    case SoakEvent::RestartSwap:
        restartSwap(e);
        break;
    case SoakEvent::RelinkTyped:
        relinkTyped(e);
        break;
    case SoakEvent::GroupChange:
        groupChange(e);
        break;
    case SoakEvent::BusStall:
        busStall(e);
        break;
    case SoakEvent::PodSilent:
        podSilent(e);
        break;
    case SoakEvent::LateAnswerSwap:
        lateAnswerSwap(e);
        break;
    case SoakEvent::RingLink:
        ringLink(e);
        break;
    case SoakEvent::LatePass:
        latePass(e);
        break;
    case SoakEvent::GroupBusOpen:
        groupBusOpen(e);
        break;
    case SoakEvent::PodAnswerLost:
        podAnswerLost(e);
        break;
    case SoakEvent::PodFlap:
        podFlap(e);
        break;
    case SoakEvent::BusRestart:
        busRestart(e);
        break;
    case SoakEvent::Apply:
    case SoakEvent::ApplyLine:
    case SoakEvent::ApplyRenumber:
        callsUnsure();
        if (!editStation(m_dir.filePath(QStringLiteral("linehub/StudioConfig.mdb")), e))
            say(QStringLiteral("the configuration could not be edited for: %1").arg(e.text()));
        if (!m_linehub->apply(60000))
            m_applyFailed = true;
        break;
    case SoakEvent::CallerData:
        typeCallerData(e);
        // The screener makes the line ready.
        podReport(e.pod, e.port, 'S');
        break;
    case SoakEvent::Flash:
        sendFlash(e);
        break;
    case SoakEvent::CallerLogLock:
        if (m_logLock.held() || m_consoles.find(e.console) == m_consoles.end())
            break;
        if (!m_logLock.hold(m_dir.filePath(QStringLiteral("console%1/calls.mdb").arg(e.console))))
            say(QStringLiteral("the caller log of console #%1 could not be locked").arg(e.console));
        m_endings.append({m_clock.elapsed() + e.seconds * 1000,
                          QStringLiteral("caller-log-free #%1").arg(e.console),
                          [this, id = e.console] {
                              m_logLock.release();
                              // Calls kept for the log are written now it is free.
                              for (TypedCall &call : m_calls) {
                                  if (call.console == id)
                                      call.told = false;
                              }
                          }});
        break;
    case SoakEvent::PodLost:
        m_pods[e.pod - 1]->command("silent on");
        waitUntil([] { return false; }, e.seconds * 1000);
        m_pods[e.pod - 1]->command("silent off");
        break;
    case SoakEvent::KindCount:
        break;
    }
}

int Soak::run(int minutes)
{
    m_clock.start();
    QString error;
    if (!startStation(&error)) {
        say(QStringLiteral("the station could not be started: %1").arg(error));
        m_dir.setAutoRemove(false);
        return 2;
    }
    say(QStringLiteral("station up in %1 s (seed %2, folder %3, Linehub pid %4)")
            .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1)
            .arg(m_seed)
            .arg(m_dir.path())
            .arg(m_linehub->pid()));
    m_events.setFileName(m_dir.filePath(QStringLiteral("events.txt")));
    m_events.open(QIODevice::WriteOnly | QIODevice::Text);
    m_progress.setInterval(60000);
    QObject::connect(&m_progress, &QTimer::timeout, [this] { progress(); });
    m_progress.start();
    settle(QStringLiteral("start"), 60000);
    programChecks();
    m_linehubRssStart = residentBytes(m_linehub->pid()) / 1024;
    for (auto &[id, console] : m_consoles)
        m_consoleRssStart = qMax(m_consoleRssStart, residentBytes(console->pid()) / 1024);
    const qint64 endAt = m_clock.elapsed() + qint64(minutes) * 60000;
    while ((m_breaks == 0 || m_keepGoing) && m_clock.elapsed() < endAt) {
        endDue();
        const SoakEvent e = m_plan.next();
        m_history << e.text();
        m_events.write(QStringLiteral("%1. %2\n").arg(m_history.size()).arg(e.text()).toUtf8());
        m_events.flush();
        ++m_counts[SoakEvent::kindName(e.kind)];
        // A console that links changes nobody's next call; the producer's mark is everyone's.
        QMap<int, int> expectNext;
        if (e.kind == SoakEvent::ConsoleStart && m_lastNext.value(e.studio, -1) >= 0)
            expectNext.insert(e.studio, m_lastNext.value(e.studio));
        if (e.kind == SoakEvent::NextMark && markerLinked(e.console))
            expectNext.insert(e.studio, e.port - 1);
        perform(e);
        if (m_holdConsole > 0 && m_history.size() == 3) {
            if (auto held = m_consoles.find(m_holdConsole); held != m_consoles.end()) {
                say(QStringLiteral("console #%1 is told to hold its window 8 s in a blocking call")
                        .arg(m_holdConsole));
                held->second->command("hold 8000");
            }
        }
        settle(e.text(), settleWindowMs(e), expectNext);
        if (e.kind == SoakEvent::GroupChange || e.kind == SoakEvent::GroupBusOpen)
            keepShowsGroup(e.console);
        if (e.kind == SoakEvent::RingLink && e.how == 1)
            keepShowsGroup(e.other);
        m_expectFlash.reset();
        m_eventFindings.clear();
        for (int p = 1; p <= SoakStation::Pods; ++p) {
            if (m_podNow[p - 1] != m_plan.podLetters(p))
                say(QStringLiteral("the soak's own account of Pod %1 (\"%2\") is not its show's "
                                   "(\"%3\") after event %4")
                        .arg(p)
                        .arg(QString::fromLatin1(m_podNow[p - 1]),
                             QString::fromLatin1(m_plan.podLetters(p)))
                        .arg(m_history.size()));
        }
    }
    m_progress.stop();
    endDue(true);
    qint64 consoleRssEnd = 0;
    for (auto &[id, console] : m_consoles)
        consoleRssEnd = qMax(consoleRssEnd, residentBytes(console->pid()) / 1024);
    const qint64 linehubRssEnd = residentBytes(m_linehub->pid()) / 1024;
    QString kinds;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        kinds += QStringLiteral("%1%2 %3")
                     .arg(kinds.isEmpty() ? "" : ", ")
                     .arg(it.value())
                     .arg(it.key());
    if (m_breaks > 0)
        m_dir.setAutoRemove(false);
    int logged = 0;
    for (const TypedCall &call : std::as_const(m_calls))
        logged += call.ended ? 1 : 0;
    for (const QString &open : m_faults.stillOpen())
        say(QStringLiteral("fault open: %1").arg(open));
    const QString breaks =
        m_breaks == 0 ? QStringLiteral("0 breaks")
                      : QStringLiteral("%1 (%2)").arg(
                            counted(m_breaks, QStringLiteral("break"), QStringLiteral("breaks")),
                            counted(m_faults.count(), QStringLiteral("distinct fault"),
                                    QStringLiteral("distinct faults")));
    const auto text = [](qint64 n, const char *one, const char *many) {
        return counted(n, QLatin1String(one), QLatin1String(many)).toUtf8();
    };
    std::printf("soak: seed %llu, %s (%s), %s (%s, %d checked in their logs; %s), %s, worst settle "
                "%.1f s beyond the dwell (%s), Linehub %lld -> %lld MiB, largest console %lld -> "
                "%lld MiB, %.1f min\n",
                static_cast<unsigned long long>(m_seed),
                text(m_history.size(), "event", "events").constData(), qPrintable(kinds),
                text(m_checks, "check", "checks").constData(),
                text(m_typedStored, "call typed", "calls typed").constData(), logged,
                text(m_flashesSeen, "flash message seen", "flash messages seen").constData(),
                qPrintable(breaks), double(m_worstSettleMs) / 1000.0, qPrintable(m_worstSettleWhat),
                static_cast<long long>(m_linehubRssStart / 1024),
                static_cast<long long>(linehubRssEnd / 1024),
                static_cast<long long>(m_consoleRssStart / 1024),
                static_cast<long long>(consoleRssEnd / 1024), double(m_clock.elapsed()) / 60000.0);
    std::fflush(stdout);
    return m_breaks == 0 ? 0 : 1;
}

namespace {

int runSoak(const QStringList &arguments)
{
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("A whole station through random shows."));
    options.addHelpOption();
    const QCommandLineOption minutesOption(QStringLiteral("minutes"), QStringLiteral("Length."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("The show's seed."),
                                        QStringLiteral("s"));
    const QCommandLineOption buildOption(QStringLiteral("build"),
                                         QStringLiteral("The build tree whose programs run."),
                                         QStringLiteral("dir"));
    const QCommandLineOption keepOption(QStringLiteral("keep-going"),
                                        QStringLiteral("Go on after a break."));
    const QCommandLineOption momentsOption(
        QStringLiteral("moments"),
        QStringLiteral("Every moment of change is one of these kinds (comma-separated)."),
        QStringLiteral("kinds"));
    options.addOptions({minutesOption, seedOption, buildOption, keepOption, momentsOption});
    options.process(arguments);
    bool ok = false;
    const int minutes = options.value(minutesOption).toInt(&ok);
    if (!ok || minutes < 0) {
        say(QStringLiteral("--minutes takes a whole number"));
        return 2;
    }
    quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch()) % 1000000;
    if (options.isSet(seedOption)) {
        seed = options.value(seedOption).toULongLong(&ok);
        if (!ok) {
            say(QStringLiteral("--seed takes a number"));
            return 2;
        }
    }
    // By default the build tree this program belongs to (build/bench/soak).
    const QString buildDir =
        options.isSet(buildOption)
            ? QFileInfo(options.value(buildOption)).absoluteFilePath()
            : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
    QList<SoakEvent::Kind> moments;
    for (const QString &name :
         options.value(momentsOption).split(u',', Qt::SkipEmptyParts)) {
        bool known = false;
        for (int kind = 0; kind < SoakEvent::KindCount; ++kind) {
            if (SoakEvent::kindName(SoakEvent::Kind(kind)) == name.trimmed()) {
                moments << SoakEvent::Kind(kind);
                known = true;
            }
        }
        if (!known) {
            say(QStringLiteral("--moments: no kind of event is called %1").arg(name));
            return 2;
        }
    }
    Soak soak(seed, QDir::cleanPath(buildDir), options.isSet(keepOption), moments);
    return soak.run(minutes);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--silent-peer") == 0 && i + 1 < argc) {
            QCoreApplication app(argc, argv);
            return runSilentPeer(QByteArray(argv[i + 1]).toInt());
        }
        if (qstrcmp(argv[i], "--linehub") == 0) {
            QApplication app(argc, argv);
            return runSoakLinehub(QStringList());
        }
        if (qstrcmp(argv[i], "--child") == 0) {
            QApplication app(argc, argv);
            return runSoakChild(QApplication::arguments());
        }
    }
    QCoreApplication app(argc, argv);
    return runSoak(QCoreApplication::arguments());
}
