// The start-up without a server: the Pod port found among COM1 to COM4 and probed (a Pod
// simulator on a pseudo-terminal), no port at all, a silent Pod, and a saved schedule folder
// that is gone.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/podsimprocess.h"

#include <QFile>
#include <QTest>
#include <QTimer>

class StartupPodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noSettingsFindsThePodOnCom3();
    void noUsablePortStillCompletes();
    void silentPodEndsTheStartUp();
    void missingScheduleFolderGoesOn();
    void savedGroupZeroStartsGroupOne();
};

void StartupPodTest::noSettingsFindsThePodOnCom3()
{
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    ShellConsole console;
    ShellConsole::setComDevice(3, device);
    Cuebird &w = console.load();

    // COM1 twice, COM2, then COM3 opened and probed; the queries for lines 00 to 09 follow.
    QVERIFY(pod.waitForReceived("M"));
    for (int i = 0; i < 10; ++i)
        QVERIFY(pod.waitForReceived(QByteArrayLiteral("Q0") + QByteArray::number(i)));
    QCOMPARE(w.Comm1->commPort(), 3);
    QVERIFY(w.Comm1->portOpen());
    QVERIFY(w.Com3->isChecked());
    QVERIFY(!w.Com1->isChecked() && !w.Com2->isChecked() && !w.Com4->isChecked());
    QCOMPARE(console.message(), QString());

    // The defaults of a console without settings; Writ.inf now exists, empty.
    QCOMPARE(console.settingsBytes(), QByteArray());
    QVERIFY(QFile::exists(console.path(QStringLiteral("Writ.inf"))));
    QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
    QVERIFY(QFile::exists(console.path(QStringLiteral("NoName.txt"))));
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Cuebird - Talent        Studio #1 - ")));
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("      ")));
    DisplayOptionForm &options = w.displayOptionForm();
    for (int k : {2, 3, 5, 11})
        QCOMPARE(options.CheckItem(k)->value(), 1);
    QCOMPARE(options.CheckItem(12)->caption(), QStringLiteral("User"));
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("User"));
    QVERIFY(!w.MitelPhone1->isChecked() && !w.MitelPhone2->isChecked());
    QVERIFY(w.StudioMode->isChecked());
    QCOMPARE(options.MessageGroupSelector->listCount(), 10);
    QCOMPARE(options.MessageGroupSelector->listIndex(), 0);
    QVERIFY(!w.state().ClientIdentity.isEmpty());
    // The inscriptions of hybrid 1 moved once for the narrow faces.
    QTRY_COMPARE(w.Drop1Label->left(), double(float(w.Drop1->width() / 9.4)));
    QVERIFY(w.resizer().isOn());
}

void StartupPodTest::noUsablePortStillCompletes()
{
    ShellConsole console;
    Cuebird &w = console.load();
    QCOMPARE(console.message(), QStringLiteral("No Com Port is available on this Computer!!"));
    QVERIFY(!w.Comm1->portOpen());
    // The start-up went on as with a closed port, to its end.
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
    QVERIFY(!w.state().ClientIdentity.isEmpty());
    QVERIFY(w.standIns().calls().contains(QStringLiteral("NewColumnSetup")));
    // The inscriptions of hybrid 1 moved once for the narrow faces.
    QTRY_COMPARE(w.Drop1Label->left(), double(float(w.Drop1->width() / 9.4)));
    QVERIFY(w.resizer().isOn());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void StartupPodTest::silentPodEndsTheStartUp()
{
    PodsimProcess pod;
    const QString device = pod.start({QStringLiteral("--silent")});
    QVERIFY(!device.isEmpty());
    ShellConsole console;
    ShellConsole::setComDevice(1, device);
    Cuebird &w = console.load();
    QVERIFY(pod.waitForReceived("M"));
    QCOMPARE(console.message(),
             QStringLiteral(
                 "Error communicating with Korval Interface Box!  Check cables and settings!"));
    QCOMPARE(pod.receivedCount("Q00"), 0);
    // Ended at the probe: no mode or remaining options; the port stays open.
    QVERIFY(w.Comm1->portOpen());
    QVERIFY(!w.LabelMoveTimer->isActive());
    QCOMPARE(w.Drop1Label->left(), 45.0);
    QVERIFY(!w.resizer().isOn());
    QVERIFY(!w.state().ClientIdentity.isEmpty());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.isVisible());
}

void StartupPodTest::missingScheduleFolderGoesOn()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(2001);
    r.LinkChoice = 0;
    r.SchedulePath = console.path(QStringLiteral("gone/shows/morning.txt")).toLocal8Bit();
    r.ServerHost = "10.1.2.3";
    r.ServerPort = 2444;
    r.FormHeight = 7100;
    r.FormWidth = 9600;
    r.ColumnShown[2] = -1; // street address too
    r.ColumnWidth[2] = 900;
    r.ColumnOrder[2] = 4;
    r.LogFields[4] = -1;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QVERIFY(console.message().contains(QStringLiteral("NoName.txt")));
    QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
    QVERIFY(QFile::exists(console.path(QStringLiteral("NoName.txt"))));
    // The settings after the schedule still apply and the start-up completes.
    QCOMPARE(w.Winsock1->RemoteHost, QStringLiteral("10.1.2.3"));
    QCOMPARE(w.Winsock1->RemotePort, 2444);
    QCOMPARE(w.state().SavedFormHeight, qint16(7100));
    QCOMPARE(w.state().SavedFormWidth, qint16(9600));
    QVERIFY(w.LineStreetAdd(0)->isVisible());
    QCOMPARE(w.state().ColumnWidths[3], qint16(900));
    QVERIFY(w.state().LogFieldFlags[5]);
    QVERIFY(!w.state().ClientIdentity.isEmpty());
    // The inscriptions of hybrid 1 moved once for the narrow faces.
    QTRY_COMPARE(w.Drop1Label->left(), double(float(w.Drop1->width() / 9.4)));
}

void StartupPodTest::savedGroupZeroStartsGroupOne()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(2001);
    r.LinkChoice = 0;
    r.StudioGroup = 0;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Cuebird - Talent        Studio #1 - ")));
}

QTEST_MAIN(StartupPodTest)
#include "tst_startuppod.moc"
