#include "tests/console/startupsupport/linehubchild.h"

#include "tests/support/podsimprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

quint16 freeTcpPort()
{
    QTcpServer spare;
    spare.listen(QHostAddress::LocalHost, 0);
    const quint16 port = spare.serverPort();
    spare.close();
    return port;
}

LinehubChild::~LinehubChild()
{
    stop();
}

bool LinehubChild::start(bool passwordRequired)
{
    // The demo station's configuration and a Linehub.inf on a free port, "&Password Required"
    // off; the switch is the record's last two bytes.
    m_port = freeTcpPort();
    QProcess seed;
    seed.start(buildPath(QStringLiteral("tools/democonfig/democonfig")),
               {m_dir.path(), QString::number(m_port)});
    if (!seed.waitForFinished(30000) || seed.exitCode() != 0)
        return false;
    if (passwordRequired) {
        QFile inf(m_dir.filePath(QStringLiteral("Linehub.inf")));
        if (!inf.open(QIODevice::ReadWrite) || !inf.seek(19) || inf.write("\xff\xff", 2) != 2)
            return false;
    }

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
    // Nothing in this process wakes up when the child starts listening: poll.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void LinehubChild::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}
