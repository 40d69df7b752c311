// Call control's modes, passive mode, access rights, hot keys and the Orbit phone sets on a real
// console window (offscreen), the packets it sends caught on a loopback socket.
#include "common/commandpacket.h"
#include "console/calls/dialform.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/callprobe.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/loopback.h"

#include "console/link/loginform.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// The test of which look a control wears: its picture is compared with that of the hidden holder
// the looks are taken from. If two holders held equal pictures this could not tell them apart.
bool showsHolder(const PictureBox *b, const ImageControl *holder)
{
    return b->picture() == holder->picture();
}

// The same comparison for image controls, which the row icons need.
bool showsHolder(const ImageControl *c, const ImageControl *holder)
{
    return c->picture() == holder->picture();
}

// Gathers what arrives at `peer` until at least `atLeast` bytes are there or ten seconds have
// passed. The result of the wait is dropped on purpose: after a timeout the caller gets the short
// array, and its own comparison then shows which bytes did come. Bytes beyond `atLeast` are
// returned too, so a packet that is too long also fails the comparison.
QByteArray readAll(QTcpSocket *peer, qsizetype atLeast)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            // TCP keeps no packet borders, so one packet may come in pieces; each poll adds its
            // piece to what is already there.
            got += peer->readAll();
            return got.size() >= atLeast;
        },
        10000);
    return got;
}

// A real click of the left button at `at`, in pixels of the top-level window `window`: the
// window system finds the control there, as it does for a user.
void clickAt(QWidget *window, QPoint at)
{
    // The event goes to the QWindow and not to a widget, so Qt has to find the target itself. A
    // control covered by another one gets no click here, while a click sent straight to its widget
    // would hide that. The window must already be shown, or there is no window handle.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Where a control is drawn, in pixels of its top-level window.
QRect inWindow(const Control *c)
{
    const QWidget *widget = c->widget();
    // The position is mapped through all parents, so the result can be passed to clickAt also for
    // controls that sit inside a container.
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// A studio status of `lines` lines, every one with a Pod port.
QByteArray studioStatus(int lines)
{
    // Each line number is ended by the byte 03, and four flags follow. Two lines give 1, 03, 2, 03
    // and then True, 03 four times.
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1) + '\x03';
    // The escape \x03 ends before the T only because T is no hexadecimal digit. A word such as
    // False put here would have its first letters read as part of the escape, so the literal would
    // have to be split.
    return text + "True\x03True\x03True\x03True\x03";
}

} // namespace

// Each test function, and each row of a data table, runs between its own init and cleanup, so it
// gets a fresh console and may leave state, timers and forms as they are. Most tests call the
// click handlers directly; those that are about hot keys or places on the screen send real window
// events.
class CallModesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enablingTable_data();
    void enablingTable();
    void enablingPassLeavesThePhoneSystemAlone();
    void centrePicturesFollowTheRowsShown_data();
    void centrePicturesFollowTheRowsShown();
    void talentAndProducerModes();
    void holdAndDropTakeTheWholeButton_data();
    void holdAndDropTakeTheWholeButton();
    void producerWithoutPhoneAndIconKinds();
    void modeNoticeOverTcp();
    void passiveModeBothWays();
    void setRights_data();
    void setRights();
    void rightsAreAnUpperBound();
    void noRightsLeaveF7AndClosing();
    void hotKeysThatStayWithTheWindow();
    void hotKeyReachesTheFocusedControl();
    void orbitPhoneSetOverTcpAndWithoutLink();
    void dialPadLoad();
    void dialPadPumpWaitsNineTicks();
    void dialPadTypedCharacters();
    void dialPadCommands();
    void dialPadKeysByTheirPlaces_data();
    void dialPadKeysByTheirPlaces();
    void dialPadWithoutRowsOrDial();

private:
    // Owns the console window and all that belongs to it; m_w only points into it and is valid
    // between init and cleanup.
    std::unique_ptr<ConsoleHarness> m_harness;
    Cuebird *m_w = nullptr;
    Cuebird &w() { return *m_w; }
};

// Builds the console anew for one test. Trace recording is switched on before the start, so the
// list of traces is in place when the window comes up.
void CallModesTest::init()
{
    m_harness = std::make_unique<ConsoleHarness>();
    m_harness->recordTraces();
    m_w = &m_harness->start();
    // The expected pictures in most tests are those for ten rows. Tests about other row counts set
    // this value again or rebuild the screen.
    w().state().VisibleRows = 10;
}

void CallModesTest::cleanup()
{
    // The plain pointer is cleared first, so it does not point at a window that the next line
    // destroys.
    m_w = nullptr;
    m_harness.reset();
}

// Columns: talent with the hybrid in use, talent without, producer with a phone, producer
// without, passive.
void CallModesTest::enablingTable_data()
{
    // The first four columns are the input; the other eight are what the enabling pass must leave
    // behind.
    QTest::addColumn<bool>("producer");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("key1");
    QTest::addColumn<bool>("key2");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("drop1");
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("remoteNext");
    QTest::addColumn<bool>("dial");
    QTest::addColumn<bool>("producerItem");
    QTest::newRow("talent, hybrids in use") << false << true << true << false << true << true
                                            << true << true << false << true << true << true;
    QTest::newRow("talent, hybrids not in use") << false << false << true << false << false << false
                                                << false << false << false << true << true << true;
    // The producer's rows differ from the talent's in two results: the wide button pictures and
    // remote next, which is off.
    QTest::newRow("producer, phone marked") << true << true << true << false << true << true << true
                                            << true << true << false << true << true;
    // Without a marked phone the producer loses the first key of each row, the first centre button
    // and the hold and drop pair, but keeps the second key of each row and DIAL.
    QTest::newRow("producer, no phone marked") << true << true << false << false << false << true
                                               << false << false << true << false << true << true;
    // Passive turns off everything in the table but remote next, even though the hybrids are in
    // use and a phone is marked.
    QTest::newRow("passive") << false << true << true << true << false << false << false << false
                             << false << true << false << false;
}

