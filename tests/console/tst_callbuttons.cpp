// Call control on a real console window, its commands caught by a recording link: the
// next-caller choice, the next and answer buttons, drop and hold, the hybrid keys, remote next
// and the Pod's key events.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/recordinglink.h"

#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"

#include <QTest>
#include <QTimer>

namespace {

const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The mouse as the window system moves it: events go to the control's window at a pixel, so
// that the press reaches the widget under it and the release the widget that took the press.
QWindow *windowOf(const Control *c)
{
    return c->widget()->window()->windowHandle();
}
QPoint pixelOf(const Control *c, QPoint at = {})
{
    const QWidget *widget = c->widget();
    return widget->mapTo(widget->window(), at.isNull() ? widget->rect().center() : at);
}
void clickLineCheck(CheckBox *box)
{
    const QPoint at(6, box->widget()->height() / 2);
    QTest::mouseClick(windowOf(box), Qt::LeftButton, {}, pixelOf(box, at));
}

// A talent console of studio group 2 linked over TCP (its socket replaced by a recording
// link), Pod type 1, ten free rows, no mark; the clock tick stopped, so only what a test runs
// changes the rows.
struct Calls {
    Calls()
    {
        Cuebird &w = harness.start();
        w.Timer1->stop();
        w.WinsockMenu->setChecked(true);
        w.StudioMode->setChecked(true);
        w.ScreenerMode->setChecked(false);
        w.MitelPhone1->setChecked(true);
        w.MitelPhone2->setChecked(false);
        ConsoleState &s = w.state();
        s.CurrentStudioGroup = 2;
        s.StudioPodType = 1;
        s.LineStatusChar = QByteArray(10, 'F');
        s.NextCallLine = -1;
        s.NextCallFixed = false;
        for (int i = 0; i < 10; ++i) {
            w.LineTime(i)->setCaption(QString());
            w.LineStatus(i)->setCaption(QString());
            w.DataRow(i)->setPicture(w.DataRowWhite->picture());
        }
        w.setLineLink(&link);
        harness.recordTraces();
    }
    ~Calls() { harness.window().setLineLink(nullptr); }
    Cuebird &w() { return harness.window(); }

    void producer()
    {
        w().StudioMode->setChecked(false);
        w().ScreenerMode->setChecked(true);
    }
    // Line i rings, its icons on and the blink running from its first phase.
    void ringing(int i)
    {
        row(i, 'R');
        w().KappaPictureSet(i, 3, 3);
        w().Timer5->setInterval(400);
        w().Timer5->start();
    }
    void row(int i, char letter, const char *time = "")
    {
        w().state().LineStatusChar[i] = letter;
        w().LineTime(i)->setCaption(QString::fromLatin1(time));
    }
    // The commands sent over TCP, as the Pod would get them from Linehub: "4:N03/0" is kind 4
    // with Buffer "N", line 3, AltInfo 0.
    QStringList sent()
    {
        QStringList out;
        for (const CommandPacket &p : std::as_const(link.packets))
            out << QStringLiteral("%1:%2%3/%4")
                       .arg(p.CMD)
                       .arg(QString::fromLatin1(p.Buffer))
                       .arg(p.LineNo == 255 ? QStringLiteral("-")
                                            : QString::number(p.LineNo).rightJustified(2, '0'))
                       .arg(p.AltInfo);
        link.clear();
        return out;
    }
    QString band(int i)
    {
        const Picture &p = w().DataRow(i)->picture();
        if (p == w().DataRowGreen->picture())
            return QStringLiteral("green");
        if (p == w().DataRowRed->picture())
            return QStringLiteral("red");
        if (p == w().DataRowWhite->picture())
            return QStringLiteral("white");
        return QStringLiteral("other");
    }

    ConsoleHarness harness;
    RecordingLink link;
};

} // namespace

class TestCallButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The next-caller choice.
    void findNextMarksTheLongestReadyRow();
    void findNextTiesAndTheFirstSecond();
    void findNextMovesAndDropsTheMark();
    void findNextHoldsOffWhileFixedOrOnThePhoneSystem();
    void findNextWithTheNextBarDisabled();
    void findNextOnTheDirectLinkAndTheBus();
    void findNextLetsAStaleMarkGo();
    void findNextPassesOverABadCell();
    void findNextOnAClosedSocket();
    // The next and answer buttons.
    void nextToMainAndConf();
    void nextSkipsALineInUseElsewhere();
    void readySetsThePhonesRowsReady();
    void answerNextTakesTheLongestRinging();
    void answerNextWithoutPhoneOrRinging();
    void phoneSystemSendsOneCallAction_data();
    void phoneSystemSendsOneCallAction();
    void callActionOnAClosedSocketIsTraced();
    void nextBarMenuToggles();
    // Drop and hold.
    void dropAndHoldOverTcp();
    void producerDropTwo();
    // The hybrid keys.
    void talentKeys();
    void producerKeyOneOpensCallerData();
    void producerKeyTwoAsksForTheNextCall();
    void producerKeyTwoOnTheDirectLink();
    void producerKeyTwoOverTheBus();
    void keysOutsideTheRowsDoNothing();
    void hiddenRowTakesItsIconsAlong();
    void blinkingIconTakesEveryClick();
    // Remote next and key events.
    void remoteNextSwitchesAndRepeats();
    void remoteNextStopsOnATwoPodType();
    void keyEvents_data();
    void keyEvents();
    void nextKeyPressesConfWhenMainIsDisabled();
};

// ---- The next-caller choice

void TestCallButtons::findNextMarksTheLongestReadyRow()
{
    Calls c;
    c.row(2, 'S', "0:00:05");
    c.row(5, 'S', "0:01:10");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(5));
    QVERIFY(!c.w().state().NextCallFixed);
    QCOMPARE(c.w().LineStatus(5)->caption(), QStringLiteral("Next"));
    QCOMPARE(c.band(5), QStringLiteral("green"));
    QCOMPARE(c.link.wires, QList<QByteArray>{hex("0404 08 05 02 00 00 FF 0000 0505")});
    // The same choice again: nothing redrawn, nothing sent.
    c.link.clear();
    c.w().FindNext();
    QVERIFY(c.link.wires.isEmpty());
}

void TestCallButtons::findNextTiesAndTheFirstSecond()
{
    Calls c;
    c.row(3, 'S', "0:00:07");
    c.row(6, 'S', "0:00:07");
    c.row(8, 'S', "0:00:00");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(3));
    c.link.clear();
    // Equal times keep the lower row.
    c.row(3, 'S', "0:00:08");
    c.row(6, 'S', "0:00:08");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(3));
    QVERIFY(c.link.wires.isEmpty());
    // A row just made ready is chosen only when it has waited longest.
    c.row(8, 'S', "0:00:09");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(8));
}

void TestCallButtons::findNextMovesAndDropsTheMark()
{
    Calls c;
    c.row(1, 'S', "0:00:03");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(1));
    // Row 1 goes on the air while still marked; row 4 is ready longer: the mark moves and row
    // 1 gets the on-air look back.
    c.row(1, 'N', "0:00:01");
    c.row(4, 'S', "0:00:20");
    c.sent();
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(4));
    QCOMPARE(c.band(1), QStringLiteral("red"));
    QCOMPARE(c.w().LineStatus(1)->caption(), QStringLiteral("On Air"));
    QCOMPARE(c.sent(), QStringList{"8:04/0"});
    // No ready row left: the mark goes and the server is told "none".
    c.row(4, 'H', "0:00:01");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(-1));
    QCOMPARE(c.band(4), QStringLiteral("white"));
    QCOMPARE(c.w().LineStatus(4)->caption(), QStringLiteral("Held"));
    QCOMPARE(c.link.wires, QList<QByteArray>{hex("0404 08 FF 02 00 00 FF 0000 0505")});
}

void TestCallButtons::findNextHoldsOffWhileFixedOrOnThePhoneSystem()
{
    Calls c;
    c.row(2, 'S', "0:00:30");
    c.row(7, 'S', "0:05:00");
    c.w().state().NextCallLine = 2;
    c.w().state().NextCallFixed = true;
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(2));
    QVERIFY(c.link.wires.isEmpty());

    c.w().state().NextCallFixed = false;
    c.w().state().NextCallLine = -1;
    c.w().state().StudioPodType = 4;
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(-1));
    QCOMPARE(c.w().LineStatus(7)->caption(), QString());
    QVERIFY(c.link.wires.isEmpty());
}

