/*
 * Runs the benchmark's helper programs as child processes and turns what they print into state and
 * callbacks. Each launch first ties the child's life to its parent's; the simulator, the bus
 * daemon and its monitor must then also print something before their start counts as done, and
 * that output arrives through the event loop that waitUntil() runs. The destructors ask a running
 * child to end and kill it only after a time limit.
 */
#include "bench/linehub_load/children.h"

#include "bench/linehub_load/station.h"

#include "platform/eventwait.h"

#include <QDir>

#include <csignal>
#include <sys/prctl.h>

namespace {
constexpr int StartTimeoutMs = 15000;

// A child ends with the load program, however that ends, and never runs on alone.
void endWithParent(QProcess &process)
{
    // The modifier runs in the child between fork and exec, and the setting survives the exec. It
    // has to be installed before start(), as every caller here does.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
} // namespace

PodsimChild::PodsimChild(QObject *parent) : QObject(parent)
{
    connect(&process_, &QProcess::readyReadStandardOutput, this, &PodsimChild::readOutput);
}

PodsimChild::~PodsimChild()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // the end of its input ends it
    if (!process_.waitForFinished(5000))
        process_.kill();
}

bool PodsimChild::start(QString *error)
{
    // Only standard output is parsed; the simulator's errors go straight to this program's own
    // error stream.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(process_);
    process_.start(QStringLiteral(PODSIM_PROGRAM),
                   {QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--pace"),
                    QStringLiteral("--stamp")});
    if (!process_.waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("podsim did not start: ") + process_.errorString();
        return false;
    }
    // device_ is filled by readOutput() when the "PTY " line arrives, so a started process alone
    // is not enough: callers need the device name.
    if (!waitUntil([this] { return !device_.isEmpty(); }, StartTimeoutMs)) {
        *error = QStringLiteral("podsim named no device");
        return false;
    }
    return true;
}

void PodsimChild::command(const QByteArray &lines)
{
    process_.write(lines);
}

int PodsimChild::receivedCount(const QByteArray &message) const
{
    // Counts whole messages that are equal, so "Q0" does not count a received "Q00".
    return int(received_.count(message));
}

void PodsimChild::readOutput()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // A read can end in the middle of a line; the rest stays in pending_ until its newline comes.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("SENT ")) {
            // For "SENT 1234 N02" the search from index 5 finds the space at 9, giving time 1234
            // and message "N02". The message is everything after that space, so it may contain
            // spaces itself.
            const qsizetype space = line.indexOf(' ', 5);
            if (space > 0 && onSent)
                onSent(line.mid(space + 1), line.mid(5, space - 5).toLongLong());
        } else if (line.startsWith("RX ")) {
            received_.append(line.mid(3));
        } else if (line.startsWith("PTY ")) {
            device_ = QString::fromLocal8Bit(line.mid(4));
        }
    }
}

BusChild::BusChild(QObject *parent) : QObject(parent)
{
    connect(&monitor_, &QProcess::readyReadStandardOutput, this, &BusChild::readMonitor);
}

BusChild::~BusChild()
{
    // The monitor goes first, since it is a client of the daemon's bus.
    for (QProcess *process : {&monitor_, &daemon_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

bool BusChild::start(const QString &dir, QString *error)
{
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(daemon_);
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:path=") + QDir(dir).filePath(QStringLiteral("bus"))});
    // The daemon prints its address as one line on standard output; waiting for the whole line
    // means that the readLine() below gets a complete address.
    if (!daemon_.waitForStarted(StartTimeoutMs) ||
        !waitUntil([this] { return daemon_.canReadLine(); }, StartTimeoutMs)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return false;
    }
    address_ = QString::fromLocal8Bit(daemon_.readLine().trimmed());
    return true;
}

bool BusChild::watchDaemonCalls(QString *error)
{
    monitor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(monitor_);
    monitor_.start(QStringLiteral("dbus-monitor"),
                   {QStringLiteral("--address"), address_, QStringLiteral("--monitor"),
                    QStringLiteral("type='method_call',destination='org.freedesktop.DBus'")});
    // It says it has become a watch (its own name's signals) before it counts anything.
    if (!monitor_.waitForStarted(StartTimeoutMs) ||
        !waitUntil([this] { return monitoring_; }, StartTimeoutMs)) {
        *error = QStringLiteral("dbus-monitor did not start: ") + monitor_.errorString();
        return false;
    }
    // Drops calls counted while the monitor was connecting, so the count starts from here.
    calls_ = 0;
    return true;
}

void BusChild::readMonitor()
{
    pending_ += monitor_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("signal ") || line.startsWith("method call "))
            monitoring_ = true;
        // The monitor's own request to become a monitor is not counted, though it does show that
        // the monitor is working.
        if (line.startsWith("method call ") && !line.contains("member=BecomeMonitor"))
            ++calls_;
    }
}

LinehubChild::LinehubChild(QObject *parent) : QObject(parent) {}

LinehubChild::~LinehubChild()
{
    stop();
}

bool LinehubChild::start(const QString &dir, const QString &podDevice, QString *error)
{
    // Passes a socket path inside `dir` as the bus address, so the child does not inherit the
    // user's session bus from the environment.
    return start(dir, podDevice,
                 QStringLiteral("unix:path=") + QDir(dir).filePath(QStringLiteral("no-bus")),
                 error);
}

bool LinehubChild::start(const QString &dir, const QString &podDevice, const QString &busAddress,
                         QString *error)
{
    // Starts from the parent's environment and overrides single entries, so the child keeps things
    // such as PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINEHUB_DIR"), dir);
    // The port number comes from Station::CommPort, so the variable name follows that constant.
    env.insert(QStringLiteral("COM%1").arg(Station::CommPort), podDevice);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its single-instance lock lives here, apart from any Linehub the user runs.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    process_.setProcessEnvironment(env);
    endWithParent(process_);
    process_.setWorkingDirectory(dir);
    process_.setStandardOutputFile(QDir(dir).filePath(QStringLiteral("linehub.out")));
    process_.setStandardErrorFile(QDir(dir).filePath(QStringLiteral("linehub.out")));
    process_.start(QStringLiteral(LINEHUB_PROGRAM), {});
    if (!process_.waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("linehub did not start: ") + process_.errorString();
        return false;
    }
    return true;
}

void LinehubChild::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Ten seconds for an orderly end, then a kill. The last wait lets a killed process be
    // collected before stop() returns; after an orderly end it returns at once.
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(5000);
}