// Sets up one combination, runs SetEnabledDisabled once and compares both halves of its work: the
// enabled state of each control and the picture that goes with it. The two must agree, or an
// operator would see a live button that does nothing.
void CallModesTest::enablingTable()
{
    QFETCH(bool, producer);
    QFETCH(bool, inUse);
    QFETCH(bool, phone);
    QFETCH(bool, passive);
    QFETCH(bool, key1);
    QFETCH(bool, key2);
    QFETCH(bool, centre);
    QFETCH(bool, drop1);
    QFETCH(bool, large);
    QFETCH(bool, remoteNext);
    QFETCH(bool, dial);
    QFETCH(bool, producerItem);
    Cuebird &c = w();
    // With this type the pass heeds the two in-use flags. With type 4, used in the next test, it
    // does not.
    c.state().StudioPodType = 2;
    c.state().Kappa1InUse = inUse;
    c.state().Kappa2InUse = inUse;
    // Both marks have to go, as one marked phone is enough for the producer. When `phone` is true
    // the marks stay as the start left them.
    if (!phone) {
        c.MitelPhone1->setChecked(false);
        c.MitelPhone2->setChecked(false);
    }
    // The mode handlers run after the flags and phone marks are set, because they already enable
    // and disable controls by them.
    if (producer)
        c.ScreenerMode_Click();
    if (passive)
        c.PassiveMode_Click();
    // Marked after the mode change, which itself clears the mark. Only so can the test see that
    // the pass clears it again in producer mode and leaves it in the other modes.
    c.RemoteNext->setChecked(true);
    c.SetEnabledDisabled();

    // Goes over all lines of the studio, so a pass that stops short of the last row is found.
    for (int i = 0; i < c.state().NumLines; ++i) {
        QCOMPARE(c.OnKappa1(i)->isEnabled(), key1);
        QVERIFY(showsHolder(c.OnKappa1(i), key1 ? c.KappaNormUp : c.KappaDisabledNorm));
        QCOMPARE(c.OnKappa2(i)->isEnabled(), key2);
        QVERIFY(showsHolder(c.OnKappa2(i), key2 ? c.KappaNormUp : c.KappaDisabledNorm));
    }
    QCOMPARE(c.NextButton->isEnabled(), centre);
    QVERIFY(showsHolder(c.NextButton, centre ? c.Center1Up : c.CenterDisabled));
    QCOMPARE(c.Drop1->isEnabled(), drop1);
    QCOMPARE(c.Hold1->isEnabled(), drop1);
    // Two choices in one: size by mode, then look by enabled state. A producer without a phone
    // gives large and not enabled, so DropLargeDisabled. Hold1 takes its picture from the same
    // holders as Drop1.
    ImageControl *dropLook = large ? (drop1 ? c.DropLargeUp : c.DropLargeDisabled)
                                   : (drop1 ? c.DropSmallUp : c.DropSmallDisabled);
    QVERIFY(showsHolder(c.Drop1, dropLook));
    QVERIFY(showsHolder(c.Hold1, dropLook));
    if (!producer) {
        QCOMPARE(c.NextToConfButton->isEnabled(), centre);
        QCOMPARE(c.Drop2->isEnabled(), drop1);
        QVERIFY(showsHolder(c.Drop2, drop1 ? c.DropSmallUp : c.DropSmallDisabled));
    } else {
        // Not touched by the pass: the switch to producer mode disabled them.
        QVERIFY(!c.Drop2->isEnabled() && !c.Hold2->isEnabled());
    }
    QCOMPARE(c.RemoteNext->isEnabled(), remoteNext);
    // In producer mode remote next is switched off.
    QCOMPARE(c.RemoteNext->isChecked(), !producer);
    // DIAL depends neither on the hybrids nor on the phone marks; in the table only passive mode
    // turns it off.
    QCOMPARE(c.Dial->isEnabled(), dial);
    QCOMPARE(c.ScreenerMode->isEnabled(), producerItem);
}

// For studio type 4 the in-use flags have no say: hybrid 1 is marked as not in use, and its
// buttons must still be enabled after the pass. Passive mode outranks this and keeps them off.
void CallModesTest::enablingPassLeavesThePhoneSystemAlone()
{
    Cuebird &c = w();
    c.state().StudioPodType = 4;
    c.state().Kappa1InUse = false;
    c.SetEnabledDisabled();
    QVERIFY(c.NextButton->isEnabled() && c.OnKappa1(0)->isEnabled());
    // A passive console stays a display.
    c.PassiveMode_Click();
    // Both are enabled by hand, so the pass has something to turn off. Otherwise the checks would
    // only confirm what entering passive mode had done.
    c.NextButton->setEnabled(true);
    c.Dial->setEnabled(true);
    c.SetEnabledDisabled();
    QVERIFY(!c.NextButton->isEnabled() && !c.Dial->isEnabled());
    QVERIFY(!c.OnKappa1(0)->isEnabled());
}

// One value for each branch of the picture choice: no rows leaves the picture alone, 12 rows take
// the centre pictures, 19 rows take the right button pictures.
void CallModesTest::centrePicturesFollowTheRowsShown_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("no row") << 0;
    QTest::newRow("12 rows") << 12;
    QTest::newRow("19 rows") << 19;
}

// Switches hybrid 2 off and on again and looks at its centre button after each pass. The enabled
// state must follow the flag for any of the row counts, while the picture depends on the rows as
// well.
void CallModesTest::centrePicturesFollowTheRowsShown()
{
    QFETCH(int, rows);
    Cuebird &c = w();
    c.state().StudioPodType = 1;
    c.state().VisibleRows = qint16(rows);
    // Kept as a value before the first pass; with no rows the picture must still equal it after
    // the button was disabled and after it was enabled again.
    const Picture before = c.NextToConfButton->picture();
    c.state().Kappa2InUse = false;
    c.SetEnabledDisabled();
    QVERIFY(!c.NextToConfButton->isEnabled());
    if (rows == 0)
        QCOMPARE(c.NextToConfButton->picture(), before);
    else
        QVERIFY(
            showsHolder(c.NextToConfButton, rows == 19 ? c.ButtonRightDisabled : c.CenterDisabled));
    // The second half starts from a disabled button, so the pass has to change both state and
    // picture back.
    c.state().Kappa2InUse = true;
    c.SetEnabledDisabled();
    QVERIFY(c.NextToConfButton->isEnabled());
    if (rows == 0)
        QCOMPARE(c.NextToConfButton->picture(), before);
    else
        QVERIFY(showsHolder(c.NextToConfButton, rows == 19 ? c.ButtonRightUp : c.Center1Up));
}

