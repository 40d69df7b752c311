// The picture buttons under real presses: faces, caption moves and rest places, forwarders,
// hybrid keys with their caller icons, and the double-click on a row band.
#include "tests/console/support/callprobe.h"
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/calls/dialform.h"
#include "console/shell/cuebird.h"

#include <QHash>
#include <QTest>

namespace {

// What a caption's place reads back after an assignment of `value`.
double stored(double value)
{
    // Single precision keeps about seven digits, while QCOMPARE on doubles allows a relative
    // difference of only about 1e-12. An expected 375 / 9.4 would therefore miss the value read
    // back unless it is rounded the same way.
    return double(float(value));
}

// Horizontal scale of the window against its root width: a window 11775 wide over a root of 9420
// gives 1.25. It is worked out afresh at each call, so set the rows and the window size before
// using it.
double sx(const Cuebird &w)
{
    return w.formWidth() / *w.GetRootWidth();
}

// The vertical counterpart of sx. The two differ once the window is stretched unevenly, so left
// places take sx and top places take sy.
double sy(const Cuebird &w)
{
    return w.formHeight() / *w.GetRootHeigt();
}

// What one press of a call button sends with the rows CallProbe sets; the dial pad's button
// reaches its stand-in instead.
QStringList pressOf(const QString &button)
{
    // The digits name the row the command is for, and the letter goes with the button.
    static const QHash<QString, QString> commands{
        {"NextButton", "N03"}, {"NextToConfButton", "C03"},
        {"Hold1", "H01"},      {"Drop1", "F01"},
        {"Hold2", "H02"},      {"Drop2", "F02"}};
    // A button that is not in the table, such as Dial, yields a list holding one empty string and
    // not an empty list. Callers must treat Dial apart before comparing.
    return {commands.value(button)};
}

} // namespace

// Each test starts its own console through ConsoleHarness, so no face, place or row count carries
// over. The common pattern is to note a caption's place, press, check the face and the shift,
// release, then check the rest place and what CallProbe collected. In h.shows the second argument
// is the index in a control array, or -1 for a single control. Taking the probe's list also
// empties it, so successive checks see only what was sent since the last one.
class ConsoleButtonLooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callButtons_data();
    void callButtons();
    void holdAndDropOne_data();
    void holdAndDropOne();
    void holdAndDropTwo_data();
    void holdAndDropTwo();
    void secondPressBeforeRelease();
    void setupIgnoresEnabled();
    void disabledButtonShowsNoPress_data();
    void disabledButtonShowsNoPress();
    void forwardedReleaseActsOnce_data();
    void forwardedReleaseActsOnce();
    void hybridKeysMoveTheirIcons();
    void disabledKeyAndItsIconDoNothing();
    void bandDoubleClickPicksTheEnabledKey_data();
    void bandDoubleClickPicksTheEnabledKey();
    void rowMadeAtRunTimeWorksAsTheDesignRows();
    void scaleWithoutRootSizeIsTraced();
};

// Three buttons with five cases each. The row counts stand at the edges where the faces change: 1
// and 18 use the Center1 pair, 19 and 20 the ButtonRight pair, and 0 leaves the face alone.
void ConsoleButtonLooksTest::callButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("restLeft");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("released");
    QTest::addColumn<bool>("byCaption");
    const struct {
        const char *button, *caption;
        // The caption's left at design scale, which the test multiplies by sx before comparing.
        double rest;
    } buttons[] = {{"NextButton", "CenterLabel1", 120},
                   {"NextToConfButton", "CenterLabel2", 75},
                   {"Dial", "CenterLabel3", 90}};
    for (const auto &b : buttons) {
        const QString name = QString::fromLatin1(b.button);
        QTest::addRow("%s, 18 rows", b.button) << name << b.caption << b.rest << 18 << "Center1Down"
                                               << "Center1Up" << false;
        // The cases on the caption also use the right mouse button, so they cover both the
        // forwarding and the handlers' indifference to which button is pressed.
        QTest::addRow("%s, 1 row, on its caption", b.button)
            << name << b.caption << b.rest << 1 << "Center1Down"
            << "Center1Up" << true;
        QTest::addRow("%s, 19 rows", b.button)
            << name << b.caption << b.rest << 19 << "ButtonRightDown"
            << "ButtonRightUp" << false;
        QTest::addRow("%s, 20 rows, on its caption", b.button)
            << name << b.caption << b.rest << 20 << "ButtonRightDown"
            << "ButtonRightUp" << true;
        // No row shown: the face stays, the caption still moves and returns.
        QTest::addRow("%s, 0 rows", b.button) << name << b.caption << b.rest << 0 << "Center1Up"
                                              << "Center1Up" << false;
    }
}

