#include "tests/console/startupsupport/linehubchild.h"

#include "platform/eventwait.h"
#include "tests/support/podsimprocess.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

bool seedDemoStation(const QString &dir, quint16 port, bool passwordRequired,
                     const QStringList &options)
{
    QProcess seed;
    seed.start(buildPath(QStringLiteral("tools/democonfig/democonfig")),
               QStringList{dir, QString::number(port)} + options);
    if (!seed.waitForFinished(60000) || seed.exitCode() != 0)
        return false;
    if (!passwordRequired)
        return true;
    // The switch is the record's last two bytes.
    QFile inf(QDir(dir).filePath(QStringLiteral("Linehub.inf")));
    return inf.open(QIODevice::ReadWrite) && inf.seek(19) && inf.write("\xff\xff", 2) == 2;
}

bool waitUntilListening(quint16 port, int timeoutMs)
{
    // Nothing in this process learns when another one starts listening: a refused probe
    // tries again a tenth of a second later.
    QTcpSocket probe;
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(100);
    const auto connectProbe = [&] {
        probe.abort();
        probe.connectToHost(QHostAddress::LocalHost, port);
    };
    QObject::connect(&retry, &QTimer::timeout, connectProbe);
    QObject::connect(&probe, &QAbstractSocket::errorOccurred, &retry, [&retry] { retry.start(); });
    connectProbe();
    return waitUntil([&] { return probe.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

LinehubChild::~LinehubChild()
{
    stop();
}

bool LinehubChild::start(bool passwordRequired)
{
    // The demo station's configuration and a Linehub.inf on a free port.
    m_port = freeTcpPort();
    if (!seedDemoStation(m_dir.path(), m_port, passwordRequired))
        return false;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LH_PROMPT_LOG"), m_dir.filePath(QStringLiteral("prompts.log")));
    // Its Pods are on COM1 and COM2: devices that are not there.
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n),
                   m_dir.filePath(QStringLiteral("no-pod-COM%1").arg(n)));
    env.insert(QStringLiteral("LINEHUB_ADMIN_PASSWORD"), QStringLiteral("Robin"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.start(buildPath(QStringLiteral("server/linehub")), {});
    if (!m_process.waitForStarted(10000))
        return false;
    return waitUntilListening(m_port, 30000);
}

void LinehubChild::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}