// Goes from talent to producer and back, and checks that the way back undoes captions, widths,
// label places and pictures. The mark of remote next is the exception: it is lost on the way to
// producer mode and does not return.
void CallModesTest::talentAndProducerModes()
{
    Cuebird &c = w();
    // The title takes its number from the state and its name from the caption of the marked group
    // item. The test uses item 0 with number 3 to keep the two sources apart.
    c.state().CurrentStudioGroup = 3;
    c.StudioGr[0]->setCaption(QStringLiteral("News"));
    c.StudioGr[0]->setChecked(true);
    c.RemoteNext->setChecked(true);

    c.ScreenerMode_Click();
    QVERIFY(c.ScreenerMode->isChecked() && !c.StudioMode->isChecked());
    QCOMPARE(c.CenterLabel1->caption(), QStringLiteral("R&EADY"));
    QCOMPARE(c.CenterLabel2->caption(), QStringLiteral("&ANSWER NEXT"));
    QCOMPARE(c.Label9->caption(), QStringLiteral("Next"));
    QCOMPARE(c.Label10->caption(), QStringLiteral("Ans"));
    QCOMPARE(c.windowTitle(), QStringLiteral("Cuebird - Producer      Studio #3 - News      "));
    // In producer mode the buttons of hybrid 1 spread over the place of both keys of a row, and
    // their image controls must grow by the same amount.
    const double both = c.OnKappa1(0)->width() + c.OnKappa2(0)->width();
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (Control *b : {static_cast<Control *>(c.Drop1), static_cast<Control *>(c.Hold1),
                       static_cast<Control *>(c.Drop1Image), static_cast<Control *>(c.Hold1Image)})
        QCOMPARE(b->width(), both);
    // The label is placed in proportion to the new width: a button 1500 wide has its label at 400.
    QCOMPARE(c.Drop1Label->left(), c.Drop1->width() / 3.75);
    QVERIFY(!c.Drop2->isEnabled() && !c.Hold2->isEnabled());
    QVERIFY(!c.RemoteNext->isChecked() && !c.RemoteNext->isEnabled());
    QVERIFY(showsHolder(c.Drop1, c.DropLargeUp));
    // Moving the labels goes on after the handler returns, under this timer; both mode changes
    // must start it.
    QVERIFY(c.LabelMoveTimer->isActive());

    c.StudioMode_Click();
    QVERIFY(c.StudioMode->isChecked() && !c.ScreenerMode->isChecked());
    QCOMPARE(c.CenterLabel1->caption(), QStringLiteral("&NEXT TO MAIN"));
    QCOMPARE(c.CenterLabel2->caption(), QStringLiteral("NE&XT TO CONF"));
    QCOMPARE(c.Label9->caption(), QStringLiteral("Conf"));
    QCOMPARE(c.Label10->caption(), QStringLiteral("Main"));
    QCOMPARE(c.windowTitle(), QStringLiteral("Cuebird - Talent        Studio #3 - News      "));
    QCOMPARE(c.Drop1->width(), c.OnKappa1(0)->width());
    QCOMPARE(c.Hold1Image->width(), c.OnKappa1(0)->width());
    // Back in talent mode the label's place is no longer derived from the button but is 40 scaled
    // by the window's present width over the root width. At twice the root width it is 80.
    QCOMPARE(c.Drop1Label->left(), 40 * c.formWidth() / *c.GetRootWidth());
    QVERIFY(c.Drop2->isVisible() && c.Drop2->isEnabled());
    QVERIFY(c.RemoteNext->isEnabled() && !c.RemoteNext->isChecked());
    QVERIFY(showsHolder(c.Drop1, c.DropSmallUp));
    QVERIFY(c.LabelMoveTimer->isActive());
    // Without a studio group marked the title goes on with the six blanks.
    c.StudioGr[0]->setChecked(false);
    c.StudioMode_Click();
    QCOMPARE(c.windowTitle(), QStringLiteral("Cuebird - Talent        Studio #3 -       "));
}

// Each hold and drop button clicked all over: in its left and right half and just inside each
// corner, on the screen as made and after the screen was rebuilt for ten and for twenty rows in
// that mode. Talent: rows 1 (main hybrid) and 2 (conference) take the four buttons' commands.
// Producer: row 4 is on screener phone 1, and the wide HOLD and DROP of hybrid 1 act on it
// wherever they are clicked, also where hybrid 2's disabled pair lies beneath them.
void CallModesTest::holdAndDropTakeTheWholeButton_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("rebuiltFor");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("command");
    const QList<std::pair<QString, QString>> talent{
        {"Hold1", "H01"}, {"Drop1", "F01"}, {"Hold2", "H02"}, {"Drop2", "F02"}};
    const QList<std::pair<QString, QString>> producer{{"Hold1", "H04"}, {"Drop1", "F04"}};
    // Zero stands for no rebuild; the other two are passed on as the number of studio lines.
    for (const int rows : {0, 10, 20}) {
        const QString screen =
            rows == 0 ? QStringLiteral("design screen") : QStringLiteral("%1-row screen").arg(rows);
        // Talent is tried both fresh and after a visit to producer mode, because the wide buttons
        // must have shrunk again and given hybrid 2's pair its place back.
        for (const auto &[button, command] : talent) {
            QTest::addRow("talent, %s, %s", qPrintable(screen), qPrintable(button))
                << "talent" << rows << button << command;
            QTest::addRow("talent after producer, %s, %s", qPrintable(screen), qPrintable(button))
                << "talent after producer" << rows << button << command;
        }
        for (const auto &[button, command] : producer)
            QTest::addRow("producer, %s, %s", qPrintable(screen), qPrintable(button))
                << "producer" << rows << button << command;
    }
}

// Sets mode and screen, gives the rows their states, then clicks six points of one button. Each
// click must produce exactly one command, which also catches a click that reaches two buttons.
void CallModesTest::holdAndDropTakeTheWholeButton()
{
    QFETCH(QString, mode);
    QFETCH(int, rebuiltFor);
    QFETCH(QString, button);
    QFETCH(QString, command);
    Cuebird &c = w();
    // Clicks sent by place need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    CallProbe probe(c);
    // The two conditions together cover three modes: "talent" runs only the second handler,
    // "producer" only the first, and "talent after producer" runs both in this order.
    if (mode != QStringLiteral("talent"))
        c.ScreenerMode_Click();
    if (mode != QStringLiteral("producer"))
        c.StudioMode_Click();
    if (rebuiltFor > 0) {
        // The rebuild comes after the mode change, so the screen is laid out anew while that mode
        // is in force.
        c.displayOptionForm().GetStudioStat(true, studioStatus(rebuiltFor));
        QCOMPARE(c.state().VisibleRows, qint16(rebuiltFor));
    }
    // The line states are written after the rebuild, since their number depends on the studio's
    // line count.
    ConsoleState &s = c.state();
    s.StudioPodType = 1;
    // Counted from zero, row 1 is N, row 2 is C and row 4 is P. The rest is filled up with F, so
    // ten lines give FNCFPFFFFF.
    s.LineStatusChar = QByteArray("FNCFP").leftJustified(s.NumLines, 'F');
    // Throws away what the setup may have sent, so that the first click is compared with its own
    // command only.
    probe.take();

    // The control is looked up by name; a wrong name or another control type gives null, which the
    // next line reports before anything is clicked.
    const auto *target = qobject_cast<PictureBox *>(m_harness->control(button));
    QVERIFY(target && target->isVisible() && target->isEnabled());
    if (mode == QStringLiteral("producer")) {
        // As wide as a row's two hybrid keys, over the place of hybrid 2's button.
        QCOMPARE(target->width(), c.OnKappa1(0)->width() + c.OnKappa2(0)->width());
        const PictureBox *beneath = button == QStringLiteral("Hold1") ? c.Hold2 : c.Drop2;
        // Confirms that the two buttons really overlap. Without that, the click in the right half
        // would prove nothing about which of them is on top.
        QVERIFY(inWindow(target).contains(inWindow(beneath).center()));
    }
    const QRect r = inWindow(target);
    // For a button 100 pixels wide starting at 20, the two half points lie at 45 and 95. The
    // corner points are one pixel inside on both axes.
    const QList<std::pair<const char *, QPoint>> points{
        {"left half", QPoint(r.left() + r.width() / 4, r.center().y())},
        {"right half", QPoint(r.left() + 3 * r.width() / 4, r.center().y())},
        {"top left corner", r.topLeft() + QPoint(1, 1)},
        {"top right corner", r.topRight() + QPoint(-1, 1)},
        {"bottom left corner", r.bottomLeft() + QPoint(1, -1)},
        {"bottom right corner", r.bottomRight() + QPoint(-1, -1)},
    };
    for (const auto &[where, at] : points) {
        clickAt(&c, at);
        // Taking the commands empties the probe, so each point is judged alone. The message names
        // the point, as all six share this one line.
        QVERIFY2(
            probe.take() == QStringList{command},
            qPrintable(
                QStringLiteral("%1 at %2, %3").arg(QLatin1String(where)).arg(at.x()).arg(at.y())));
    }
    // A click can send the right command and still have traced an error on its way; this catches
    // that.
    QCOMPARE(m_harness->traces(), QStringList());
}