// Follows one press and release through the face, the face's twin, the caption and the command.
// The press shifts the caption relative to where it is, but the release puts it at a fixed place,
// so the two are checked against different origins.
void ConsoleButtonLooksTest::callButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(double, restLeft);
    QFETCH(int, rows);
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(bool, byCaption);
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.state().VisibleRows = qint16(rows);
    Control *label = h.control(caption);
    Control *target = byCaption ? label : h.control(button);
    const double left = label->left();
    const double top = label->top();

    h.press(target, byCaption ? Qt::RightButton : Qt::LeftButton);
    QVERIFY(h.shows(button, -1, pressed));
    // The twin named with "Image" must change together with the button, or the two would show
    // different faces.
    QVERIFY(h.shows(button + QStringLiteral("Image"), -1, pressed));
    // The shift is 15 twips, one pixel at design scale, times the window's scale in each
    // direction.
    QCOMPARE(label->left(), stored(left + 15 * sx(w)));
    QCOMPARE(label->top(), stored(top + 15 * sy(w)));

    h.release(target, byCaption ? Qt::RightButton : Qt::LeftButton);
    QVERIFY(h.shows(button, -1, released));
    // Computed from the table and not from the place noted before the press: the release does not
    // undo the shift, it assigns the rest place.
    QCOMPARE(label->left(), stored(restLeft * sx(w)));
    QCOMPARE(label->top(), stored(75 * sy(w)));
    if (button == QLatin1String("Dial")) {
        // DIAL opens the dial pad.
        QVERIFY(w.dialForm() && w.dialForm()->isVisible());
        // Opening the dial pad sends no command by itself.
        QCOMPARE(probe.take(), QStringList{});
    } else {
        QCOMPARE(probe.take(), pressOf(button));
    }
}

// Drop1 and Hold1 differ in what they do when pressed. Drop1 takes the down face and moves its
// inscription from any of the listed faces. Hold1 does so only from an up face; with a down or
// disabled face, the press changes nothing. The release is alike for both: the up face of the
// button's width, and the inscription at its rest place.
void ConsoleButtonLooksTest::holdAndDropOne_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QString>("released");
    // The rest place of the inscription is the button's width over this number: 750 / 3.75 = 200
    // for the wide button, 375 / 9.4, about 39.9, for the narrow one.
    QTest::addColumn<double>("divisor");
    // Widths are written as 750.0 because a streamed value must have exactly the column's type,
    // here double.
    QTest::newRow("drop, large up") << "Drop1" << 750.0 << "DropLargeUp"
                                    << "DropLargeDown" << true << "DropLargeUp" << 3.75;
    QTest::newRow("drop, large down") << "Drop1" << 750.0 << "DropLargeDown"
                                      << "DropLargeDown" << true << "DropLargeUp" << 3.75;
    QTest::newRow("drop, small up") << "Drop1" << 375.0 << "DropSmallUp"
                                    << "DropSmallDown" << true << "DropSmallUp" << 9.4;
    QTest::newRow("drop, other face") << "Drop1" << 375.0 << "DropSmallDisabled"
                                      << "DropSmallDown" << true << "DropSmallUp" << 9.4;
    QTest::newRow("hold, large up") << "Hold1" << 750.0 << "DropLargeUp"
                                    << "DropLargeDown" << true << "DropLargeUp" << 3.75;
    QTest::newRow("hold, large down") << "Hold1" << 750.0 << "DropLargeDown"
                                      << "DropLargeDown" << false << "DropLargeUp" << 3.75;
    QTest::newRow("hold, small down") << "Hold1" << 375.0 << "DropSmallDown"
                                      << "DropSmallDown" << false << "DropSmallUp" << 9.4;
    QTest::newRow("hold, small up") << "Hold1" << 375.0 << "DropSmallUp"
                                    << "DropSmallDown" << true << "DropSmallUp" << 9.4;
    // The disabled picture survives the press, yet the release still replaces it with the up face.
    QTest::newRow("hold, other face") << "Hold1" << 375.0 << "DropSmallDisabled"
                                      << "DropSmallDisabled" << false << "DropSmallUp" << 9.4;
}