void TestCallButtons::findNextWithTheNextBarDisabled()
{
    Calls c;
    c.w().NextBarDisable->trigger();
    QVERIFY(c.w().NextBarDisable->isChecked());
    c.row(2, 'S', "0:00:04");
    c.w().FindNext();
    QCOMPARE(c.w().LineStatus(2)->caption(), QStringLiteral("Next"));
    QCOMPARE(c.band(2), QStringLiteral("white"));
}

void TestCallButtons::findNextOnTheDirectLinkAndTheBus()
{
    Calls c;
    c.w().WinsockMenu->setChecked(false);
    c.row(6, 'S', "0:00:02");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(6));
    QCOMPARE(c.w().LineStatus(6)->caption(), QStringLiteral("Next"));
    QCOMPARE(c.link.attempts, 0);

    c.w().NetworkConnectionOption->setChecked(true);
    c.row(6, 'F');
    c.row(3, 'S', "0:00:02");
    c.w().FindNext();
    QCOMPARE(c.link.calls, QStringList{"SetNextCall(4, 2)"});
    c.row(3, 'F');
    c.w().FindNext();
    QCOMPARE(c.link.calls, (QStringList{"SetNextCall(4, 2)", "SetNextCall(0, 2)"}));
}

void TestCallButtons::findNextLetsAStaleMarkGo()
{
    Calls c;
    // The screen was rebuilt for fewer lines under a mark.
    c.w().state().NextCallLine = 14;
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(-1));
    QVERIFY(c.harness.traces().isEmpty());
    // Nothing was marked, so nothing is sent for the mark that went.
    QVERIFY(c.link.wires.isEmpty());
    // A fixed one too: the choice runs again.
    c.w().state().NextCallLine = 14;
    c.w().state().NextCallFixed = true;
    c.row(0, 'S', "0:00:01");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(0));
    QVERIFY(!c.w().state().NextCallFixed);
    // The server's "none" over a mark from outside: the choice runs again.
    c.row(0, 'F');
    c.w().state().NextCallLine = -1;
    c.w().state().NextCallFixed = true;
    c.row(5, 'S', "0:00:03");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(5));
}

void TestCallButtons::findNextPassesOverABadCell()
{
    Calls c;
    c.row(1, 'S', "");
    c.row(2, 'S', "later");
    c.row(4, 'S', "0:00:02");
    c.w().FindNext();
    QCOMPARE(c.w().state().NextCallLine, qint16(4));
    QVERIFY(c.harness.traces().isEmpty());
}

void TestCallButtons::findNextOnAClosedSocket()
{
    Calls c;
    c.w().setLineLink(nullptr);
    c.row(1, 'S', "0:00:02");
    c.w().FindNext();
    QVERIFY(c.w().messageBox() && c.w().messageBox()->isVisible());
    QCOMPARE(c.w().messageBox()->Label1->caption(), NotConnected);
    QVERIFY(c.harness.traces().isEmpty());
}

// ---- Next and answer

void TestCallButtons::nextToMainAndConf()
{
    Calls c;
    // No row marked: nothing.
    c.w().NextButton_Click();
    c.w().NextToConfButton_Click();
    QCOMPARE(c.sent(), QStringList{});
    c.w().state().NextCallLine = 7;
    c.row(7, 'S');
    c.w().NextButton_Click();
    QCOMPARE(c.link.packets.value(0).Bank, quint8(0));
    QCOMPARE(c.sent(), QStringList{"4:N07/0"});
    c.w().NextToConfButton_Click();
    QCOMPARE(c.link.packets.value(0).Bank, quint8(1));
    QCOMPARE(c.sent(), QStringList{"4:N07/1"});
    QCOMPARE(c.w().PendingCommand, QByteArray("C07"));
    // A mark left on a line that went free: clicked, NEXT TO MAIN and NEXT TO CONF send
    // nothing.
    c.row(7, 'F');
    QVERIFY(c.w().NextButton->isEnabled() && c.w().NextToConfButton->isEnabled());
    c.harness.click(c.w().NextButton);
    c.harness.click(c.w().NextToConfButton);
    QCOMPARE(c.sent(), QStringList{});
    c.row(7, ' ');
    c.harness.click(c.w().NextButton);
    QCOMPARE(c.sent(), QStringList{});
    c.row(7, 'S');
    c.harness.click(c.w().NextButton);
    QCOMPARE(c.sent(), QStringList{"4:N07/0"});
    // A mark past the rows sends nothing.
    c.w().state().NextCallLine = 12;
    c.w().NextButton_Click();
    QCOMPARE(c.sent(), QStringList{});
    QVERIFY(c.harness.traces().isEmpty());
}