// Entering producer mode with no phone marked must disable what needs a phone and must repaint the
// row icons without changing their kind.
void CallModesTest::producerWithoutPhoneAndIconKinds()
{
    Cuebird &c = w();
    c.MitelPhone1->setChecked(false);
    c.MitelPhone2->setChecked(false);
    // The second and third arguments choose the icon for key 1 and key 2 of a row; 0 hides it. The
    // three rows cover four colours and the hidden case.
    c.KappaPictureSet(0, 4, 1); // blue on key 1, red on key 2
    c.KappaPictureSet(1, 3, 2); // yellow, green
    c.KappaPictureSet(2, 0, 0);
    c.ScreenerMode_Click();
    QVERIFY(!c.NextButton->isEnabled() && !c.NextToConfButton->isEnabled());
    QVERIFY(!c.Drop1->isEnabled() && showsHolder(c.Drop1, c.DropLargeDisabled));
    // Key 1 needs a phone and is off. Key 2 does not and stays usable.
    for (int i = 0; i < c.state().NumLines; ++i) {
        QVERIFY(!c.OnKappa1(i)->isEnabled());
        QVERIFY(c.OnKappa2(i)->isEnabled());
    }
    // The blue icon stays blue; the others keep their kinds; a hidden one stays hidden.
    QVERIFY(c.CIcon1(0)->isVisible() && showsHolder(c.CIcon1(0), c.BlueIcon));
    QVERIFY(c.CIcon2(0)->isVisible() && showsHolder(c.CIcon2(0), c.RedIcon));
    QVERIFY(c.CIcon1(1)->isVisible() && showsHolder(c.CIcon1(1), c.YellowIcon));
    QVERIFY(c.CIcon2(1)->isVisible() && showsHolder(c.CIcon2(1), c.GreenIcon));
    QVERIFY(!c.CIcon1(2)->isVisible() && !c.CIcon2(2)->isVisible());

    // Choosing a phone moves the mark only.
    c.MitelPhone2_Click();
    QVERIFY(c.MitelPhone2->isChecked() && !c.MitelPhone1->isChecked());
    // A phone is marked now, yet the button is still off: the click on a phone runs no enabling
    // pass.
    QVERIFY(!c.NextButton->isEnabled());
    c.MitelPhone1_Click();
    QVERIFY(c.MitelPhone1->isChecked() && !c.MitelPhone2->isChecked());
}

// Each mode change must send one twelve-byte packet while the TCP mark is set, and nothing without
// it.
void CallModesTest::modeNoticeOverTcp()
{
    Cuebird &c = w();
    QTcpServer server;
    // No port is given, so the system picks a free one and tests can run side by side.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(c, server);
    QVERIFY(peer);
    // The mark decides whether the notice goes out; the connection alone is not enough, as the end
    // of the test shows.
    c.WinsockMenu->setChecked(true);
    c.state().CurrentStudioGroup = 2;
    c.state().ConsoleNumber = 1;
    c.ScreenerMode_Click();
    // The fifth byte is studio group 2 as set above. The byte after it tells the mode: 01 here for
    // producer, 00 below for talent.
    QCOMPARE(readAll(peer, 12), QByteArray::fromHex("040412FF020101FF00000505"));
    c.StudioMode_Click();
    QCOMPARE(readAll(peer, 12), QByteArray::fromHex("040412FF020001FF00000505"));
    // Without the TCP mark nothing goes out.
    c.WinsockMenu->setChecked(false);
    c.ScreenerMode_Click();
    // That nothing comes cannot be waited for, so the test gives a stray packet 200 ms to arrive.
    // The socket was emptied by the reads before, so any byte there now would be new.
    QTest::qWait(200);
    QCOMPARE(peer->bytesAvailable(), 0);
}

// Passive mode is entered from producer mode, the longer way, as it must first bring talent mode
// back and then turn the controls off. It is left by the same handler.
void CallModesTest::passiveModeBothWays()
{
    Cuebird &c = w();
    c.state().StudioPodType = 1;
    c.ScreenerMode_Click();
    c.PassiveMode_Click();
    QVERIFY(c.PassiveMode->isChecked());
    QVERIFY(c.StudioMode->isChecked() && !c.ScreenerMode->isChecked());
    QCOMPARE(c.CenterLabel1->caption(), QStringLiteral("&NEXT TO MAIN"));
    QVERIFY(!c.ScreenerMode->isEnabled());
    QVERIFY(!c.Dial->isEnabled() && showsHolder(c.Dial, c.CenterDisabled));
    // Covers hybrid 2's pair too, which the return to talent mode would by itself have enabled.
    for (PictureBox *b : {c.NextButton, c.NextToConfButton, c.Drop1, c.Hold1, c.Drop2, c.Hold2})
        QVERIFY(!b->isEnabled());
    QVERIFY(showsHolder(c.Drop1, c.DropSmallDisabled));
    QVERIFY(c.Drop2->isVisible());
    // Remote next is the one control that passive mode leaves usable here.
    QVERIFY(c.RemoteNext->isEnabled());
    QVERIFY(!c.OnKappa1(3)->isEnabled() && !c.OnKappa2(3)->isEnabled());
    // No producer's mode while passive.
    c.ScreenerMode_Click();
    QVERIFY(c.StudioMode->isChecked() && !c.ScreenerMode->isChecked());
    // An enabling pass leaves it a display.
    c.SetEnabledDisabled();
    QVERIFY(!c.NextButton->isEnabled() && !c.OnKappa1(0)->isEnabled());

    // Leaving: talent mode, hybrid 2 not in use stays off.
    c.state().Kappa2InUse = false;
    c.PassiveMode_Click();
    QVERIFY(!c.PassiveMode->isChecked());
    QVERIFY(c.Dial->isEnabled() && showsHolder(c.Dial, c.Center1Up));
    QVERIFY(c.ScreenerMode->isEnabled());
    // Leaving must not simply enable everything: hybrid 1 comes back, while hybrid 2 stays off
    // because its flag was cleared while the console was passive.
    QVERIFY(c.NextButton->isEnabled() && c.Drop1->isEnabled() && c.OnKappa1(0)->isEnabled());
    QVERIFY(!c.NextToConfButton->isEnabled() && !c.Drop2->isEnabled() &&
            !c.OnKappa2(0)->isEnabled());
}

