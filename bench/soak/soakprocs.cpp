#include "bench/soak/soakprocs.h"

#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

void endWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

namespace {
constexpr int StartWaitMs = 60000;

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT);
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

bool BusDaemon::start(QString *error)
{
    endWithParent(m_process);
    m_process.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
    if (!waitUntil([&] { return m_process.canReadLine() ||
                                m_process.state() == QProcess::NotRunning; },
                   StartWaitMs) ||
        !m_process.canReadLine()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    m_address = QString::fromLocal8Bit(m_process.readLine().trimmed());
    return true;
}

PodProcess::PodProcess(QString program, int type, QString link)
    : m_program(std::move(program)), m_type(type), m_link(std::move(link))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_pending += m_process.readAllStandardOutput();
        if (m_pending.contains("PTY "))
            m_ready = true;
        // Only the device line matters; what crosses the line is let go.
        const qsizetype last = m_pending.lastIndexOf('\n');
        if (last >= 0)
            m_pending.remove(0, last + 1);
    });
}

PodProcess::~PodProcess()
{
    endProcess(m_process);
}

bool PodProcess::start(QString *error)
{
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

void PodProcess::command(const QByteArray &line)
{
    m_process.write(line + '\n');
}

LinehubProcess::LinehubProcess(QString dir, QString bus, QStringList ports)
    : m_dir(std::move(dir)), m_bus(std::move(bus)), m_ports(std::move(ports))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
}

LinehubProcess::~LinehubProcess()
{
    stop();
}

bool LinehubProcess::start(QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINEHUB_DIR"), m_dir);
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
    endProcess(m_process);
}

bool LinehubProcess::ask(const QByteArray &line, const QByteArray &answer, int timeoutMs)
{
    m_answer.clear();
    m_process.write(line + '\n');
    return waitUntil([&] { return m_answer == answer || !running(); }, timeoutMs) &&
           m_answer == answer;
}

bool LinehubProcess::answers(int timeoutMs)
{
    const QByteArray number = QByteArray::number(++m_asked);
    return ask("look " + number, "LOOK " + number, timeoutMs);
}

bool LinehubProcess::apply(int timeoutMs)
{
    return ask("apply", "APPLIED", timeoutMs);
}

void LinehubProcess::read()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_answer = m_pending.left(end);
        m_pending.remove(0, end + 1);
    }
}

SoakConsoleProcess::SoakConsoleProcess(const SoakConsoleSetup &setup, const QString &dir, quint16 port,
                                 const QString &bus, const QString &artwork)
    : m_setup(setup)
{
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n),
                   QDir(dir).filePath(QStringLiteral("no-device-COM%1").arg(n)));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    m_process.setProcessEnvironment(env);
    m_process.setStandardErrorFile(QDir(dir).filePath(QStringLiteral("console.err")),
                                   QIODevice::Append);
    endWithParent(m_process);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    const bool isBus = setup.kind == ConsoleKind::Bus;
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
    if (!waitUntil([&] { return m_ready || m_process.state() == QProcess::NotRunning; },
                   StartWaitMs) ||
        !m_ready) {
        *error = QStringLiteral("console #%1 did not come up").arg(m_setup.id);
        return false;
    }
    return true;
}

void SoakConsoleProcess::end()
{
    m_stopped = false;
    endProcess(m_process);
}

void SoakConsoleProcess::stop()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
    m_stopped = true;
}

void SoakConsoleProcess::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
    m_stopped = false;
}

std::optional<QByteArray> SoakConsoleProcess::look(int timeoutMs)
{
    const QByteArray number = QByteArray::number(++m_asked);
    return ask("look " + number, "LOOK " + number + ' ', timeoutMs);
}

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
        m_pending.remove(0, end + 1);
        if (line == "READY") {
            m_ready = true;
        } else {
            m_answer = line;
            if (m_onLine)
                m_onLine(line);
        }
    }
}