void TestCallButtons::nextSkipsALineInUseElsewhere()
{
    Calls c;
    c.w().state().NextCallLine = 4;
    c.row(4, 'E');
    c.w().NextButton_Click();
    c.w().NextToConfButton_Click();
    QCOMPARE(c.sent(), QStringList{});
    QVERIFY(!c.w().messageBox() || !c.w().messageBox()->isVisible());
    c.w().state().AllowElsewhereLines = true;
    c.w().NextButton_Click();
    QCOMPARE(c.sent(), QStringList{"4:N04/0"});
}

void TestCallButtons::readySetsThePhonesRowsReady()
{
    Calls c;
    c.producer();
    c.row(2, 'P');
    c.row(5, 'O');
    c.row(8, 'P');
    c.w().NextButton_Click();
    // The holder of each row travels along: 0 for phone 1.
    QCOMPARE(c.sent(), (QStringList{"4:S02/0", "4:S08/0"}));
    c.w().MitelPhone1->setChecked(false);
    c.w().MitelPhone2->setChecked(true);
    c.w().NextButton_Click();
    QCOMPARE(c.sent(), QStringList{"4:S05/1"});
}

void TestCallButtons::answerNextTakesTheLongestRinging()
{
    Calls c;
    c.producer();
    c.row(1, 'R', "0:00:07");
    c.row(3, 'R', "0:00:07");
    c.row(6, 'R', "garbled");
    c.w().NextToConfButton_Click();
    QCOMPARE(c.sent(), QStringList{"4:P01/0"});
    QCOMPARE(c.w().state().DataEntryLine, qint16(1));
    QCOMPARE(shownForm4Caption(c.w()), QStringLiteral("Caller Data - Line 2"));
    QVERIFY(c.harness.traces().isEmpty());
}

void TestCallButtons::answerNextWithoutPhoneOrRinging()
{
    Calls c;
    c.producer();
    c.w().MitelPhone1->setChecked(false);
    c.row(4, 'R', "0:00:03");
    c.w().NextToConfButton_Click();
    QCOMPARE(c.sent(), QStringList{"4:P04/1"});
    // Only a line that started ringing this second: nothing.
    c.row(4, 'R', "0:00:00");
    c.w().NextToConfButton_Click();
    QCOMPARE(c.sent(), QStringList{});
}

void TestCallButtons::phoneSystemSendsOneCallAction_data()
{
    QTest::addColumn<bool>("talent");
    QTest::addColumn<bool>("conf");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("NEXT TO MAIN") << true << false << hex("0404 0F FF 02 41 03 00 0001 4E FF 0505");
    QTest::newRow("NEXT TO CONF") << true << true << hex("0404 0F FF 02 42 03 01 0001 4E FF 0505");
    QTest::newRow("READY") << false << false << hex("0404 0F FF 02 41 03 00 0001 53 FF 0505");
    QTest::newRow("ANSWER NEXT") << false << true << hex("0404 0F FF 02 03 03 FF 0001 41 FF 0505");
}

void TestCallButtons::phoneSystemSendsOneCallAction()
{
    QFETCH(bool, talent);
    QFETCH(bool, conf);
    QFETCH(QByteArray, wire);
    Calls c;
    if (!talent)
        c.producer();
    c.w().state().StudioPodType = 4;
    c.w().state().ConsoleNumber = 3;
    c.w().state().NextCallLine = 2;
    c.row(2, 'S');
    c.row(5, 'R', "0:00:09");
    c.row(6, 'P');
    // Whatever the link marks say, the action goes to the socket.
    c.w().WinsockMenu->setChecked(false);
    if (conf)
        c.w().NextToConfButton_Click();
    else
        c.w().NextButton_Click();
    QCOMPARE(c.link.wires, QList<QByteArray>{wire});
}