void ConsoleButtonLooksTest::holdAndDropOne()
{
    QFETCH(QString, button);
    QFETCH(double, width);
    QFETCH(QString, before);
    QFETCH(QString, pressed);
    QFETCH(bool, moves);
    QFETCH(QString, released);
    QFETCH(double, divisor);
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.state().VisibleRows = 10;
    auto *box = qobject_cast<PictureBox *>(h.control(button));
    // Width and face are set by hand to give the starting state of the row. They have to agree, a
    // wide face on a wide button, as they do throughout the table.
    box->setWidth(width);
    box->setPicture(qobject_cast<ImageControl *>(h.control(before))->picture());
    Control *inscription = h.control(button + QStringLiteral("Label"));
    const double left = inscription->left();
    const double top = inscription->top();

    h.press(box);
    QVERIFY(h.shows(button, -1, pressed));
    QVERIFY(h.shows(button + QStringLiteral("Image"), -1, pressed));
    // An inscription that must not move is compared with its own earlier reading, which needs no
    // further rounding.
    QCOMPARE(inscription->left(), moves ? stored(left + 15 * sx(w)) : left);
    QCOMPARE(inscription->top(), moves ? stored(top + 15 * sy(w)) : top);

    h.release(box);
    QVERIFY(h.shows(button, -1, released));
    // The width already stands for the horizontal size, so no sx is applied here, while the top in
    // the next check is scaled by sy.
    QCOMPARE(inscription->left(), stored(width / divisor));
    QCOMPARE(inscription->top(), stored(120 * sy(w)));
    // The command is expected in every case, including those where pressing Hold1 changed neither
    // face nor place.
    QCOMPARE(probe.take(), pressOf(button));
}

// Unlike the first pair of buttons, these use the small faces even when they start from a large
// one, which the last row shows.
void ConsoleButtonLooksTest::holdAndDropTwo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("before");
    QTest::newRow("drop 2") << "Drop2"
                            << "DropSmallUp";
    QTest::newRow("hold 2") << "Hold2"
                            << "DropSmallUp";
    QTest::newRow("hold 2, from a wide face") << "Hold2"
                                              << "DropLargeUp";
}

// The second pair has a rest place scaled with the window and not derived from the button's width.
// The events go to the twin, so forwarding is covered as well.
void ConsoleButtonLooksTest::holdAndDropTwo()
{
    QFETCH(QString, button);
    QFETCH(QString, before);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = 7;
    // Width and height are stretched by different factors, so a handler that mixed up the two
    // scales would fail. With a root width of 9420, sx is 1.25: the press moves the inscription by
    // 18.75 twips and the release puts it at 50.
    w.setFormSize(9420 * 1.25, w.formHeight() * 0.75);
    auto *box = qobject_cast<PictureBox *>(h.control(button));
    box->setPicture(qobject_cast<ImageControl *>(h.control(before))->picture());
    Control *inscription = h.control(button + QStringLiteral("Label"));
    const double left = inscription->left();

    h.press(h.control(button + QStringLiteral("Image")));
    QVERIFY(h.shows(button, -1, QStringLiteral("DropSmallDown")));
    QCOMPARE(inscription->left(), stored(left + 15 * sx(w)));
    h.release(h.control(button + QStringLiteral("Image")));
    QVERIFY(h.shows(button, -1, QStringLiteral("DropSmallUp")));
    // 40 at design scale: five twips left of where the fixed labels put it.
    QCOMPARE(inscription->left(), stored(40 * sx(w)));
    QCOMPARE(inscription->top(), stored(120 * sy(w)));
}

