// The switch console on a whole console window, against its double (tools/switchsim) on a
// pseudo-terminal: key codes pressing the buttons and row keys in both layouts (seen by the line
// commands the presses send), the lamp messages of each tick, "O&ff" and "&On", and the Pod's own
// port refused.
#include "tests/console/serialsupport/switchsimprocess.h"
#include "tests/console/support/callprobe.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/podsimprocess.h"

#include "console/calls/dialform.h"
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

// A console window (its design, no start-up) with its switch console on COM3; its line commands
// go to a recording link (talent mode, a six-port Pod, studio group 1, row 3 the next call), and
// every row is free.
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
        // Neither screener phone marked: on this six-port studio a marked phone 1 would share
        // the conference hybrid.
        w.MitelPhone1->setChecked(false);
        w.MitelPhone2->setChecked(false);
        probe.take();
    }
    ~SwitchConsole() { qunsetenv("COM3"); }

    // Sends the codes in one write and returns the line commands the console sent once it has
    // read them.
    QStringList press(const QList<int> &codes)
    {
        probe.take();
        if (!box.keysTaken(codes, Wait))
            return {QStringLiteral("(keys not taken)")};
        return probe.take();
    }

    // As press(), for the dial pad's keys: the pad sends its queued codes from its own pump, so
    // this waits until the pad (if one is up) has sent them.
    QStringList pressDial(const QList<int> &codes)
    {
        QStringList sent = press(codes);
        const bool sentAll = QTest::qWaitFor(
            [&] {
                const DialForm *pad = w.dialForm();
                return !pad || pad->dialQueue().isEmpty();
            },
            Wait);
        if (!sentAll)
            return {QStringLiteral("(dial codes not sent)")};
        return sent + probe.take();
    }

    // The digits the shown dial pad has on its number line ("" with no pad up).
    QString dialled() const
    {
        const DialForm *pad = w.dialForm();
        return pad && pad->isVisible() ? pad->Text1->text() : QString();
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
    CallProbe probe{w};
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
    // The key's command for its free row: "N" takes it on hybrid 1, "C" on hybrid 2.
    QTest::newRow("3, ten lines") << 3 << false << QStringList{"N02"};
    QTest::newRow("33, ten lines") << 33 << false << QStringList{"C02"};
    QTest::newRow("3, twenty lines") << 3 << true << QStringList{"N03"};
    QTest::newRow("82, twenty lines") << 82 << true << QStringList{"N00"};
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
    // Line 2 on hybrid 1, line 3 on hybrid 2.
    w.state().LineStatusChar[1] = 'N';
    w.state().LineStatusChar[2] = 'C';
    // 81 and 82 in one write: only the first counts (DROP 1, not HOLD 1).
    QCOMPARE(c.press({81, 82}), QStringList{"F01"});
    QCOMPARE(c.press({82}), QStringList{"H01"});
    QCOMPARE(c.press({84}), QStringList{"F02"});
    QCOMPARE(c.press({85}), QStringList{"H02"});
    // Producer mode on phone 1, line 4 on the phone: DROP 1 and HOLD 1 wear the wide face and
    // serve alone. DROP 2 and HOLD 2 would still send commands if they were pressed.
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    w.MitelPhone1->setChecked(true);
    w.state().LineStatusChar[3] = 'P';
    w.Drop1->setPicture(w.DropLargeUp->picture());
    w.Hold1->setPicture(w.DropLargeUp->picture());
    w.Drop2_Click();
    w.Hold2_Click();
    QCOMPARE(c.probe.take(), (QStringList{"P15", "H02"}));
    QCOMPARE(c.press({84}), QStringList{});
    QCOMPARE(c.press({85}), QStringList{});
    // A disabled button is not pressed.
    w.Hold1->setEnabled(false);
    QCOMPARE(c.press({82}), QStringList{});
    // "&20 Line Mode" toggles the layout at once: 84 is HOLD 1, and back.
    w.Hold1->setEnabled(true);
    w.Line20Mode->trigger();
    QVERIFY(w.Line20Mode->isChecked());
    // (On this six-port studio phone 1 shares the conference hybrid: line 3 is held too.)
    QCOMPARE(c.press({84}), (QStringList{"H02", "H03"}));
    w.Line20Mode->trigger();
    QVERIFY(!w.Line20Mode->isChecked());
    QCOMPARE(c.press({84}), QStringList{});
    QCOMPARE(c.box.badCount(), 0);
}

