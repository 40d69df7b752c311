/*
 * Starts, steers and ends the child processes of the soak run: a session bus daemon, the simulated
 * Pods, Linehub and the consoles, the last two being this same executable started with other
 * arguments. Commands go to a child as lines on its standard input; its answers come back through
 * the readyRead handlers, which cut them into lines and set the members that the waiting methods
 * poll with waitUntil(). So a wait needs the event loop to run, and one question at a time is open
 * per child. An EndRecord follows each Linehub and console process and explains an end nobody
 * asked for, with a backtrace where a core was left.
 */
#include "bench/soak/soakprocs.h"
#include "tests/support/processsignal.h"

#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

// Must be called before the process is started, since the modifier only takes effect at the next
// start.
void endWithParent(QProcess &process)
{
    // The modifier runs in the child between fork and exec, where only async-signal-safe calls are
    // allowed: no allocation, no Qt. The death signal and the raised core limit both outlast the
    // exec. The soft limit may go up to the hard one without privilege; with a hard limit of 0
    // there is still no core.
    process.setChildProcessModifier([] {
        leadOwnProcessGroup();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        rlimit core{};
        if (getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            setrlimit(RLIMIT_CORE, &core);
        }
    });
}

// 'T' is a process stopped by a signal, 't' one held by a tracer; both count as stopped.
bool processStopped(qint64 pid)
{
    const char state = processState(pid);
    return state == 'T' || state == 't';
}

namespace {

// Used twice in a report: for the answers kept by EndRecord::output() and for the tail of the
// error file.
constexpr int KeptLines = 5;

// The last `count` lines of the file at `path`.
QStringList lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the last 16 KiB are read, as these files are appended to over the whole run. The seek
    // can land inside a line, so the first line read may be cut; it shows only if fewer than
    // `count` whole lines follow it.
    const qint64 tail = 16384;
    if (file.size() > tail)
        file.seek(file.size() - tail);
    // Blank lines are dropped before counting, so they use up none of the `count`.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(qMax<qsizetype>(0, lines.size() - count));
}

// True for the signals whose default action is to dump core. SIGKILL and SIGTERM are not among
// them, so no core is searched for after those.
bool leavesCore(int signal)
{
    for (int s :
         {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGXCPU, SIGXFSZ, SIGSYS}) {
        if (s == signal)
            return true;
    }
    return false;
}

// The core a process `pid` that ran in `dir` left, as the system's pattern names it, or why
// none is kept here.
QString findCore(const QString &dir, qint64 pid, qint64 startedAt, QString *why)
{
    QFile patternFile(QStringLiteral("/proc/sys/kernel/core_pattern"));
    QString pattern = patternFile.open(QIODevice::ReadOnly)
                          ? QString::fromLocal8Bit(patternFile.readAll()).trimmed()
                          : QString();
    // A pattern that begins with '|' names a program the kernel pipes the core to, so there is no
    // file to look for.
    if (pattern.isEmpty() || pattern.startsWith(u'|')) {
        *why =
            pattern.isEmpty()
                ? QStringLiteral("no core kept: the system's core pattern cannot be read")
                : QStringLiteral("no core kept: the system hands cores to %1").arg(pattern.mid(1));
        return {};
    }
    // The pid is filled in before the other specifiers turn into wildcards, which keeps the search
    // to this process: with pid 42, "core.%e.%p" becomes "core.%e.42" and then "core.*.42".
    pattern.replace(QLatin1String("%p"), QString::number(pid));
    pattern.replace(QLatin1String("%P"), QString::number(pid));
    // The kernel takes a relative pattern from the working directory of the process that crashed,
    // hence `dir`; an absolute pattern ignores it.
    const QFileInfo named(QDir(dir), pattern);
    // Other specifiers (time, name, ...) match any text: the newest core there since it started.
    const QString glob =
        QString(named.fileName())
            .replace(QRegularExpression(QStringLiteral("%.")), QStringLiteral("*"));
    QDir where = named.absoluteDir();
    // The second filter finds cores to which the kernel added ".<pid>" itself. QDir::Time sorts
    // the newest first, so the first name that passes the check below is the one wanted.
    const QStringList names =
        where.entryList({glob, glob + QStringLiteral(".*")}, QDir::Files, QDir::Time);
    for (const QString &name : names) {
        const QFileInfo core(where, name);
        // Pids are reused, so a core older than this run belongs to another process. The second of
        // slack allows for file times that are coarser than the clock read at the start.
        if (core.lastModified().toMSecsSinceEpoch() >= startedAt - 1000)
            return core.absoluteFilePath();
    }
    *why = QStringLiteral("no core found as %1 (the core limit or the folder let none be written)")
               .arg(named.absoluteFilePath());
    return {};
}

} // namespace