void TestCallButtons::callActionOnAClosedSocketIsTraced()
{
    Calls c;
    c.w().setLineLink(nullptr);
    c.w().state().StudioPodType = 4;
    c.w().NextButton_Click();
    QCOMPARE(c.harness.traces().size(), 1);
    QVERIFY(
        c.harness.traces().first().startsWith(QStringLiteral("Cuebird_NextButton_Click Error - ")));
    QVERIFY(!c.w().messageBox() || !c.w().messageBox()->isVisible());
}

void TestCallButtons::nextBarMenuToggles()
{
    Calls c;
    QVERIFY(!c.w().NextBarDisable->isChecked());
    c.w().NextBarDisable->trigger();
    QVERIFY(c.w().NextBarDisable->isChecked());
    c.w().NextBarDisable->trigger();
    QVERIFY(!c.w().NextBarDisable->isChecked());
}

// ---- Drop and hold

void TestCallButtons::dropAndHoldOverTcp()
{
    Calls c;
    c.row(2, 'N');
    c.row(4, 'N');
    c.row(5, 'C');
    c.w().OnKappa1(4)->setVisible(false);
    c.w().Drop1_Click();
    // The holder: 65 for the main hybrid.
    QCOMPARE(c.sent(), QStringList{"4:F02/65"});
    c.w().Hold2_Click();
    QCOMPARE(c.link.packets.value(0).Bank, quint8(1));
    QCOMPARE(c.sent(), QStringList{"4:H05/66"});
    c.w().Hold1_Click();
    QCOMPARE(c.w().PendingCommand, QByteArray("H02"));
    QCOMPARE(c.sent(), QStringList{"4:H02/65"});
    c.w().Drop2_Click();
    QCOMPARE(c.sent(), QStringList{"4:F05/66"});
    // Producer on phone 2: the row on that phone only.
    c.producer();
    c.w().MitelPhone1->setChecked(false);
    c.w().MitelPhone2->setChecked(true);
    c.row(3, 'O');
    c.row(6, 'P');
    c.w().Hold1_Click();
    QCOMPARE(c.sent(), QStringList{"4:H03/1"});
}

void TestCallButtons::producerDropTwo()
{
    Calls c;
    c.producer();
    // Over TCP: the phone's own ready function, which Linehub passes on unconverted.
    c.w().Drop2_Click();
    QCOMPARE(c.link.wires, QList<QByteArray>{hex("0404 04 FF 02 00 00 01 0001 53 FF 0505")});
    c.link.clear();
    c.w().MitelPhone1->setChecked(false);
    c.w().MitelPhone2->setChecked(true);
    c.w().Drop2_Click();
    QCOMPARE(c.sent(), QStringList{"4:S-/1"});
    // Over the bus on a 10-line Pod the text goes as it is; on a 30-line Pod nothing goes.
    c.w().NetworkConnectionOption->setChecked(true);
    c.w().Drop2_Click();
    QCOMPARE(c.link.calls, (QStringList{"InputSerialPort(2, O15)", "InputSerialPort(2, )"}));
    c.link.clear();
    c.w().state().StudioPodType = 2;
    c.w().Drop2_Click();
    QCOMPARE(c.link.attempts, 0);
    QCOMPARE(c.harness.traces().size(), 1);
    QVERIFY(
        c.harness.traces().first().startsWith(QStringLiteral("Cuebird_Drop2_Click Error - O15")));
}

// ---- Hybrid keys

void TestCallButtons::talentKeys()
{
    Calls c;
    c.row(3, 'R');
    c.w().OnKappa1_Click(3);
    QCOMPARE(c.sent(), QStringList{"4:N03/0"});
    c.row(3, 'N');
    c.w().OnKappa1_Click(3);
    QCOMPARE(c.sent(), QStringList{"4:L03/255"});
    c.row(5, 'R');
    c.w().OnKappa2_Click(5);
    QCOMPARE(c.link.packets.value(0).Bank, quint8(1));
    QCOMPARE(c.sent(), QStringList{"4:N05/1"});
    c.row(6, 'E');
    c.w().OnKappa1_Click(6);
    c.w().OnKappa2_Click(6);
    QCOMPARE(c.sent(), QStringList{});
}