// The rights are twelve bytes read bit by bit; bits are counted from 1 at the low end. Most rows
// change one byte of the defaults, so a failure points at a single right.
void CallModesTest::setRights_data()
{
    QTest::addColumn<QByteArray>("rights");
    QTest::addColumn<bool>("producerMode");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("autoEntry");
    QTest::addColumn<bool>("dataEntry");
    QTest::addColumn<bool>("flash");
    // Byte 7 is CF, with bits 5 and 6 clear, so passive mode is left alone. Byte 11 is 0F, with
    // bit 1 set, so caller data entry is allowed.
    const QByteArray defaults = QByteArray::fromHex("FF00FF007F00CFFF00000F00");
    QTest::newRow("defaults") << defaults << false << true << false << true << true << true;
    // Only exactly twelve bytes are applied. With one less or one more, everything must stay as it
    // was before the call.
    QTest::newRow("11 characters")
        << defaults.left(11) << false << false << false << true << true << true;
    QTest::newRow("13 characters")
        << defaults + 'x' << false << false << false << true << true << true;
    QByteArray both = defaults;
    // FF sets both bits: bit 5 turns passive on and bit 6 turns it off again, so the console ends
    // up not passive.
    both[6] = char(0xff);
    QTest::newRow("bits 5 and 6: on, then off again")
        << both << false << true << false << true << true << true;
    QByteArray forced = defaults;
    // DF is CF with bit 5 (hex 10) added and bit 6 (hex 20) still clear, so passive mode goes on
    // and stays on.
    forced[6] = char(0xdf);
    QTest::newRow("character 7 DF: passive forced on")
        << forced << false << true << true << true << true << true;
    QByteArray noEntry = defaults;
    // 0E is 0F without bit 1. Caller data entry is refused and the automatic entry item goes with
    // it.
    noEntry[10] = char(0x0e);
    QTest::newRow("character 11 bit 1 clear")
        << noEntry << false << true << false << false << false << true;
    QTest::newRow("producer with remote next on")
        << defaults << true << true << false << true << true << true;
    // The letter A is hex 41, so in each byte just bits 1 and 7 are set. Bit 1 of byte 11 allows
    // data entry, and bits 5 and 6 of byte 7 are clear, so passive mode is not forced.
    QTest::newRow("AAAAAAAAAAAA as rights")
        << QByteArray("AAAAAAAAAAAA") << false << true << false << false << true << false;
}

// Puts the controls into states that the rights must change or keep, applies the rights once and
// compares. The common checks come first, then those for passive, producer mode and the letter A
// pattern.
void CallModesTest::setRights()
{
    QFETCH(QByteArray, rights);
    QFETCH(bool, producerMode);
    QFETCH(bool, applied);
    QFETCH(bool, passive);
    QFETCH(bool, autoEntry);
    QFETCH(bool, dataEntry);
    QFETCH(bool, flash);
    Cuebird &c = w();
    c.state().StudioPodType = 1;
    // Disabled beforehand to serve as the sign that the rights were applied, for the start may
    // have left it enabled.
    c.ExitMenu->setEnabled(false);
    c.AutoDataEntry->setChecked(true);
    if (producerMode)
        c.ScreenerMode_Click();
    // Marked after the mode change, so that clearing it in producer mode must be the work of
    // SetRights.
    c.RemoteNext->setChecked(true);
    c.state().CurrentRights = rights;
    c.SetRights();

    // The pattern of letters is applied as well but does not grant this item, so it needs its own
    // exception.
    QCOMPARE(c.ExitMenu->isEnabled(), applied && rights != "AAAAAAAAAAAA");
    QCOMPARE(c.PassiveMode->isChecked(), passive);
    QCOMPARE(c.AutoDataEntry->isEnabled(), autoEntry);
    // Only a refused caller data entry takes the mark away.
    QCOMPARE(c.AutoDataEntry->isChecked(), dataEntry);
    QCOMPARE(c.state().DataEntryAllowed, dataEntry);
    QCOMPARE(c.state().FlashMessageAllowed, flash);
    if (passive)
        QVERIFY(!c.ScreenerMode->isEnabled() && !c.Dial->isEnabled());
    if (producerMode) {
        // Off without a word to the Pod.
        QVERIFY(!c.RemoteNext->isChecked() && !c.RemoteNext->isEnabled());
    } else {
        // The mark survives even where the rights disable the item, as with the letter A pattern:
        // rights change who may use it, not what is set.
        QVERIFY(c.RemoteNext->isChecked());
    }
    if (rights == "AAAAAAAAAAAA") {
        // Both lists walk over named items, and the failure message gives the name, as the line
        // number would be the same for all of them.
        for (MenuItem *on :
             {c.AboutCuebird, c.FontMenuItem, c.Com1, c.PortOn, c.RemoteCom1, c.Line20Mode,
              c.LogDataOptionsMenu, c.ModeMenuItem, c.ScreenerMode, c.PodLineNumMenu})
            QVERIFY2(on->isEnabled(), qPrintable(on->name()));
        for (MenuItem *off : {c.SaveSettingsMenu, c.Com2, c.WinsockMenu, c.StudioMode, c.RemoteNext,
                              c.StudioLinNumMenu, c.PassiveMode})
            QVERIFY2(!off->isEnabled(), qPrintable(off->name()));
        QVERIFY(!c.OptionsButton->isEnabled() && !c.Dial->isEnabled());
    }
}

// After rights have refused DIAL, producer mode and remote next, none of the handlers that
// normally enable controls may bring them back.
void CallModesTest::rightsAreAnUpperBound()
{
    Cuebird &c = w();
    c.state().StudioPodType = 1;
    // Differs from the default rights in two bytes: byte 8 is EE in place of FF, and byte 11 is 07
    // in place of 0F.
    c.state().CurrentRights = QByteArray::fromHex("FF00FF007F00CFEE00000700");
    c.SetRights();
    // Read anew after each step, so each way of changing mode is tested on its own.
    const auto allOff = [&] {
        return !c.Dial->isEnabled() && !c.ScreenerMode->isEnabled() && !c.RemoteNext->isEnabled();
    };
    QVERIFY(allOff());
    c.PassiveMode_Click();
    QVERIFY(allOff());
    // Leaving passive mode is the riskiest step, since it normally enables both DIAL and the
    // producer item.
    c.PassiveMode_Click();
    QVERIFY(allOff());
    c.StudioMode_Click();
    QVERIFY(allOff());
    // Called directly, so the disabled menu item does not stop it. The handler has to refuse by
    // itself, and talent mode stays marked.
    c.ScreenerMode_Click();
    QVERIFY(allOff() && c.StudioMode->isChecked());
    c.SetEnabledDisabled();
    QVERIFY(allOff());
    // A link change keeps the gate; new rights lift it.
    c.state().CurrentRights = QByteArray::fromHex("FF00FF007F00CFFF00000F00");
    c.SetRights();
    QVERIFY(c.Dial->isEnabled() && c.ScreenerMode->isEnabled() && c.RemoteNext->isEnabled());
}