// Call once per QProcess, before its first start: the connections stay for all later starts, and
// each one resets the record. The lambdas hold `this` and the process by reference, so both have
// to live as long as signals can arrive.
void EndRecord::watch(QProcess &process, const QString &program, const QString &dir,
                      const QString &errFile)
{
    m_program = program;
    m_dir = dir;
    m_errFile = errFile;
    QObject::connect(&process, &QProcess::started, [this, &process] {
        m_pid = process.processId();
        m_startedAt = QDateTime::currentMSecsSinceEpoch();
        // Clears m_expected too, so an announced end covers one run only and has to be announced
        // again for the next.
        m_expected = m_ended = m_crashed = false;
        m_code = 0;
        m_lastOut.clear();
        m_how.clear();
    });
    QObject::connect(&process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        m_ended = true;
        // After a crash exit on Unix, Qt passes the signal number here instead of an exit status;
        // how() relies on that.
        m_code = code;
        m_crashed = status == QProcess::CrashExit;
    });
    // A program that could not be started (its file being rebuilt, say) is told as such.
    QObject::connect(&process, &QProcess::errorOccurred,
                     [this, &process](QProcess::ProcessError e) {
                         // The other errors either come with finished() or leave the process
                         // running. A failed start never sends finished(), so the end is recorded
                         // here, with its text already in m_how for how() to return as it is.
                         if (e != QProcess::FailedToStart)
                             return;
                         m_expected = false;
                         m_ended = true;
                         m_how = QStringLiteral("did not start: %1").arg(process.errorString());
                     });
}

void EndRecord::output(const QByteArray &line)
{
    m_lastOut << QString::fromLocal8Bit(line);
    if (m_lastOut.size() > KeptLines)
        m_lastOut.removeFirst();
}

// Returns an empty text while the process runs or when its end was expected. The first call after
// an unexpected end builds the report and may block for minutes in gdb; later calls return the
// text kept in m_how until the next start clears it.
QString EndRecord::how()
{
    if (!m_ended || m_expected)
        return {};
    if (!m_how.isEmpty())
        return m_how;
    // A signal is named as the system calls it ("SIGSEGV").
    const char *abbrev = m_crashed ? sigabbrev_np(m_code) : nullptr;
    m_how = m_crashed ? QStringLiteral("killed by signal %1 (SIG%2)")
                            .arg(m_code)
                            .arg(QString::fromLatin1(abbrev ? abbrev : "?"))
                      : QStringLiteral("exited with status %1").arg(m_code);
    m_how += QStringLiteral(" (pid %1)").arg(m_pid);
    const auto lines = [](const QString &title, const QStringList &list) {
        QString out = QStringLiteral("\n      %1:").arg(title);
        if (list.isEmpty())
            out += QStringLiteral(" none");
        // Each line is cut to 300 characters to keep one long answer from swamping the report.
        for (const QString &l : list)
            out += QStringLiteral("\n        ") + l.left(300);
        return out;
    };
    m_how += lines(QStringLiteral("its last answers"), m_lastOut);
    m_how += lines(QStringLiteral("the last lines of %1").arg(QFileInfo(m_errFile).fileName()),
                   lastLines(m_errFile, KeptLines));
    // A plain exit, or a signal that dumps no core, ends the report here, before any search or gdb
    // run.
    if (!m_crashed || !leavesCore(m_code))
        return m_how += QStringLiteral("\n      no core: the end leaves none");
    QString why;
    const QString core = findCore(m_dir, m_pid, m_startedAt, &why);
    if (core.isEmpty())
        return m_how += QStringLiteral("\n      ") + why;
    // The whole output goes to a file beside the core; the report itself quotes only a few frames
    // of it.
    const QString trace = QDir(m_dir).filePath(QStringLiteral("backtrace.txt"));
    QProcess gdb;
    gdb.setStandardOutputFile(trace);
    gdb.setStandardErrorFile(QProcess::nullDevice());
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-batch"), QStringLiteral("-ex"), QStringLiteral("bt"),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt"), m_program, core});
    // False also when gdb is not installed, in which case kill() does nothing and the report says
    // that no backtrace came.
    if (!gdb.waitForFinished(180000)) {
        gdb.kill();
        gdb.waitForFinished();
    }
    QStringList frames;
    QFile traced(trace);
    if (traced.open(QIODevice::ReadOnly)) {
        // The frames of the thread that ended it: the first "bt", before "thread apply all".
        for (const QByteArray &line : traced.readAll().split('\n')) {
            // "thread apply all bt" heads each thread with "Thread N", so the first such line
            // marks the end of the plain "bt".
            if (line.startsWith("Thread "))
                break;
            // At most 12 frames are quoted, counted from the innermost, where the crash happened.
            if (line.startsWith('#') && frames.size() < 12)
                frames << QString::fromLocal8Bit(line);
        }
    }
    m_how += QStringLiteral("\n      core kept: %1").arg(core);
    m_how += frames.isEmpty()
                 ? QStringLiteral("\n      gdb gave no backtrace (%1)").arg(trace)
                 : lines(QStringLiteral("its backtrace (every thread's in %1)").arg(trace), frames);
    return m_how;
}

