// The switch console on a whole console window, against its double (tools/switchsim) on a
// pseudo-terminal: key codes pressing the buttons and row keys in both layouts, the lamp
// messages of each tick, "O&ff" and "&On", and the Pod's own port refused.
#include "tests/console/serialsupport/switchsimprocess.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/podsimprocess.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Wait = 20000;

// A console window (its design, no start-up) with its switch console on COM3.
struct SwitchConsole {
    SwitchConsole()
    {
        device = box.start();
        qputenv("COM3", device.toLocal8Bit());
        w.RemoteCom3_Click();
        w.RemoteOn_Click();
        // Call control's buttons as an enabled talent console shows them.
        for (PictureBox *b : {w.Drop1, w.Drop2, w.Hold1, w.Hold2, w.NextButton,
                              w.NextToConfButton, w.Dial})
            b->setEnabled(true);
        w.Drop1->setPicture(w.DropSmallUp->picture());
        w.Hold1->setPicture(w.DropSmallUp->picture());
        for (int i = 0; i < 10; ++i) {
            w.OnKappa1(i)->setVisible(true);
            w.OnKappa1(i)->setEnabled(true);
            w.OnKappa2(i)->setVisible(true);
            w.OnKappa2(i)->setEnabled(true);
        }
        w.state().LineStatusChar = QByteArray(10, 'F');
        w.standIns().clear();
    }
    ~SwitchConsole() { qunsetenv("COM3"); }

    // Sends the codes in one write and returns what the console pressed once it has read them.
    QStringList press(const QList<int> &codes)
    {
        w.standIns().clear();
        if (!box.keysTaken(codes, Wait))
            return {QStringLiteral("(keys not taken)")};
        return w.standIns().calls();
    }

    // The ten messages of one tick once `want` has come: from the first message that starts a
    // tick (address 192) after it.
    QByteArrayList tickWith(const QByteArray &want)
    {
        box.clear();
        if (!QTest::qWaitFor([&] { return box.lamps().contains(want); }, Wait))
            return {};
        box.clear();
        if (!box.waitForLamps(20))
            return {};
        const QByteArrayList lamps = box.lamps();
        for (qsizetype k = 0; k + 10 <= lamps.size(); ++k) {
            if (lamps[k].startsWith("192 "))
                return lamps.mid(k, 10);
        }
        return {};
    }

    SwitchsimProcess box;
    QString device;
    ConsoleHarness h;
    Cuebird &w = h.start();
};

} // namespace

class SwitchConsoleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowKeys_data();
    void rowKeys();
    void dropAndHoldKeys();
    void nextKey();
    void dialKeys();
    void lampsOfATick();
    void sixPortStudioOnPhoneOne();
    void offThenOnSendsOnlyLamps();
    void thePodsPortIsRefused();
    void twentyRows();
    void boxGoesAway();
};

void SwitchConsoleTest::initTestCase()
{
    QVERIFY(QFileInfo(buildPath(QStringLiteral("tools/switchsim/switchsim"))).isExecutable());
}

void SwitchConsoleTest::rowKeys_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("line20");
    QTest::addColumn<QStringList>("pressed");
    QTest::newRow("3, ten lines") << 3 << false << QStringList{"OnKappa1_Click(2)"};
    QTest::newRow("33, ten lines") << 33 << false << QStringList{"OnKappa2_Click(2)"};
    QTest::newRow("3, twenty lines") << 3 << true << QStringList{"OnKappa1_Click(3)"};
    QTest::newRow("82, twenty lines") << 82 << true << QStringList{"OnKappa1_Click(0)"};
    // A ten-row console has no rows 10 and up: nothing is pressed.
    QTest::newRow("33, twenty lines, ten rows") << 33 << true << QStringList{};
    QTest::newRow("85, twenty lines, ten rows") << 85 << true << QStringList{};
    QTest::newRow("hidden row") << 5 << false << QStringList{};
    QTest::newRow("disabled key") << 7 << false << QStringList{};
    QTest::newRow("hybrid-2 key of a hidden row") << 35 << false << QStringList{};
}

void SwitchConsoleTest::rowKeys()
{
    QFETCH(int, code);
    QFETCH(bool, line20);
    QFETCH(QStringList, pressed);
    SwitchConsole c;
    QVERIFY(!c.device.isEmpty());
    Cuebird &w = c.w;
    w.Line20Mode->setChecked(line20);
    w.OnKappa1(4)->setVisible(false);
    w.OnKappa1(6)->setEnabled(false);
    QCOMPARE(c.press({code}), pressed);
    QCOMPARE(c.box.badCount(), 0);
}