void TestCallButtons::producerKeyOneOpensCallerData()
{
    Calls c;
    c.producer();
    c.w().AutoDataEntry->setChecked(true);
    c.row(0, 'R');
    c.w().OnKappa1_Click(0);
    QCOMPARE(shownForm4Caption(c.w()), QStringLiteral("Caller Data - Line 1"));
    QCOMPARE(c.w().state().DataEntryLine, qint16(0));
    QCOMPARE(c.sent(), QStringList{"4:P00/0"});
    // A 6-line Pod with phone 2: no command, but the window still opens.
    c.w().state().StudioPodType = 3;
    c.w().MitelPhone1->setChecked(false);
    c.w().MitelPhone2->setChecked(true);
    c.row(2, 'R');
    c.w().OnKappa1_Click(2);
    QCOMPARE(shownForm4Caption(c.w()), QStringLiteral("Caller Data - Line 3"));
    QCOMPARE(c.sent(), QStringList{});
}

void TestCallButtons::producerKeyTwoAsksForTheNextCall()
{
    Calls c;
    c.producer();
    c.row(5, 'S');
    c.w().OnKappa2_Click(5);
    QCOMPARE(c.link.wires, QList<QByteArray>{hex("0404 08 05 02 00 00 FF 0000 0505")});
    // The push marks the row, not the key.
    QCOMPARE(c.w().state().NextCallLine, qint16(-1));
    c.link.clear();
    c.w().OnKappa2_Click(1);
    QVERIFY(c.link.wires.isEmpty());
    // Closed socket: the message, nothing traced.
    c.w().setLineLink(nullptr);
    c.w().OnKappa2_Click(5);
    QCOMPARE(c.w().messageBox()->Label1->caption(), NotConnected);
    QVERIFY(c.harness.traces().isEmpty());
}

void TestCallButtons::producerKeyTwoOnTheDirectLink()
{
    Calls c;
    c.producer();
    c.w().WinsockMenu->setChecked(false);
    c.row(2, 'S');
    c.row(4, 'H');
    c.w().OnKappa2_Click(2);
    QCOMPARE(c.w().state().NextCallLine, qint16(2));
    QVERIFY(c.w().state().NextCallFixed);
    QCOMPARE(c.band(2), QStringLiteral("green"));
    QCOMPARE(c.w().LineStatus(2)->caption(), QStringLiteral("Next"));
    c.w().NextBarDisable->setChecked(true);
    c.w().OnKappa2_Click(4);
    QCOMPARE(c.w().state().NextCallLine, qint16(4));
    QCOMPARE(c.band(4), QStringLiteral("white"));
    QCOMPARE(c.w().LineStatus(4)->caption(), QStringLiteral("Next"));
    QCOMPARE(c.band(2), QStringLiteral("white"));
    QCOMPARE(c.w().LineStatus(2)->caption(), QStringLiteral("Ready"));
    // A free row is not marked.
    c.w().OnKappa2_Click(7);
    QCOMPARE(c.w().state().NextCallLine, qint16(4));
    QCOMPARE(c.w().LineStatus(7)->caption(), QString());
    QCOMPARE(c.link.attempts, 0);
}

void TestCallButtons::producerKeyTwoOverTheBus()
{
    Calls c;
    c.producer();
    c.w().NetworkConnectionOption->setChecked(true);
    // A free line is nobody's next call: nothing asked.
    c.row(3, 'F');
    c.w().OnKappa2_Click(3);
    QCOMPARE(c.link.calls, QStringList{});
    c.row(3, 'H');
    c.w().OnKappa2_Click(3);
    QCOMPARE(c.link.calls, QStringList{"SetNextCall(4, 2)"});
    // A server object that keeps failing: retried, then traced once with the key's text.
    c.link.clear();
    c.link.failWith = ErrorCode::Generic;
    c.w().OnKappa2_Click(3);
    QCOMPARE(c.link.attempts, 23);
    QCOMPARE(c.harness.traces(), QStringList{"Cuebird_OnKappa2_Click Error - Out of buffer space"});
}

void TestCallButtons::keysOutsideTheRowsDoNothing()
{
    Calls c;
    c.w().OnKappa1_Click(10);
    c.w().OnKappa2_Click(-1);
    c.producer();
    c.w().OnKappa2_Click(25);
    QCOMPARE(c.link.attempts, 0);
    QVERIFY(c.harness.traces().isEmpty());
}