namespace {
// The longest wait for a child to come up; waits that also watch for NotRunning return sooner if
// it ends.
constexpr int StartWaitMs = 60000;

// Blocks for up to 15 s: 10 s for a clean end, then SIGKILL and 5 s more to reap it. Does nothing
// if the process is not running.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A process stopped by SIGSTOP keeps SIGTERM pending until it is continued, so without this a
    // stopped child would sit out the 10 s and be killed.
    signalProcess(process, SIGCONT);
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}
} // namespace

BusDaemon::~BusDaemon()
{
    endProcess(m_process);
}

// With an empty path the daemon picks its own address; with a path it listens there, so the
// address is the same after restart().
bool BusDaemon::start(QString *error, const QString &socketPath)
{
    m_socketPath = socketPath;
    endWithParent(m_process);
    // Without --nofork the daemon could put itself in the background, and m_process would no
    // longer be the process to signal and end.
    QStringList args{QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")};
    if (!socketPath.isEmpty()) {
        // A daemon that was killed can leave its socket file behind; it is cleared before the new
        // one listens there.
        QFile::remove(socketPath);
        args << QStringLiteral("--address=unix:path=") + socketPath;
    }
    m_process.start(QStringLiteral("dbus-daemon"), args);
    // The wait also ends when the daemon exits, so whether a line is there is checked once more to
    // tell success from failure.
    if (!waitUntil(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
            StartWaitMs) ||
        !m_process.canReadLine()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    // The printed address ends in a guid that is new with each daemon. For a given path the bare
    // address is kept instead, so clients that were handed it can reach a restarted daemon too.
    m_address = QString::fromLocal8Bit(m_process.readLine().trimmed());
    if (!socketPath.isEmpty())
        m_address = QStringLiteral("unix:path=") + socketPath; // without the daemon's guid
    return true;
}

bool BusDaemon::restart(QString *error)
{
    endProcess(m_process);
    // The new process is not stopped, whatever the old one was; a flag left set would make owned()
    // answer false for good.
    m_stalled = false;
    return start(error, m_socketPath);
}

void BusDaemon::stall()
{
    // The flag follows the result of the signal, so a daemon that could not be stopped is still
    // asked by owned().
    m_stalled = signalProcess(m_process, SIGSTOP);
}

void BusDaemon::resume()
{
    signalProcess(m_process, SIGCONT);
    m_stalled = false;
}

bool BusDaemon::owned(const QString &name)
{
    // A stopped daemon answers nothing, and the blocking calls below would hold up the whole run
    // until they timed out.
    if (m_stalled)
        return false;
    // A connection of a daemon that has ended stays disconnected: a new one for each daemon.
    QString watch = QStringLiteral("soak-watch-%1").arg(m_watchers);
    // Qt hands back the existing connection when the name is already known, so repeated polls
    // share one. After a daemon restart "soak-watch-0" is found disconnected and "soak-watch-1"
    // takes its place.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, watch);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(watch);
        watch = QStringLiteral("soak-watch-%1").arg(++m_watchers);
        bus = QDBusConnection::connectToBus(m_address, watch);
    }
    return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
}

// Cuts one established TCP link of process `pid` to `serverPort` from outside, so neither end
// closes it itself. The first ss run finds the link's own port, the second destroys the socket
// with that pair of ports. Destroying sockets needs kernel support and the network admin right.
bool cutTcpLink(qint64 pid, quint16 serverPort, QString *error)
{
    // Standard error is joined to the output so that ss's own complaint ends up in the caller's
    // error text.
    const auto run = [](const QStringList &args, QByteArray *out) {
        QProcess ss;
        ss.start(QStringLiteral("ss"), args);
        const bool done = ss.waitForFinished(10000) && ss.exitStatus() == QProcess::NormalExit &&
                          ss.exitCode() == 0;
        if (!done)
            ss.kill();
        *out = ss.readAllStandardOutput() + ss.readAllStandardError();
        return done;
    };
    const QString port = QString::number(serverPort);
    QByteArray listed;
    if (!run({QStringLiteral("-Htnp"), QStringLiteral("state"), QStringLiteral("established"),
              QStringLiteral("dport"), QStringLiteral("="), port},
             &listed)) {
        *error = QStringLiteral("ss could not list the links: %1")
                     .arg(QString::fromLocal8Bit(listed).simplified());
        return false;
    }
    // "<recv-q> <send-q> 127.0.0.1:<own port> 127.0.0.1:<server port> users:((...,pid=N,...))"
    const QByteArray owner = ",pid=" + QByteArray::number(pid) + ',';
    QString ownPort;
    for (const QByteArray &line : listed.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && line.contains(owner))
            ownPort = QString::fromLatin1(words.at(2).mid(words.at(2).lastIndexOf(':') + 1));
    }
    if (ownPort.isEmpty()) {
        *error = QStringLiteral("it has no link to port %1").arg(port);
        return false;
    }
    QByteArray killed;
    // ss -K prints the sockets it closed and silently passes over those it could not, so a zero
    // exit status proves nothing; the port has to show up in the output. The space after it keeps
    // 4512 from matching 45120.
    if (!run({QStringLiteral("-HtnK"), QStringLiteral("state"), QStringLiteral("established"),
              QStringLiteral("dport"), QStringLiteral("="), port, QStringLiteral("sport"),
              QStringLiteral("="), ownPort},
             &killed) ||
        !killed.contains(':' + ownPort.toLatin1() + ' ')) {
        *error = QStringLiteral("ss -K did not cut it (%1)")
                     .arg(QString::fromLocal8Bit(killed).simplified());
        return false;
    }
    return true;
}