// Presses both buttons twice with no release between. Drop1 moves its inscription at each press,
// whereas Hold1 finds its down face already showing and moves only once.
void ConsoleButtonLooksTest::secondPressBeforeRelease()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = 10;
    const double dropLeft = w.Drop1Label->left();
    const double dropTop = w.Drop1Label->top();
    const double holdLeft = w.Hold1Label->left();
    h.press(w.Drop1);
    h.press(w.Hold1);
    h.press(w.Drop1);
    h.press(w.Hold1);
    // The rounding is nested because each press reads the place stored by the one before and
    // stores a rounded sum again. Adding 30 times the scale in one step could differ in the last
    // digit.
    QCOMPARE(w.Drop1Label->left(), stored(stored(dropLeft + 15 * sx(w)) + 15 * sx(w)));
    QCOMPARE(w.Drop1Label->top(), stored(stored(dropTop + 15 * sy(w)) + 15 * sy(w)));
    QCOMPARE(w.Hold1Label->left(), stored(holdLeft + 15 * sx(w)));
    QVERIFY(h.shows(QStringLiteral("Hold1"), -1, QStringLiteral("DropSmallDown")));
    h.release(w.Drop1);
    h.release(w.Hold1);
    // However many presses came before, one release is enough to bring the inscription back, since
    // the rest place is absolute.
    QCOMPARE(w.Drop1Label->left(), stored(375 / 9.4));
    QCOMPARE(w.Hold1Label->left(), stored(375 / 9.4));
    QCOMPARE(w.Hold1Label->top(), stored(120 * sy(w)));
}

// SETUP's mouse handlers change the face and move the caption even while the button is disabled,
// in contrast to those of NextButton.
void ConsoleButtonLooksTest::setupIgnoresEnabled()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.OptionsButton->setEnabled(false);
    // Called directly, so the result depends on the handler alone and not on whether a disabled
    // control receives mouse events.
    w.OptionsButton_MouseDown(1, 0, 0, 0);
    QVERIFY(h.shows(QStringLiteral("OptionsButton"), -1, QStringLiteral("SetupDown")));
    QVERIFY(h.shows(QStringLiteral("OptionsButtonImage"), -1, QStringLiteral("SetupDown")));
    // The caption starts at the design place of 60, unscaled, so only the shift is multiplied by
    // sx. After the release the whole 60 is scaled.
    QCOMPARE(w.SetupLabel->left(), stored(60 + 15 * sx(w)));
    w.OptionsButton_MouseUp(1, 0, 0, 0);
    QVERIFY(h.shows(QStringLiteral("OptionsButton"), -1, QStringLiteral("SetupUp")));
    QCOMPARE(w.SetupLabel->left(), stored(60 * sx(w)));
    QCOMPARE(w.SetupLabel->top(), stored(75 * sy(w)));

    // Enabled, a real click on its caption runs SETUP once: the menus show.
    w.OptionsButton->setEnabled(true);
    // Also shows that the two handler calls above changed only the looks and did not open the
    // menus.
    QVERIFY(!w.Options->isVisible());
    h.click(w.SetupLabel);
    QVERIFY(w.Options->isVisible());
}