// Even with no right granted, the user must still be able to reach the login form and get other
// rights.
void CallModesTest::noRightsLeaveF7AndClosing()
{
    Cuebird &c = w();
    // Twelve zero bytes have the right length, so they are applied and refuse everything; an empty
    // array would not be applied.
    c.state().CurrentRights = QByteArray(12, '\0');
    c.SetRights();
    QVERIFY(!c.PassiveMode->isChecked());
    QVERIFY(!c.state().DataEntryAllowed && !c.state().FlashMessageAllowed);
    QVERIFY(!c.ExitMenu->isEnabled() && !c.ScreenerMode->isEnabled() && !c.Dial->isEnabled());
    QTest::keyClick(c.windowHandle(), Qt::Key_F7);
    // The form is created on demand, so the check first asks whether it exists and is repeated
    // until it shows.
    QTRY_VERIFY(c.loginFormIfLoaded() && c.loginFormIfLoaded()->isVisible());
}

// Sends real key events to the window and follows their effect. The steps build on each other: the
// caller data form opened early on is used later as proof that a key did nothing.
void CallModesTest::hotKeysThatStayWithTheWindow()
{
    Cuebird &c = w();
    QWindow *window = c.windowHandle();
    QVERIFY(window);
    // F5 resets the window to its size for the rows shown, as the menu item does.
    c.setFormSize(11000, 8000);
    QTest::keyClick(window, Qt::Key_F5);
    // The width is back at its fixed value, though it was set to 11000 just before.
    QCOMPARE(c.formWidth(), 9420.0);
    QTest::keyClick(window, Qt::Key_F2);
    QVERIFY(flashWindowShown(c));
    QTest::keyClick(window, Qt::Key_0, Qt::AltModifier);
    QCOMPARE(shownForm4Caption(c), QStringLiteral("Caller Data - Line 10"));
    QTest::keyClick(window, Qt::Key_3, Qt::AltModifier);
    QCOMPARE(shownForm4Caption(c), QStringLiteral("Caller Data - Line 3"));
    QCOMPARE(c.state().DataEntryLine, qint16(2));
    // A disabled key still opens its caller data; a hidden one does not.
    c.OnKappa1(4)->setEnabled(false);
    c.OnKappa1(5)->setVisible(false);
    QTest::keyClick(window, Qt::Key_5, Qt::AltModifier);
    QCOMPARE(shownForm4Caption(c), QStringLiteral("Caller Data - Line 5"));
    QTest::keyClick(window, Qt::Key_6, Qt::AltModifier);
    QCOMPARE(shownForm4Caption(c), QStringLiteral("Caller Data - Line 5"));

    // Shift with a digit names rows 11 to 20, which ten rows do not have.
    QVERIFY(!c.OnKappa1.exists(10));
    // Shift with 1 means row index 10. Looking it up fails, and the handler reports this with one
    // trace and a message box instead of letting it escape.
    QTest::keyClick(window, Qt::Key_1, Qt::ShiftModifier);
    QTRY_COMPARE(m_harness->traces().size(), 1);
    QVERIFY(
        m_harness->traces().first().startsWith(QStringLiteral("Cuebird_Form_KeyDown Error - ")));
    QVERIFY(c.messageBox() && c.messageBox()->isVisible());

    // F6 opens and closes the typing box while flash messages are allowed.
    QVERIFY(!c.Text2->isVisible());
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(c.Text2->isVisible());
    // The typing box sits inside the text box, 10 in from each side, hence 20 less in width.
    QCOMPARE(c.Text2->left(), c.Text1->left() + 10);
    QCOMPARE(c.Text2->width(), c.Text1->width() - 20);
    // While it is open, digits and letters are idle.
    const int traces = int(m_harness->traces().size());
    QTest::keyClick(window, Qt::Key_1, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_S);
    QVERIFY(!c.Options->isVisible());
    QCOMPARE(m_harness->traces().size(), traces);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!c.Text2->isVisible());
    // With the permission gone the same key must leave the box closed.
    c.state().FlashMessageAllowed = false;
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!c.Text2->isVisible());
    // S runs SETUP.
    QTest::keyClick(window, Qt::Key_S);
    QVERIFY(c.Options->isVisible());
}

// The window looks at keys before its controls do, and this checks that it passes them on: a plain
// letter must arrive in the focused box, and Alt with a digit must still open the caller data.
void CallModesTest::hotKeyReachesTheFocusedControl()
{
    Cuebird &c = w();
    c.Text2->setVisible(true);
    c.Text2->setText(QString());
    // Focus may arrive only after some events were handled, so the test waits for it; keys sent
    // earlier could go elsewhere.
    c.Text2->widget()->setFocus();
    QTRY_VERIFY(c.Text2->widget()->hasFocus());
    QTest::keyClick(c.windowHandle(), Qt::Key_A);
    QTest::keyClick(c.windowHandle(), Qt::Key_5, Qt::AltModifier);
    // Only the start of the text is compared, in either case, which leaves open what the Alt key
    // adds after the letter.
    QVERIFY(c.Text2->text().toLower().startsWith(QStringLiteral("a")));
    QCOMPARE(shownForm4Caption(c), QStringLiteral("Caller Data - Line 5"));
}

// Chooses a phone set first without and then with a connection. A failed send must not undo the
// choice.
void CallModesTest::orbitPhoneSetOverTcpAndWithoutLink()
{
    Cuebird &c = w();
    c.state().CurrentStudioGroup = 3;
    c.StudioGr[0]->setCaption(QStringLiteral("News"));
    c.StudioGr[0]->setChecked(true);
    c.OrbitPhoneMenu->setEnabled(true);
    // The title must end in the six blanks here, because the phone's caption is put after them.
    c.setWindowTitle(QStringLiteral("Cuebird - Talent        Studio #3 - News      "));
    // Without a link: the mark, the caption and the number change; the send is traced.
    c.OrbitPhone[1]->trigger();
    QVERIFY(c.OrbitPhone[1]->isChecked() && !c.OrbitPhone[0]->isChecked());
    // The console number is the index of the item, so "Phone &2" gives 1. The ampersand stays in
    // the title.
    QCOMPARE(c.state().ConsoleNumber, qint16(1));
    QCOMPARE(c.windowTitle(),
             QStringLiteral("Cuebird - Talent        Studio #3 - News      Phone &2"));
    QTRY_VERIFY(!m_harness->traces().isEmpty());
    QVERIFY(
        m_harness->traces().last().startsWith(QStringLiteral("Cuebird_OrbitPhone_Click Error - ")));
    // This error is only traced. The failing hot key in the test above also opens a message box.
    QVERIFY(!c.messageBox() || !c.messageBox()->isVisible());

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(c, server);
    QVERIFY(peer);
    c.OrbitPhone_Click(1);
    // The fifth byte is studio group 3 from the state, as in the mode notice.
    QCOMPARE(readAll(peer, 12), QByteArray::fromHex("040414FF030101FF00000505"));
    // With the menu disabled the caption ends in the six blanks.
    c.OrbitPhoneMenu->setEnabled(false);
    c.OrbitPhone_Click(0);
    QCOMPARE(c.windowTitle(), QStringLiteral("Cuebird - Talent        Studio #3 - News      "));
}