void SwitchConsoleTest::dropAndHoldKeys()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    // 81 and 82 in one write: only the first counts.
    QCOMPARE(c.press({81, 82}), QStringList{"Drop1_Click"});
    QCOMPARE(c.press({82}), QStringList{"Hold1_Click"});
    QCOMPARE(c.press({84}), QStringList{"Drop2_Click"});
    QCOMPARE(c.press({85}), QStringList{"Hold2_Click"});
    // Producer mode: DROP 1 and HOLD 1 wear the wide face and serve alone.
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    w.Drop1->setPicture(w.DropLargeUp->picture());
    w.Hold1->setPicture(w.DropLargeUp->picture());
    QCOMPARE(c.press({84}), QStringList{});
    QCOMPARE(c.press({85}), QStringList{});
    // A disabled button is not pressed.
    w.Hold1->setEnabled(false);
    QCOMPARE(c.press({82}), QStringList{});
    // "&20 Line Mode" toggles the layout at once: 84 is HOLD 1, and back.
    w.Hold1->setEnabled(true);
    w.Line20Mode->trigger();
    QVERIFY(w.Line20Mode->isChecked());
    QCOMPARE(c.press({84}), QStringList{"Hold1_Click"});
    w.Line20Mode->trigger();
    QVERIFY(!w.Line20Mode->isChecked());
    QCOMPARE(c.press({84}), QStringList{});
    QCOMPARE(c.box.badCount(), 0);
}

void SwitchConsoleTest::nextKey()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    QCOMPARE(c.press({88}), QStringList{"NextButton_Click"});
    w.NextButton->setEnabled(false);
    QCOMPARE(c.press({88}), QStringList{"NextToConfButton_Click"});
    w.NextToConfButton->setEnabled(false);
    QCOMPARE(c.press({88}), QStringList{});
    // Producer mode: ANSWER NEXT only.
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    w.NextButton->setEnabled(true);
    QCOMPARE(c.press({88}), QStringList{});
    w.NextToConfButton->setEnabled(true);
    QCOMPARE(c.press({88}), QStringList{"NextToConfButton_Click"});
}

void SwitchConsoleTest::dialKeys()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    // No call on the air: nothing.
    QCOMPARE(c.press({65}), QStringList{});
    w.state().LineStatusChar[1] = 'N';
    w.state().LineStatusChar[4] = 'C';
    QCOMPARE(c.press({65}), QStringList{"DialForm.DialButton_Click(5)"});
    QCOMPARE(c.press({70}), QStringList{"DialForm.DialButton_Click(0)"});
    QCOMPARE(c.press({72}), QStringList{"DialForm.DialButton_Click(11)"});
    // DIAL disabled (passive mode, the rights): the box does not get round it.
    w.Dial->setEnabled(false);
    QCOMPARE(c.press({65}), QStringList{});
    // Producer mode: a call on a screener phone.
    w.Dial->setEnabled(true);
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    QCOMPARE(c.press({65}), QStringList{});
    w.state().LineStatusChar[6] = 'P';
    QCOMPARE(c.press({61}), QStringList{"DialForm.DialButton_Click(1)"});
}

void SwitchConsoleTest::lampsOfATick()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    w.state().LineStatusChar[2] = 'R';
    const QByteArrayList tick = c.tickWith("194 16 16");
    QCOMPARE(tick.size(), 10);
    QCOMPARE(tick.at(2), QByteArray("194 16 16"));
    for (int r : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        QCOMPARE(tick.at(r), QByteArray::number(192 + r) + " 0 0");

    w.state().LineStatusChar[0] = 'N';
    QCOMPARE(c.tickWith("192 12 8").value(0), QByteArray("192 12 8"));
    w.state().LineStatusChar[0] = 'C';
    QCOMPARE(c.tickWith("192 8 12").value(0), QByteArray("192 8 12"));
    // A hidden row's lamps are off.
    w.OnKappa1(2)->setVisible(false);
    QCOMPARE(c.tickWith("194 0 0").value(2), QByteArray("194 0 0"));
    QCOMPARE(c.box.badCount(), 0);
}

void SwitchConsoleTest::sixPortStudioOnPhoneOne()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    w.state().StudioPodType = 3;
    w.MitelPhone1->setChecked(true);
    w.state().LineStatusChar[0] = 'C';
    QCOMPARE(c.tickWith("192 8 8").value(0), QByteArray("192 8 8"));
    w.MitelPhone1->setChecked(false);
    QCOMPARE(c.tickWith("192 8 12").value(0), QByteArray("192 8 12"));
    QCOMPARE(c.box.badCount(), 0);
}

void SwitchConsoleTest::offThenOnSendsOnlyLamps()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    QVERIFY(c.box.waitForLamps(10));
    w.RemoteOff_Click();
    QVERIFY(w.RemoteOff->isChecked() && !w.RemoteOn->isChecked());
    QVERIFY(!w.SwitchConsoleTimer->isActive());
    QVERIFY(!w.Comm2->portOpen());
    QTest::qWait(300);
    c.box.clear();
    w.RemoteOn_Click();
    QVERIFY(w.RemoteOn->isChecked() && !w.RemoteOff->isChecked());
    QVERIFY(c.box.waitForLamps(30));
    for (const QByteArray &line : c.box.lines())
        QVERIFY2(line.startsWith("LAMP "), line.constData());
}

