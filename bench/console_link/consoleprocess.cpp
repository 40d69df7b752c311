/*
 * Starts what a console benchmark measures: a station of simulated Pod and server, and consoles
 * that are this same program run again with "--child". A console's output arrives through read(),
 * which sorts progress lines into fields and keeps the rest as answers to commands. start(), ask()
 * and awaitAnswer() wait on those fields with waitUntil, which lets events run so that read() can
 * fill them.
 */
#include "bench/console_link/consoleprocess.h"

#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/station.h"

#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <csignal>
#include <sys/prctl.h>

namespace {

// As long as the child's own two start-up waits of 60000 ms together.
constexpr int StartWaitMs = 120000;

// Port 0 lets the system pick an unused port; the probe stops listening on return, which frees it
// for the server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The order matters: the port goes into the station's files before the server reads them, and the
// Pod runs first because the server is given its device.
bool BenchStation::start(const QString &dir, QString *error)
{
    makePrivateDir(dir);
    m_port = freePort();
    Station::write(dir, m_port, 1, Lines);
    if (!m_pod.start(error))
        return false;
    bool replied = false;
    m_pod.onSent = [&replied](const QByteArray &message, qint64) {
        replied = replied || message.contains("Line monitor ON");
    };
    if (!m_server.start(dir, m_pod.device(), error))
        return false;
    const bool opened = waitUntil([&] { return replied; }, 30000);
    // The callback writes to a local variable of this function, so it is detached once the wait is
    // over.
    m_pod.onSent = nullptr;
    if (!opened) {
        *error = QStringLiteral("the server never opened the Pod");
        return false;
    }
    // From now on the Pod answers none of the server's queries: nothing mixes with what the
    // benchmark has it report.
    m_pod.command("silent on\n");
    // The wait also ends when the server exits, so that is reported at once instead of after 30 s;
    // the second check tells the two outcomes apart.
    if (!waitUntil([&] { return m_pod.receivedCount("Q00") > 0 || !m_server.running(); },
                   30000) ||
        !m_server.running()) {
        *error = QStringLiteral("the server is not serving (see %1/linehub.out)").arg(dir);
        return false;
    }
    return true;
}

// Only the owner gets access, which is what XDG_RUNTIME_DIR requires of the directory a console is
// given for it.
void makePrivateDir(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ConsoleProcess::ConsoleProcess(const QString &dir, quint16 port, int row)
{
    makePrivateDir(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No direct Pod link and no bus: serial ports that name no device, a bus that is not there.
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n),
                   QDir(dir).filePath(QStringLiteral("no-device-COM%1").arg(n)));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + QDir(dir).filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A console ends with the benchmark, however that ends.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Connected before the process is started, so the first line is not missed.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    m_args = {QStringLiteral("--child"), QStringLiteral("--port"),    QString::number(port),
              QStringLiteral("--row"),   QString::number(row),        QStringLiteral("--dir"),
              dir,                       QStringLiteral("--artwork"), QStringLiteral(ARTWORK_DIR)};
}

ConsoleProcess::~ConsoleProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The console is asked to end first and is killed only if it is still there after five
    // seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

bool ConsoleProcess::start(QString *error)
{
    // On the same monotonic clock as the child's times, so they can be subtracted: spawned at
    // 1000000000 and LOAD at 1250000000 means 250 ms.
    spawnNs = monotonicNs();
    m_process.start(QCoreApplication::applicationFilePath(), m_args);
    // A failure or an exit ends the wait as well, so `ready` is tested again.
    if (!waitUntil([&] { return ready || !failure.isEmpty() || !running(); }, StartWaitMs) ||
        !ready) {
        *error = failure.isEmpty() ? QStringLiteral("it did not come up") : failure;
        return false;
    }
    return true;
}

QList<QByteArray> ConsoleProcess::ask(const QByteArray &command, const QByteArray &last,
                                      int timeoutMs)
{
    // Lines of an earlier command are dropped, or one of them could pass for this answer.
    m_answers.clear();
    m_process.write(command + '\n');
    return awaitAnswer(last, timeoutMs);
}

// Does not clear the list, so after ask() has waited for "ARMED" this can wait for "REPAINTS" and
// returns both. Only the newest line is compared, so `last` must begin the closing line. A timeout
// gives an empty list.
QList<QByteArray> ConsoleProcess::awaitAnswer(const QByteArray &last, int timeoutMs)
{
    const bool answered = waitUntil(
        [&] { return !m_answers.isEmpty() && m_answers.constLast().startsWith(last); },
        timeoutMs);
    return answered ? m_answers : QList<QByteArray>{};
}

void ConsoleProcess::read()
{
    // A chunk can end in the middle of a line: "GREEN 12" is kept until "34\n" arrives and is then
    // read as 1234.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QList<QByteArray> words = line.split(' ');
        const QByteArray &word = words.at(0);
        if (word == "LOAD") {
            loadNs = words.value(1).toLongLong();
        } else if (word == "GREEN") {
            greenNs = words.value(1).toLongLong();
        } else if (word == "ROWS") {
            rows = words.value(1).toInt();
        } else if (word == "RSS") {
            rssKiB = words.value(1).toLongLong();
        } else if (word == "READY") {
            ready = true;
        } else if (word == "PAINT") {
            paints.append({words.value(1).isEmpty() ? '?' : words.value(1).at(0),
                           words.value(2).toLongLong()});
        } else if (word == "OTHER") {
            otherPaints = words.value(1).toInt();
        } else if (word == "FAIL") {
            // The reason contains spaces, so it is cut from the whole line after "FAIL " and not
            // taken from the split words.
            failure = QString::fromUtf8(line.mid(5));
        } else {
            m_answers.append(line);
        }
    }
}