// Every button is tried on itself and on its twin, which makes 14 rows. Two more go through a
// caption and an inscription, since forwarding must not get round the disabled state either.
void ConsoleButtonLooksTest::disabledButtonShowsNoPress_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("part");
    for (const char *b :
         {"NextButton", "NextToConfButton", "Dial", "Hold1", "Drop1", "Hold2", "Drop2"}) {
        const QString name = QString::fromLatin1(b);
        QTest::addRow("%s", b) << name << name;
        QTest::addRow("%s twin", b) << name << name + QStringLiteral("Image");
    }
    QTest::newRow("NextButton caption") << "NextButton"
                                        << "CenterLabel1";
    QTest::newRow("Drop2 inscription") << "Drop2"
                                       << "Drop2Label";
}

void ConsoleButtonLooksTest::disabledButtonShowsNoPress()
{
    QFETCH(QString, button);
    QFETCH(QString, part);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = 10;
    auto *box = qobject_cast<PictureBox *>(h.control(button));
    box->setEnabled(false);
    // The handle identifies the picture, so an equal handle afterwards means the face was not
    // replaced, whichever face it was.
    const quintptr face = box->picture().handle();
    // The captions of the three upper buttons are numbered and cannot be derived from the button's
    // name; the other four follow the pattern of the name plus "Label".
    Control *caption = box == w.NextButton         ? static_cast<Control *>(w.CenterLabel1)
                       : box == w.NextToConfButton ? w.CenterLabel2
                       : box == w.Dial             ? w.CenterLabel3
                                                   : h.control(button + QStringLiteral("Label"));
    // All four measures are kept, so a change of size would be noticed as well as a move.
    const QRectF place(caption->left(), caption->top(), caption->width(), caption->height());

    CallProbe probe(w);
    h.click(h.control(part));
    QCOMPARE(box->picture().handle(), face);
    QCOMPARE(QRectF(caption->left(), caption->top(), caption->width(), caption->height()), place);
    QCOMPARE(probe.take(), QStringList{});
    // The handlers themselves look at Enabled too.
    if (button == QLatin1String("NextButton")) {
        // These calls skip the event delivery that the click above went through, so here the
        // handler's own check is what keeps face and caption in place.
        w.NextButton_MouseDown(1, 0, 0, 0);
        w.NextButton_MouseUp(1, 0, 0, 0);
        QCOMPARE(box->picture().handle(), face);
        QCOMPARE(caption->left(), place.left());
    }
}

// Captions, inscriptions and twins lie over or beside the buttons they forward to. One row presses
// Dial itself for comparison.
void ConsoleButtonLooksTest::forwardedReleaseActsOnce_data()
{
    // What one press sends (rows as CallProbe sets them), or the stand-in it reaches.
    QTest::addColumn<QString>("part");
    // Either the exact command expected from the probe or one of two names, OptionsButton_Click
    // and Dial_Click, which the test turns into a check on a window or menu.
    QTest::addColumn<QString>("action");
    QTest::newRow("next caption") << "CenterLabel1"
                                  << "N03";
    QTest::newRow("next twin") << "NextButtonImage"
                               << "N03";
    QTest::newRow("conf caption") << "CenterLabel2"
                                  << "C03";
    QTest::newRow("dial twin") << "DialImage"
                               << "Dial_Click";
    QTest::newRow("hold 1 inscription") << "Hold1Label"
                                        << "H01";
    QTest::newRow("drop 1 twin") << "Drop1Image"
                                 << "F01";
    QTest::newRow("hold 2 twin") << "Hold2Image"
                                 << "H02";
    QTest::newRow("drop 2 inscription") << "Drop2Label"
                                        << "F02";
    QTest::newRow("setup twin") << "OptionsButtonImage"
                                << "OptionsButton_Click";
    QTest::newRow("dial itself") << "Dial"
                                 << "Dial_Click";
}

// A forwarded release could reach the button both as a release and as a click. Comparing the whole
// list of commands with a single entry catches an action that runs twice.
void ConsoleButtonLooksTest::forwardedReleaseActsOnce()
{
    QFETCH(QString, part);
    QFETCH(QString, action);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = 10;
    CallProbe probe(w);
    h.click(h.control(part), Qt::RightButton);
    if (action == QLatin1String("OptionsButton_Click")) {
        // SETUP itself: the menus show, once.
        QVERIFY(w.Options->isVisible());
        QCOMPARE(probe.take(), QStringList{});
        return;
    }
    if (action == QLatin1String("Dial_Click")) {
        // DIAL itself: the dial pad shows.
        QVERIFY(w.dialForm() && w.dialForm()->isVisible());
        QCOMPARE(probe.take(), QStringList{});
        return;
    }
    QCOMPARE(probe.take(), QStringList{action});
}