PodProcess::PodProcess(QString program, int type, QString link)
    : m_program(std::move(program)), m_type(type), m_link(std::move(link))
{
    // Output arrives in arbitrary pieces, so an unfinished line stays in m_pending until its
    // newline comes.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            takeLine(m_pending.left(end));
            m_pending.remove(0, end + 1);
        }
    });
}

PodProcess::~PodProcess()
{
    endProcess(m_process);
}

bool PodProcess::start(QString *error)
{
    // Cleared so that the wait below is met by this run's "PTY " line and not by one from an
    // earlier run.
    m_ready = false;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(m_process);
    m_process.start(m_program, {QStringLiteral("--type"), QString::number(m_type),
                                QStringLiteral("--link"), m_link});
    if (!waitUntil([&] { return m_ready || m_process.state() == QProcess::NotRunning; },
                   StartWaitMs) ||
        !m_ready) {
        *error = QStringLiteral("podsim did not start (%1)").arg(m_program);
        return false;
    }
    return true;
}

// The counts per port only go up here, which lets a caller note one and wait for it to rise, as
// Soak::waitAsked() does.
void PodProcess::takeLine(const QByteArray &line)
{
    if (line.startsWith("PTY "))
        m_ready = true;
    // "RX Q05": the host asks port 6. Everything else that crosses the line is let go.
    if (line.size() == 6 && line.startsWith("RX Q"))
        ++m_asked[line.mid(4).toInt() + 1];
}

// Only queues the line; nothing waits for the Pod to act on it.
void PodProcess::command(const QByteArray &line)
{
    m_process.write(line + '\n');
}