void SwitchConsoleTest::thePodsPortIsRefused()
{
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    qputenv("COM1", device.toLocal8Bit());
    qputenv("COM2", device.toLocal8Bit());
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.PortOn_Click();
    QVERIFY(w.Comm1->portOpen());
    w.RemoteCom2_Click();
    w.RemoteOn_Click();
    qunsetenv("COM1");
    qunsetenv("COM2");
    MyMsgbox *box = w.messageBox();
    QVERIFY(box);
    QCOMPARE(box->Label1->caption(), QStringLiteral("Could Not Open Switch Console Port"));
    QVERIFY(w.RemoteOff->isChecked() && !w.RemoteOn->isChecked());
    QVERIFY(!w.SwitchConsoleTimer->isActive());
    QVERIFY(!w.Comm2->portOpen());
    QVERIFY(w.Comm1->portOpen());
}

void SwitchConsoleTest::twentyRows()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    // A studio of twenty lines, every one on a Pod port, as its studio status leaves the
    // display options: the twenty-row screen.
    DisplayOptionForm &options = w.displayOptionForm();
    for (int k = 0; k < 20; ++k) {
        if (!options.LineCheck.exists(k)) {
            options.LineCheck.load(k);
            options.connectLineCheck(k);
        }
        w.state().DisplayOptionsLoading = true;
        options.LineCheck(k)->setValue(1);
        w.state().DisplayOptionsLoading = false;
    }
    w.state().NumLines = 20;
    w.RedefineScreen();
    QCOMPARE(w.OnKappa1.count(), 20);
    QCOMPARE(w.state().VisibleRows, qint16(20));
    for (int i = 0; i < 20; ++i) {
        QVERIFY(w.OnKappa1(i)->isVisible());
        w.OnKappa1(i)->setEnabled(true);
    }
    QByteArray letters(20, 'F');
    letters[0] = 'R';  // line 1 ringing
    letters[10] = 'H'; // line 11 held
    letters[19] = 'S'; // line 20 ready
    w.state().LineStatusChar = letters;
    w.Line20Mode->trigger();

    // One tick: twenty messages, rows 0 and 10 both at 254, rows 9 and 19 both at 200.
    c.box.clear();
    QVERIFY(c.box.waitForLamps(60));
    const QByteArrayList lamps = c.box.lamps();
    qsizetype start = -1;
    for (qsizetype k = 0; k + 20 <= lamps.size() && start < 0; ++k) {
        if (lamps[k] == "254 16 24" && lamps[k + 1] == "192 0 0")
            start = k;
    }
    QVERIFY(start >= 0);
    const QByteArrayList tick = lamps.mid(start, 20);
    QCOMPARE(tick.count("254 16 24"), 2);
    QCOMPARE(tick.at(10), QByteArray("254 16 24"));
    QCOMPARE(tick.count("200 0 88"), 2);
    QCOMPARE(tick.at(9), QByteArray("200 0 88"));
    QCOMPARE(tick.at(19), QByteArray("200 0 88"));
    QCOMPARE(tick.at(11), QByteArray("192 0 0"));
    QCOMPARE(c.box.badCount(), 0);

    // Keys of the twenty-line layout reach rows 10 and up.
    QCOMPARE(c.press({33}), QStringList{"OnKappa1_Click(13)"});
    QCOMPARE(c.press({85}), QStringList{"OnKappa1_Click(10)"});
    QCOMPARE(c.press({39}), QStringList{"OnKappa1_Click(19)"});
    QCOMPARE(c.press({40}), QStringList{});
    // A hidden row sends no lamp message in this layout.
    w.state().DisplayOptionsLoading = true;
    options.LineCheck(19)->setValue(0);
    w.state().DisplayOptionsLoading = false;
    w.RedefineScreen();
    QVERIFY(!w.OnKappa1(19)->isVisible());
    c.box.clear();
    QVERIFY(c.box.waitForLamps(60));
    // Row 9 still sends position 200, the hidden row 19 neither its message nor its lamp.
    QVERIFY(c.box.lamps().contains("200 0 0"));
    QVERIFY(!c.box.lamps().contains("200 0 88"));
}

void SwitchConsoleTest::boxGoesAway()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    c.h.recordTraces();
    QVERIFY(c.box.waitForLamps(10));
    c.box.kill();
    // The port is closed at its first failure and the failure traced once; the console goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Comm2->portOpen(), Wait);
    int failures = 0;
    for (const QString &t : c.h.traces())
        failures +=
            t.startsWith(QStringLiteral("Cuebird_Comm2_OnComm Error - Serial port COM3 failed"));
    QCOMPARE(failures, 1);
    // "O&ff" and "&On" on a device that is gone.
    w.RemoteOff_Click();
    w.RemoteOn_Click();
    QVERIFY(w.RemoteOff->isChecked() && !w.SwitchConsoleTimer->isActive());
}

QTEST_MAIN(SwitchConsoleTest)
#include "tst_switchconsole.moc"