// Checks which lines the dial pad offers and which one it starts on, first for the talent and then
// for the producer, whose pad has no choice of bank.
void CallModesTest::dialPadLoad()
{
    Cuebird &c = w();
    c.state().LineStatusChar = QByteArray("FFFFCFFFFF");
    // Hiding and disabling are set on different rows to tell them apart: only the hidden row drops
    // out of the list, so nine of ten remain.
    c.LineStatus(1)->setVisible(false);
    c.OnKappa2(0)->setEnabled(false);
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    QVERIFY(pad && pad->isVisible());
    QCOMPARE(pad->windowTitle(), QStringLiteral("Dial"));
    QCOMPARE(pad->Combo1->listCount(), 9);
    QCOMPARE(pad->Combo1->list(1), QStringLiteral("Line 3"));
    QCOMPARE(pad->Combo2->listCount(), 2);
    // Row 4 is on the conference hybrid: the pad starts on it, seen taken.
    QCOMPARE(pad->Combo1->text(), QStringLiteral("Line 5"));
    QCOMPARE(pad->Combo2->text(), QStringLiteral("Conf"));
    QCOMPARE(c.state().DialPresetLine, qint16(4));
    // The pad has found a line already in use but has taken none itself, which -1 says.
    QCOMPARE(c.state().DialTakenLine, qint16(-1));
    QVERIFY(pad->Timer5->isActive());
    QCOMPARE(pad->lineIndicator(), pad->GreyPic->picture());
    // One pad at a time.
    c.Dial_Click();
    QCOMPARE(c.dialForm(), pad);
    // From here the test ticks the pump by hand, so the result does not depend on real time.
    pad->Timer5->stop();
    pad->Timer5_Timer();
    QCOMPARE(pad->lineIndicator(), pad->RedPic->picture());

    // Producer's pad: no bank, smaller.
    pad->close();
    // The closed pad goes away only after events were handled, and a new one can be asked for only
    // then.
    QTRY_VERIFY(!c.dialForm());
    c.ScreenerMode_Click();
    c.state().LineStatusChar = QByteArray("FFFFFFOFFF");
    c.Dial_Click();
    pad = c.dialForm();
    QVERIFY(!pad->Combo2->isVisible() && !pad->Label2->isVisible());
    QCOMPARE(pad->Text1->top(), 3000.0);
    QCOMPARE(pad->SSCommand2->top(), 3700.0);
    QCOMPARE(pad->formHeight(), 4800.0);
    QCOMPARE(pad->Combo1->text(), QStringLiteral("Line 7"));
    QCOMPARE(c.state().DialPresetLine, qint16(6));
}

// After the pad has taken a line, the digits wait in a queue until the line has settled. Nine
// ticks pass without a send, and the tenth sends.
void CallModesTest::dialPadPumpWaitsNineTicks()
{
    Cuebird &c = w();
    c.state().LineStatusChar = QByteArray("FFFFFFFFFF");
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    pad->Timer5->stop();
    // All ten rows are shown here, so entry 2 is also row 2.
    pad->Combo1->setListIndex(2);
    pad->DialButton_Click(5);
    QCOMPARE(pad->Text1->text(), QStringLiteral("5"));
    QCOMPARE(c.state().DialTakenLine, qint16(2));
    QCOMPARE(pad->dialQueue(), QList<QByteArray>{QByteArray("T05")});
    for (int tick = 1; tick <= 9; ++tick) {
        pad->Timer5_Timer();
        QCOMPARE(pad->dialQueue().size(), 1);
    }
    pad->Timer5_Timer();
    QVERIFY(pad->dialQueue().isEmpty());
    // The wait is over once, and the counter is back at zero for the next line taken.
    QCOMPARE(pad->settleCounter(), 0);

    // "&Drop" empties the queue and pauses the pump 300 ms.
    pad->DialButton_Click(10);
    pad->DialButton_Click(11);
    QCOMPARE(pad->dialQueue().size(), 2);
    pad->TheDrop_Click();
    QVERIFY(pad->dialQueue().isEmpty());
    QVERIFY(pad->Text1->text().isEmpty());
    // Two timers take turns: the drop stops the pump and starts the pause timer, which starts the
    // pump again when it runs out.
    QVERIFY(!pad->Timer5->isActive() && pad->Timer2->isActive());
    QTRY_VERIFY(pad->Timer5->isActive());
    QVERIFY(!pad->Timer2->isActive());
}

// Characters typed into the number box and into the line list must end up in the same number and
// the same queue. Those that are no keypad characters are dropped.
void CallModesTest::dialPadTypedCharacters()
{
    Cuebird &c = w();
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    // With the pump stopped the queue keeps all codes, so their order can be compared at the end.
    pad->Timer5->stop();
    QVERIFY(QTest::qWaitForWindowExposed(pad));
    pad->Text1->widget()->setFocus();
    QTest::keyClicks(pad->Text1->widget(), QStringLiteral("1a*#\r"));
    QTest::keyClick(pad->Combo1->widget(), Qt::Key_2);
    QTest::keyClick(pad->Combo1->widget(), Qt::Key_Return);
    QCOMPARE(pad->Text1->text(), QStringLiteral("1*#2"));
    QCOMPARE(pad->dialQueue(), (QList<QByteArray>{"T01", "T11", "T12", "T02"}));
    QCOMPARE(pad->Combo1->text(), QStringLiteral("Line 1"));
}