// Presses the first key directly and the second through its icon. Both ways must change the key's
// face, shift the icon lying on it and send one command on release.
void ConsoleButtonLooksTest::hybridKeysMoveTheirIcons()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.CIcon1(2)->setVisible(true);
    w.CIcon2(2)->setVisible(true);
    // The icon's rest place for row 2: left is 310 + 67.2 = 377.2 and top is 450 + 630 + 120 =
    // 1200. Writing 315.0 keeps the division fractional; with whole numbers it would give 67.
    const double left = 300 + 10 + 315.0 * 80 / 375;
    const double top = 450 + 2 * 315 + 120;

    h.press(w.OnKappa1(2));
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 2, QStringLiteral("KappaNormDown")));
    // Icons move by 17 twips with no scale factor, unlike the captions' scaled 15: here from 377.2
    // to 394.2.
    QCOMPARE(w.CIcon1(2)->left(), stored(17 + left));
    QCOMPARE(w.CIcon1(2)->top(), stored(17 + top));
    h.release(w.OnKappa1(2));
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 2, QStringLiteral("KappaNormUp")));
    QCOMPARE(w.CIcon1(2)->left(), stored(left));
    QCOMPARE(w.CIcon1(2)->top(), stored(top));
    QCOMPARE(probe.take(), QStringList{"N02"});

    // Through the icon lying on the key: one press, one release, one action.
    h.press(w.CIcon2(2));
    QVERIFY(h.shows(QStringLiteral("OnKappa2"), 2, QStringLiteral("KappaNormDown")));
    // The second key's icon stands 375 twips further right, so it rests at 752.2 and goes to 769.2
    // while pressed.
    QCOMPARE(w.CIcon2(2)->left(), stored(17 + left + 375));
    h.release(w.CIcon2(2));
    QVERIFY(h.shows(QStringLiteral("OnKappa2"), 2, QStringLiteral("KappaNormUp")));
    QCOMPARE(w.CIcon2(2)->left(), stored(left + 375));
    // The first key's N02 was taken above, so only the command sent through the icon may be left.
    QCOMPARE(probe.take(), QStringList{"C02"});
}

// A disabled key has to stay inert by all three ways in: a click on the key, a click on its icon
// and a direct call of its handler.
void ConsoleButtonLooksTest::disabledKeyAndItsIconDoNothing()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.OnKappa1(6)->setEnabled(false);
    // Puts the disabled face on explicitly, so that a press wrongly let through would show as a
    // change to another face.
    w.OnKappa1(6)->setPicture(w.KappaDisabledNorm->picture());
    w.CIcon1(6)->setVisible(true);
    const double iconLeft = w.CIcon1(6)->left();
    h.click(w.OnKappa1(6));
    h.click(w.CIcon1(6));
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 6, QStringLiteral("KappaDisabledNorm")));
    QCOMPARE(w.CIcon1(6)->left(), iconLeft);
    // No action through the icon either: a withheld hybrid stays withheld.
    QCOMPARE(probe.take(), QStringList{});
    // For a control array the handler takes the index first, then the mouse arguments.
    w.OnKappa1_MouseDown(6, 1, 0, 0, 0);
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 6, QStringLiteral("KappaDisabledNorm")));
}