void SwitchConsoleTest::nextKey()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    // Talent mode, line 4 ready and the next call: NEXT TO MAIN, else NEXT TO CONF.
    w.state().LineStatusChar[3] = 'S';
    QCOMPARE(c.press({88}), QStringList{"N03"});
    w.NextButton->setEnabled(false);
    QCOMPARE(c.press({88}), QStringList{"C03"});
    w.NextToConfButton->setEnabled(false);
    QCOMPARE(c.press({88}), QStringList{});
    // Producer mode on phone 1, line 8 on the phone, line 6 ringing: ANSWER NEXT only. READY
    // would set line 8 ready ("S07"); the key does not press it.
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    w.MitelPhone1->setChecked(true);
    w.state().LineStatusChar[7] = 'P';
    w.state().LineStatusChar[5] = 'R';
    w.LineTime(5)->setCaption(QStringLiteral("10:00:00"));
    w.NextButton->setEnabled(true);
    QCOMPARE(c.press({88}), QStringList{});
    QCOMPARE(shownForm4Caption(w), QString());
    w.NextToConfButton->setEnabled(true);
    QCOMPARE(c.press({88}), QStringList{"P05"});
    QCOMPARE(shownForm4Caption(w), QStringLiteral("Caller Data - Line 6"));
}

void SwitchConsoleTest::dialKeys()
{
    SwitchConsole c;
    Cuebird &w = c.w;
    // No call on the air: nothing, and no dial pad.
    QCOMPARE(c.pressDial({65}), QStringList{});
    QVERIFY(!w.dialForm());
    // Line 2 on hybrid 1, line 5 on hybrid 2: the dial pad comes up on line 2 and dials 5
    // once into it.
    w.state().LineStatusChar[1] = 'N';
    w.state().LineStatusChar[4] = 'C';
    QCOMPARE(c.pressDial({65}), QStringList{"T05"});
    QVERIFY(w.dialForm() && w.dialForm()->isVisible());
    QCOMPARE(w.dialForm()->Combo1->text(), QStringLiteral("Line 2"));
    QCOMPARE(c.dialled(), QStringLiteral("5"));
    // The pad already up: the same window takes the next keys (0, "#").
    const DialForm *pad = w.dialForm();
    QCOMPARE(c.pressDial({70}), QStringList{"T10"});
    QCOMPARE(c.pressDial({72}), QStringList{"T12"});
    QCOMPARE(w.dialForm(), pad);
    QCOMPARE(c.dialled(), QStringLiteral("50#"));
    // DIAL disabled (passive mode, the rights): the box does not get round it.
    w.Dial->setEnabled(false);
    QCOMPARE(c.pressDial({65}), QStringList{});
    QCOMPARE(c.dialled(), QStringLiteral("50#"));
    // A pad closed by hand comes up again at the next key.
    w.Dial->setEnabled(true);
    w.dialForm()->close();
    QTRY_VERIFY(!w.dialForm());
    // Producer mode on phone 1: a call on a screener phone.
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    w.MitelPhone1->setChecked(true);
    QCOMPARE(c.pressDial({65}), QStringList{});
    QVERIFY(!w.dialForm());
    w.state().LineStatusChar[6] = 'P';
    QCOMPARE(c.pressDial({61}), QStringList{"P21"});
    QVERIFY(w.dialForm() && w.dialForm()->isVisible());
    QCOMPARE(w.dialForm()->Combo1->text(), QStringLiteral("Line 7"));
    QCOMPARE(c.dialled(), QStringLiteral("1"));
    QCOMPARE(c.box.badCount(), 0);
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
    QCOMPARE(c.press({33}), QStringList{"N13"});
    QCOMPARE(c.press({85}), QStringList{"N10"});
    QCOMPARE(c.press({39}), QStringList{"N19"});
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
    // The user is told once (with the trace), naming the port.
    QVERIFY(w.messageBox());
    QCOMPARE(w.messageBox()->Label1->caption(),
             QStringLiteral("Lost contact with the Switch Console on COM3!  Check cables and "
                            "settings!"));
    // "O&ff" and "&On" on a device that is gone.
    w.RemoteOff_Click();
    w.RemoteOn_Click();
    QVERIFY(w.RemoteOff->isChecked() && !w.SwitchConsoleTimer->isActive());
}

QTEST_MAIN(SwitchConsoleTest)
#include "tst_switchconsole.moc"