LinehubProcess::LinehubProcess(QString dir, QString bus, QStringList ports)
    : m_dir(std::move(dir)), m_bus(std::move(bus)), m_ports(std::move(ports))
{
    // Connected once here, so the reader and the end record serve each later start of the same
    // object.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    m_end.watch(m_process, QCoreApplication::applicationFilePath(), m_dir,
                QDir(m_dir).filePath(QStringLiteral("linehub.out")));
}

LinehubProcess::~LinehubProcess()
{
    stop();
}

// Returns as soon as the process exists, not when it can answer; answers() tells that.
bool LinehubProcess::start(QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINEHUB_DIR"), m_dir);
    // The list counts from 0 and the names from 1: the first port becomes COM1.
    for (int k = 0; k < m_ports.size(); ++k)
        env.insert(QStringLiteral("COM%1").arg(k + 1), m_ports.at(k));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    if (!env.contains(QStringLiteral("QT_NO_GLIB")))
        env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1")); // as the program runs
    m_process.setProcessEnvironment(env);
    endWithParent(m_process);
    m_process.setWorkingDirectory(m_dir);
    const QString out = QDir(m_dir).filePath(QStringLiteral("linehub.out"));
    m_process.setStandardErrorFile(out, QIODevice::Append);
    // Half a line left by a run that was killed would otherwise be glued to the first answer of
    // this one.
    m_pending.clear();
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--linehub")});
    if (!m_process.waitForStarted(StartWaitMs)) {
        *error = QStringLiteral("linehub did not start: ") + m_process.errorString();
        return false;
    }
    return true;
}

void LinehubProcess::stop()
{
    // Has to come before the signal: finished() arrives while endProcess() waits, and how() would
    // report an unannounced end as a fault.
    m_end.expect();
    endProcess(m_process);
}

// The answer must match as a whole line. Since m_answer holds just the latest line, it is cleared
// first so that an equal answer from before cannot pass; the last check separates a match from a
// process that ended.
bool LinehubProcess::ask(const QByteArray &line, const QByteArray &answer, int timeoutMs)
{
    m_answer.clear();
    m_process.write(line + '\n');
    return waitUntil([&] { return m_answer == answer || !running(); }, timeoutMs) &&
           m_answer == answer;
}

bool LinehubProcess::answers(int timeoutMs)
{
    // The number ties the answer to this question: if "look 7" timed out, its late "LOOK 7" does
    // not satisfy "look 8".
    const QByteArray number = QByteArray::number(++m_asked);
    return ask("look " + number, "LOOK " + number, timeoutMs);
}

bool LinehubProcess::apply(int timeoutMs)
{
    return ask("apply", "APPLIED", timeoutMs);
}

// No value means that no answer came in time or the process ended; an empty map means that it
// answered and no line holds data.
std::optional<QMap<int, QByteArray>> LinehubProcess::callerData(int timeoutMs)
{
    m_lastData.clear();
    m_process.write("data\n");
    if (!waitUntil([&] { return !m_lastData.isEmpty() || !running(); }, timeoutMs) ||
        m_lastData.isEmpty())
        return std::nullopt;
    // "DATA <line>=<percent-encoded data> ..." ("DATA" alone when no line holds any).
    QMap<int, QByteArray> data;
    // Percent-encoding keeps spaces out of the data, so splitting at spaces is enough: "DATA
    // 3=a%20b 7=" gives 3 -> "a b" and 7 -> an empty text. The loop starts at 1 to pass over
    // "DATA".
    const QList<QByteArray> words = m_lastData.split(' ');
    for (qsizetype k = 1; k < words.size(); ++k) {
        const qsizetype eq = words.at(k).indexOf('=');
        if (eq > 0)
            data.insert(words.at(k).left(eq).toInt(),
                        QByteArray::fromPercentEncoding(words.at(k).mid(eq + 1)));
    }
    return data;
}

void LinehubProcess::read()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // Data lines are kept apart from m_answer, so they neither replace an answer being waited
        // for nor push other answers out of the end record.
        if (line == "DATA" || line.startsWith("DATA ")) {
            m_lastData = line;
            continue;
        }
        m_answer = line;
        m_end.output(m_answer);
    }
}