// The first key has precedence: the second one's command is sent only when the first is disabled,
// and with both disabled nothing is sent.
void ConsoleButtonLooksTest::bandDoubleClickPicksTheEnabledKey_data()
{
    QTest::addColumn<bool>("key1");
    QTest::addColumn<bool>("key2");
    QTest::addColumn<QStringList>("calls");
    // The key's command for free row 4.
    QTest::newRow("both enabled") << true << true << QStringList{"N04"};
    QTest::newRow("hybrid 1 withheld") << false << true << QStringList{"C04"};
    QTest::newRow("hybrid 2 withheld") << true << false << QStringList{"N04"};
    QTest::newRow("both withheld") << false << false << QStringList{};
}

// A double-click on the band stands for a press of one of its keys. It is tried on the twin and on
// the band itself, and each must send the command once.
void ConsoleButtonLooksTest::bandDoubleClickPicksTheEnabledKey()
{
    QFETCH(bool, key1);
    QFETCH(bool, key2);
    QFETCH(QStringList, calls);
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.OnKappa1(4)->setEnabled(key1);
    w.OnKappa2(4)->setEnabled(key2);
    const quintptr face1 = w.OnKappa1(4)->picture().handle();
    // Between the number and status fields, where the band's twin is on top.
    h.doubleClick(w.DataRowImage(4), QPoint(26, 10));
    QCOMPARE(probe.take(), calls);
    h.doubleClick(w.DataRow(4));
    // The earlier take emptied the list, so this sees the second double-click alone.
    QCOMPARE(probe.take(), calls);
    // The command goes out without the key being shown as pressed or changed in any other way.
    QCOMPARE(w.OnKappa1(4)->picture().handle(), face1);
}

// Builds a row with index 10, beyond the ten design rows, and checks that its icon, key, band and
// twin work together like theirs.
void ConsoleButtonLooksTest::rowMadeAtRunTimeWorksAsTheDesignRows()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w, 11);
    w.DataRow.load(10)->setVisible(true);
    // The twin is put inside the new band, so that it lies in row 10 and not in a design row.
    w.DataRowImage.load(10)->setContainer(w.DataRow(10));
    w.OnKappa1.load(10)->setVisible(true);
    w.OnKappa2.load(10)->setVisible(true);
    w.CIcon1.load(10)->setVisible(true);
    w.CIcon2.load(10);
    // Comes after the loads because the row's controls must exist before their events can be
    // connected.
    w.connectRowEvents(10);

    h.press(w.CIcon1(10));
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 10, QStringLiteral("KappaNormDown")));
    h.release(w.CIcon1(10));
    QVERIFY(h.shows(QStringLiteral("OnKappa1"), 10, QStringLiteral("KappaNormUp")));
    // The picture is set on the band alone; the twin has to follow it, which shows that the new
    // row's pair is linked.
    w.DataRow(10)->setPicture(w.DataRowRed->picture());
    QVERIFY(h.shows(QStringLiteral("DataRowImage"), 10, QStringLiteral("DataRowRed")));
    w.OnKappa1(10)->setEnabled(false);
    h.doubleClick(w.DataRowImage(10));
    // Both actions are collected in one list, in order: N10 from the press through the icon, then
    // C10 from the double-click, which passes to the second key because the first was disabled in
    // between.
    QCOMPARE(probe.take(), (QStringList{"N10", "C10"}));
}

// With 21 visible rows the press handler cannot work out a scale. The failure must end up as one
// trace line and not stop the console. The helpers sx and sy are left out here, as they divide by
// the same root size.
void ConsoleButtonLooksTest::scaleWithoutRootSizeIsTraced()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.recordTraces();
    w.state().VisibleRows = 21;
    h.press(w.Drop2);
    // The face changed before the failure stays; the inscription did not move.
    QVERIFY(h.shows(QStringLiteral("Drop2"), -1, QStringLiteral("DropSmallDown")));
    // The inscription's place in the design, which is 45 and not the 40 that a release would
    // assign before scaling.
    QCOMPARE(w.Drop2Label->left(), 45.0);
    QCOMPARE(h.traces(), QStringList{"Cuebird_Drop2_MouseDown Error - Division by zero"});
}

QTEST_MAIN(ConsoleButtonLooksTest)
#include "tst_console_buttonlooks.moc"