// Line 5 rings and its row is hidden by a click on "Line 5": its icons go with the row, through
// every phase of the blink, and a click where they stood reaches line 6's key; shown again, the
// row has its icons back.
void TestCallButtons::hiddenRowTakesItsIconsAlong()
{
    Calls c;
    Cuebird &w = c.w();
    // The screen laid out for the studio's ten lines, as a studio status has it.
    w.RedefineScreen();
    QCOMPARE(w.state().VisibleRows, qint16(10));
    c.ringing(4);
    QTRY_VERIFY_WITH_TIMEOUT(w.CIcon1(4)->isVisible(), 5000);
    const QPoint iconAt = pixelOf(w.CIcon1(4));
    QWidget *top = w.CIcon1(4)->widget()->window();
    QCOMPARE(top->childAt(iconAt), w.CIcon1(4)->widget());

    w.DisplayDataOptionsMenu_Click();
    DisplayOptionForm &options = w.displayOptionForm();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    clickLineCheck(options.LineCheck(4));
    QCOMPARE(options.LineCheck(4)->value(), 0);
    QVERIFY(!w.OnKappa1(4)->isVisible());
    QCOMPARE(w.state().VisibleRows, qint16(9));
    QTRY_VERIFY_WITH_TIMEOUT(top->isVisible(), 5000);

    // Line 6's key now stands at the icon's pixel, and no icon shows in any phase.
    for (int phase = 0; phase < 6; ++phase) {
        QCOMPARE(top->childAt(iconAt), w.OnKappa1(5)->widget());
        for (int i = 0; i < 10; ++i)
            QVERIFY2(!w.CIcon1(i)->isVisible() && !w.CIcon2(i)->isVisible(),
                     qPrintable(QStringLiteral("row %1, phase %2").arg(i).arg(phase)));
        const int interval = w.Timer5->interval();
        QTRY_VERIFY_WITH_TIMEOUT(w.Timer5->interval() != interval, 5000);
    }
    c.link.clear();
    QTest::mouseClick(windowOf(w.CIcon1(4)), Qt::LeftButton, {}, iconAt);
    for (const CommandPacket &p : std::as_const(c.link.packets))
        QVERIFY(p.LineNo != 4);

    // Shown again, the row has its icons back on its own keys.
    clickLineCheck(options.LineCheck(4));
    QCOMPARE(options.LineCheck(4)->value(), 1);
    QVERIFY(w.OnKappa1(4)->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.CIcon1(4)->isVisible() && w.CIcon2(4)->isVisible(), 5000);
    QVERIFY(
        w.OnKappa1(4)->widget()->geometry().contains(w.CIcon1(4)->widget()->geometry().center()));
    QVERIFY(
        w.OnKappa2(4)->widget()->geometry().contains(w.CIcon2(4)->widget()->geometry().center()));

    // What the display shows on a hidden row waits for it: line 5 goes on the air meanwhile.
    w.Timer5->stop();
    w.KappaPictureSet(4, 3, 3);
    clickLineCheck(options.LineCheck(4));
    QVERIFY(!w.CIcon1(4)->isVisible() && !w.CIcon2(4)->isVisible());
    c.row(4, 'N');
    w.KappaPictureSet(4, 1, 0);
    QVERIFY(!w.CIcon1(4)->isVisible() && !w.CIcon2(4)->isVisible());
    clickLineCheck(options.LineCheck(4));
    QVERIFY(w.CIcon1(4)->isVisible() && !w.CIcon2(4)->isVisible());
    QCOMPARE(w.CIcon1(4)->picture(), w.RedIcon->picture());
}

// A ringing line's icon pressed for 200 ms at eight moments of its blink: the release finds the
// press wherever the blink has left the icon, and each click puts the line on the air.
void TestCallButtons::blinkingIconTakesEveryClick()
{
    Calls c;
    Cuebird &w = c.w();
    c.ringing(3);
    ImageControl *icon = w.CIcon1(3);
    QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), 5000);
    const QPoint at = pixelOf(icon);
    QCOMPARE(icon->widget()->window()->childAt(at), icon->widget());
    QWindow *window = windowOf(icon);

    // Milliseconds after the icon came on; it goes off after 500.
    const int phases[] = {0, 120, 240, 330, 390, 450, 620, 860};
    for (int phase : phases) {
        QTRY_VERIFY_WITH_TIMEOUT(!icon->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), 5000);
        QTest::qWait(phase);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::qWait(200);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }
    QCOMPARE(c.sent(), QStringList(8, QStringLiteral("4:N03/0")));
    // The key is up again and the icon blinks on.
    QVERIFY(w.OnKappa1(3)->picture() == w.KappaNormUp->picture());
    QTRY_VERIFY_WITH_TIMEOUT(!icon->isVisible(), 5000);
}

