// The switch console of a console linked over TCP to the built Linehub, whose studio is on a
// six-port Pod ("R9 Module") with "Mitel 1" and without "Hybrid 2": the studio status marks
// "Phone &1", and a line on the conference hybrid shows on both lamps as in use (8, 8); a key
// of the box presses the line's key, whose command reaches the Pod.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "tests/console/serialsupport/switchsimprocess.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/podsimprocess.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Wait = 60000;

// The demo station with its Morning Show (studio 1) moved onto a six-port Pod: lines 1 to 6,
// "Mitel 1" set, "Hybrid 2" clear.
bool seedSixPortStudio(const QString &dir, quint16 port)
{
    if (!seedDemoStation(dir, port, false))
        return false;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(dir + QStringLiteral("/StudioConfig.mdb"));
        ok = db.open();
        QSqlQuery q(db);
        QStringList podPorts;
        for (int k = 7; k <= 30; ++k)
            podPorts << QStringLiteral("\"PodLine %1\" = 0").arg(k);
        QStringList studioLines;
        for (int k = 7; k <= 20; ++k)
            studioLines << QStringLiteral("LineEnabled%1 = 0").arg(k);
        ok = ok &&
             q.exec(QStringLiteral("UPDATE Pods SET \"Pod Type\" = 3, %1 WHERE \"Pod Number\" = 1")
                        .arg(podPorts.join(QStringLiteral(", ")))) &&
             q.exec(QStringLiteral("UPDATE StudioDefs SET Kappa2Enabled = 0, Mitel1Enabled = -1, "
                                   "Mitel2Enabled = 0, %1 WHERE \"Studio Number\" = 1")
                        .arg(studioLines.join(QStringLiteral(", "))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return ok;
}

} // namespace

class SwitchConsoleServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixPortStudioOnPhoneOne();
};

void SwitchConsoleServerTest::sixPortStudioOnPhoneOne()
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    const quint16 port = freeTcpPort();
    QVERIFY(seedSixPortStudio(dir.path(), port));
    PodsimProcess pod;
    QVERIFY(!pod.start({QStringLiteral("--type"), QStringLiteral("3")}).isEmpty());

    QProcess linehub;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LH_PROMPT_LOG"), dir.filePath(QStringLiteral("prompts.log")));
    env.insert(QStringLiteral("COM1"), pod.devicePath());
    for (int n = 2; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), dir.filePath(QStringLiteral("no-pod-%1").arg(n)));
    env.remove(QStringLiteral("LINEHUB_DIR"));
    linehub.setProcessEnvironment(env);
    linehub.setWorkingDirectory(dir.path());
    linehub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    linehub.start(buildPath(QStringLiteral("server/linehub")), {});
    QVERIFY(linehub.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        linehub.terminate();
        if (!linehub.waitForFinished(10000))
            linehub.kill();
    });
    QVERIFY(waitUntilListening(port, Wait));
    QVERIFY(pod.waitForReceived("Q05", 1, Wait));

    SwitchsimProcess box;
    const QString boxDevice = box.start();
    QVERIFY(!boxDevice.isEmpty());
    ShellConsole console;
    ShellConsole::setComDevice(3, boxDevice);
    console.writeSettings(ShellConsole::tcpRecord(port));
    Cuebird &w = console.load();
    QTRY_COMPARE_WITH_TIMEOUT(w.state().StudioPodType, qint16(3), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(w.MitelPhone1->isChecked(), Wait);
    w.RemoteCom3_Click();
    w.RemoteOn_Click();
    QVERIFY(w.RemoteOn->isChecked());

    // Line 1 on the conference hybrid: in use on both lamps while the producer's phone 1 is
    // the studio's Mitel set.
    pod.command("state 1 C");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'C', Wait);
    box.clear();
    QVERIFY(box.waitForLamps(20, Wait));
    QVERIFY(box.lamps().contains("192 8 8"));
    QVERIFY(!box.lamps().contains("192 8 12"));
    QCOMPARE(box.badCount(), 0);

    // The box's key of line 2 presses the row's hybrid-1 key: its command goes through Linehub
    // to the Pod.
    pod.clearReceived();
    w.OnKappa1(1)->setEnabled(true);
    QVERIFY(box.keysTaken({2}, Wait));
    QVERIFY(pod.waitForReceived("N01", 1, Wait));
}

QTEST_MAIN(SwitchConsoleServerTest)
#include "tst_switchconsoleserver.moc"