// Follows the commands of the pad in order: N or C with the row takes a line on the main or
// conference hybrid, T with a code dials, and F drops.
void CallModesTest::dialPadCommands()
{
    // Talent, "Line 3" on "Main", rows 1 and 2 on the hybrids.
    CallProbe probe(w());
    Cuebird &c = w();
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    pad->Timer5->stop();
    QCOMPARE(c.state().DialPresetLine, qint16(1));
    // Clears the line found at load. Otherwise the pad would already have its line and would not
    // take the one chosen in the list.
    c.state().DialPresetLine = -1;
    pad->Combo1->setListIndex(2);
    pad->Combo2->setListIndex(0);
    pad->DialButton_Click(5);
    // The command that takes the line goes out at once; the digit follows only after the settling
    // ticks.
    QCOMPARE(probe.take(), QStringList{QStringLiteral("N02")});
    for (int tick = 1; tick <= 9; ++tick)
        pad->Timer5_Timer();
    QCOMPARE(probe.take(), QStringList{});
    pad->Timer5_Timer();
    QCOMPARE(probe.take(), QStringList{QStringLiteral("T05")});
    // "Line 12" on "Conf" on a twelve-line studio is not in this list; "Line 3" on "Conf".
    c.state().DialPresetLine = -1;
    pad->Combo2->setListIndex(1);
    pad->SSCommand1_Click();
    QCOMPARE(probe.take(), QStringList{QStringLiteral("C02")});
    // A line in use elsewhere is not taken unless the console was started with "E".
    c.state().DialPresetLine = -1;
    c.state().LineStatusChar[2] = 'E';
    pad->SSCommand1_Click();
    QCOMPARE(probe.take(), QStringList{});
    // Nothing else changes between the two clicks, so this flag alone makes the difference.
    c.state().AllowElsewhereLines = true;
    pad->SSCommand1_Click();
    QCOMPARE(probe.take(), QStringList{QStringLiteral("C02")});
    // "&Drop" on "Conf" drops the conference hybrid's line.
    c.state().LineStatusChar[2] = 'C';
    pad->TheDrop_Click();
    QCOMPARE(probe.take(), QStringList{QStringLiteral("F02")});
}

// Every key of the pad in its place of a telephone's keypad (1 2 3 / 4 5 6 / 7 8 9 / * 0 #),
// clicked at that place: its character goes to the number box and its code out, on the
// talent's hybrid line the pad found.
void CallModesTest::dialPadKeysByTheirPlaces_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("code");
    const char *characters[4][3] = {
        {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};
    const char *codes[4][3] = {
        {"T01", "T02", "T03"}, {"T04", "T05", "T06"}, {"T07", "T08", "T09"}, {"T11", "T00", "T12"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            QTest::addRow("\"%s\"", characters[row][column])
                << row << column << QString::fromLatin1(characters[row][column])
                << QString::fromLatin1(codes[row][column]);
    }
}

// Clicks where a key should be and follows the result to the outgoing code, so a key drawn in one
// place but wired as another is found.
void CallModesTest::dialPadKeysByTheirPlaces()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, character);
    QFETCH(QString, code);
    CallProbe probe(w());
    Cuebird &c = w();
    c.state().StudioPodType = 1;
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    QVERIFY(QTest::qWaitForWindowExposed(pad));
    // Row 1 is on the main hybrid: the pad starts on it, seen taken.
    QCOMPARE(c.state().DialPresetLine, qint16(1));
    QCOMPARE(pad->Combo2->text(), QStringLiteral("Main"));

    // The place: the keypad's grid, 855 twips apart across and 600 down, keys 735 by 495.
    const double left = 240 + column * 855;
    // For the key 5, at row 1 and column 1, left is 1095 and top is 720, which puts its middle at
    // 1462.5 by 967.5 twips.
    const double top = 120 + row * 600;
    const QPoint middle(twips::toPixels(left + 735 / 2.0), twips::toPixels(top + 495 / 2.0));
    // The lookup returns the innermost widget, which may be a part of the key, so the check below
    // accepts a descendant as well.
    const QWidget *there = pad->childAt(middle);
    const QString keys = QStringLiteral("0123456789*#");
    // The position of a character in this string is the index of its button: star is 10 and hash
    // is 11.
    const QWidget *key = pad->DialButton(int(keys.indexOf(character)))->widget();
    QVERIFY(there && (there == key || key->isAncestorOf(there)));
    // What the pump sends, gathered as it comes (the pump ticks every 75 ms).
    QStringList sent;
    // Taking empties the probe and the comparison is polled, so the pieces are added up; otherwise
    // a code seen in one poll would be lost in the next.
    const auto sentNow = [&] { return sent += probe.take(); };
    clickAt(pad, middle);
    QCOMPARE(pad->Text1->text(), character);
    // The list holds the code alone. No command to take a line comes before it, because row 1 is
    // already on the hybrid.
    QTRY_COMPARE(sentNow(), QStringList{code});
    // Near the key's corners (a push button's frame takes its outermost pixels): the same key.
    const QRect place(twips::toPixels(left), twips::toPixels(top), twips::toPixels(735),
                      twips::toPixels(495));
    for (const QPoint at : {place.topLeft() + QPoint(4, 4), place.bottomRight() - QPoint(4, 4)}) {
        // The list only grows, so it is emptied before each click to count that click alone.
        sent.clear();
        clickAt(pad, at);
        QTRY_COMPARE(sentNow(), QStringList{code});
    }
    // One click in the middle and two at the corners make three characters.
    QCOMPARE(pad->Text1->text(), character.repeated(3));
    QCOMPARE(m_harness->traces(), QStringList());
}

// Two ways in which the pad must stay silent: DIAL disabled while the pad is open, and a pad that
// opened with no row to offer.
void CallModesTest::dialPadWithoutRowsOrDial()
{
    CallProbe probe(w());
    Cuebird &c = w();
    c.Dial_Click();
    DialForm *pad = c.dialForm();
    pad->Timer5->stop();
    pad->Combo1->setListIndex(2);
    // DIAL disabled: the pad sends nothing.
    c.Dial->setEnabled(false);
    c.state().DialPresetLine = -1;
    pad->DialButton_Click(3);
    // Ten ticks are one more than the settling time, so a queued code would have gone out by now.
    for (int tick = 1; tick <= 10; ++tick)
        pad->Timer5_Timer();
    QCOMPARE(probe.take(), QStringList{});
    pad->close();
    QTRY_VERIFY(!c.dialForm());

    // No row shown: the load fails once; the pad then sends and traces nothing.
    c.Dial->setEnabled(true);
    // With all ten rows hidden the pad's line list has nothing to select.
    for (int i = 0; i < 10; ++i)
        c.LineStatus(i)->setVisible(false);
    c.Dial_Click();
    pad = c.dialForm();
    pad->Timer5->stop();
    // The failed load leaves one trace. The count is compared again at the end, so the later
    // clicks and ticks must add none.
    QCOMPARE(m_harness->traces().size(), 1);
    QVERIFY(m_harness->traces().first().startsWith(QStringLiteral("DialForm_Form_Load Error - ")));
    pad->DialButton_Click(3);
    pad->SSCommand1_Click();
    for (int tick = 1; tick <= 12; ++tick)
        pad->Timer5_Timer();
    QCOMPARE(probe.take(), QStringList{});
    QCOMPARE(m_harness->traces().size(), 1);
}

// The class is declared in a source file, so the output of moc has to be included below; without
// it the meta-object functions would be undefined at link time.
QTEST_MAIN(CallModesTest)
#include "tst_callmodes.moc"