// ---- Remote next

void TestCallButtons::remoteNextSwitchesAndRepeats()
{
    Calls c;
    c.w().RemoteNext->trigger();
    QVERIFY(c.w().RemoteNext->isChecked());
    QCOMPARE(c.sent(), QStringList{"4:X-/255"});
    QVERIFY(c.w().RemoteNextTimer->isActive());
    QCOMPARE(c.w().RemoteNextTimer->interval(), 30000);
    // The repeat, its timer fired.
    c.w().RemoteNextTimer->setInterval(20);
    QTRY_VERIFY(c.link.packets.size() >= 2);
    for (const CommandPacket &p : std::as_const(c.link.packets))
        QCOMPARE(p.Buffer, QByteArray("X"));
    c.w().RemoteNext->trigger();
    QVERIFY(!c.w().RemoteNext->isChecked());
    QVERIFY(!c.w().RemoteNextTimer->isActive());
    QCOMPARE(c.sent().last(), QStringLiteral("4:R-/255"));
}

void TestCallButtons::remoteNextStopsOnATwoPodType()
{
    Calls c;
    c.w().RemoteNext_Click();
    QVERIFY(c.w().RemoteNextTimer->isActive());
    c.w().state().StudioPodType = 2;
    c.w().SetBusPodTypeMenus();
    QVERIFY(!c.w().RemoteNext->isChecked());
    QVERIFY(!c.w().RemoteNextTimer->isActive());
}

void TestCallButtons::keyEvents_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("remoteNext");
    QTest::addColumn<bool>("talent");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("traced");
    QTest::newRow("Next key, talent, remote next on: NEXT TO MAIN")
        << QByteArray("U05") << true << true << QStringList{"4:N03/0"} << false;
    QTest::newRow("Next key, remote next off")
        << QByteArray("U05") << false << true << QStringList{} << false;
    QTest::newRow("Next key, producer")
        << QByteArray("U05") << true << false << QStringList{} << false;
    QTest::newRow("another key, remote next on: back to the Pod")
        << QByteArray("U12") << true << true << QStringList{"4:U12/255"} << false;
    QTest::newRow("another key, producer")
        << QByteArray("U12") << true << false << QStringList{"4:U12/255"} << false;
    QTest::newRow("another key, remote next off")
        << QByteArray("U12") << false << true << QStringList{} << false;
    QTest::newRow("ends in 05 but is no key")
        << QByteArray("UX05") << true << true << QStringList{} << true;
    QTest::newRow("too long") << QByteArray("U123") << true << true << QStringList{} << true;
    QTest::newRow("letters") << QByteArray("UAB") << true << true << QStringList{} << true;
}

void TestCallButtons::keyEvents()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, remoteNext);
    QFETCH(bool, talent);
    QFETCH(QStringList, sent);
    QFETCH(bool, traced);
    Calls c;
    if (!talent)
        c.producer();
    c.w().RemoteNext->setChecked(remoteNext);
    c.w().state().NextCallLine = 3;
    c.row(3, 'S');
    c.w().UCommand(text);
    QCOMPARE(c.sent(), sent);
    QCOMPARE(c.harness.traces().size(), traced ? 1 : 0);
    if (traced)
        QVERIFY(c.harness.traces().first().startsWith(QStringLiteral("Cuebird_UCommand Error - ")));
}

void TestCallButtons::nextKeyPressesConfWhenMainIsDisabled()
{
    Calls c;
    c.w().RemoteNext->setChecked(true);
    c.w().state().NextCallLine = 3;
    c.row(3, 'S');
    c.w().NextButton->setEnabled(false);
    c.w().UCommand("U05");
    QCOMPARE(c.sent(), QStringList{"4:N03/1"});
    c.w().NextToConfButton->setEnabled(false);
    c.w().UCommand("U05");
    QCOMPARE(c.sent(), QStringList{});
}

QTEST_MAIN(TestCallButtons)
#include "tst_callbuttons.moc"