// Only prepares the folder, environment and arguments; start() launches the process.
SoakConsoleProcess::SoakConsoleProcess(const SoakConsoleSetup &setup, const QString &dir,
                                       quint16 port, const QString &bus, const QString &artwork)
    : m_setup(setup)
{
    QDir().mkpath(dir);
    // The folder also serves as XDG_RUNTIME_DIR, which has to be accessible to its owner alone.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The ports are pointed at names inside the console's own folder, so it does not open real
    // devices the surrounding environment may name.
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n),
                   QDir(dir).filePath(QStringLiteral("no-device-COM%1").arg(n)));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    m_process.setProcessEnvironment(env);
    const QString errFile = QDir(dir).filePath(QStringLiteral("console.err"));
    m_process.setStandardErrorFile(errFile, QIODevice::Append);
    // A core it leaves is written in its folder.
    m_process.setWorkingDirectory(dir);
    endWithParent(m_process);
    m_end.watch(m_process, QCoreApplication::applicationFilePath(), dir, errFile);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    const bool isBus = setup.kind == ConsoleKind::Bus;
    // Mode 1 goes to TcpTalent alone; bus consoles run in mode 2 like TcpProducer ones.
    m_args = {QStringLiteral("--child"),
              QStringLiteral("--dir"),
              dir,
              QStringLiteral("--link"),
              isBus ? QStringLiteral("bus") : QStringLiteral("tcp"),
              QStringLiteral("--port"),
              QString::number(port),
              QStringLiteral("--group"),
              QString::number(setup.studio),
              QStringLiteral("--mode"),
              setup.kind == ConsoleKind::TcpTalent ? QStringLiteral("1") : QStringLiteral("2"),
              QStringLiteral("--artwork"),
              artwork};
}

SoakConsoleProcess::~SoakConsoleProcess()
{
    end();
}

bool SoakConsoleProcess::start(QString *error)
{
    m_process.start(QCoreApplication::applicationFilePath(), m_args);
    // m_ready is set by read() on the line "READY"; a console that ends first stops the wait
    // early.
    if (!waitUntil([&] { return m_ready || m_process.state() == QProcess::NotRunning; },
                   StartWaitMs) ||
        !m_ready) {
        *error = QStringLiteral("console #%1 did not come up").arg(m_setup.id);
        return false;
    }
    return true;
}

// Works on a stopped console as well, since endProcess() continues it before asking it to end.
void SoakConsoleProcess::end()
{
    m_stopped = false;
    m_end.expect();
    endProcess(m_process);
}

// Freezes the console with SIGSTOP and leaves it alive, unlike LinehubProcess::stop(), which ends
// its process. Lines sent meanwhile wait in the pipe and can be answered after resume().
void SoakConsoleProcess::stop()
{
    signalProcess(m_process, SIGSTOP);
    m_stopped = true;
}

void SoakConsoleProcess::resume()
{
    signalProcess(m_process, SIGCONT);
    m_stopped = false;
}

std::optional<QByteArray> SoakConsoleProcess::look(int timeoutMs)
{
    const QByteArray number = QByteArray::number(++m_asked);
    // The space after the number belongs to the prefix: it keeps "LOOK 7" from matching "LOOK 71"
    // and is cut off with it, so the caller gets only what was seen.
    return ask("look " + number, "LOOK " + number + ' ', timeoutMs);
}

// Returns what follows `prefix`, or no value if the time ran out or the console ended without a
// matching line.
std::optional<QByteArray> SoakConsoleProcess::ask(const QByteArray &line, const QByteArray &prefix,
                                                  int timeoutMs)
{
    m_answer.clear();
    m_process.write(line + '\n');
    if (!waitUntil([&] { return m_answer.startsWith(prefix) || !running(); }, timeoutMs) ||
        !m_answer.startsWith(prefix))
        return std::nullopt;
    return m_answer.mid(prefix.size());
}

void SoakConsoleProcess::read()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        // Removed before m_onLine is called, so a callback that lets events run, and read() with
        // them, does not meet the same line again.
        m_pending.remove(0, end + 1);
        m_end.output(line);
        if (line == "READY") {
            m_ready = true;
        } else {
            // Every line but "READY" lands here, asked for or not, and replaces the one before;
            // m_onLine is what sees them all.
            m_answer = line;
            if (m_onLine)
                m_onLine(line);
        }
    }
}
