// The forms layer as the main window uses it: the resizer, shared pictures, control arrays,
// containers, check boxes, menus, mnemonics and fonts.
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/layout/displayoptionform.h"
#include "console/calls/dialform.h"
#include "console/shell/cuebird.h"
#include "platform/errors.h"

#include <QFontInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// A control's place and size in twips at one moment. The values are doubles because scaling gives
// fractions of a twip, which the drift checks have to see.
struct Geometry {
    double left, top, width, height;
};

// Copies the numbers out by object name, so the result stays as it was while the resizer moves the
// controls. Rows loaded before the call are in it too.
QMap<QString, Geometry> geometryOf(const Form &form)
{
    QMap<QString, Geometry> out;
    for (const Control *c : form.controls())
        out.insert(c->objectName(), {c->left(), c->top(), c->width(), c->height()});
    return out;
}

} // namespace

class ConsoleFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resizerDoublesEverythingAndComesBack();
    void resizerScalesLineEnds();
    void resizerOffOrMinimisedMovesNothing_data();
    void resizerOffOrMinimisedMovesNothing();
    void resizeRunsInsideTheSetter();
    void textModeTwoGrowsDrawnFontsOnly();
    void picturesAreSharedByIdentity();
    void autoSizeTakesTheSkinSize();
    void twinsFollowFaces_data();
    void twinsFollowFaces();
    void createdRowElementIsAHiddenCopy();
    void designElementsCannotBeRemoved();
    void movedButtonKeepsCaptionAndVisible();
    void checkBoxClicksOncePerChange();
    void menuClickSeesTheOldMark();
    void disabledContainerTakesNoInput();
    void outsideTextIsPlain();
    void designCaptionsTakeMnemonics();
    void fontsDrawAsAt96Dpi_data();
    void fontsDrawAsAt96Dpi();
    void missingFaceReadsBackAsSet();
};

void ConsoleFormsTest::resizerDoublesEverythingAndComesBack()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // A row made at run time is scaled with the design's.
    PictureBox *made = w.DataRow.load(10);
    made->setTop(3590);
    const QMap<QString, Geometry> before = geometryOf(w);
    w.resizer().setProperty(Resizer::SwitchProperty, true);

    // The outer size includes the window frame, so doubling it would not double the inside. The
    // client area is 9330 by 6590 and the frame adds 90 and 380, which gives 18750 by 13560 here.
    w.setFormSize(2 * w.clientWidth() + twips::FrameWidth,
                  2 * w.clientHeight() + twips::FrameHeight);
    QCOMPARE(w.clientWidth(), 2 * 9330.0);
    QCOMPARE(w.clientHeight(), 2 * 6590.0);
    for (const Control *c : w.controls()) {
        // On a const map, [] returns a copy; the reference keeps that copy alive to the end of the
        // loop body.
        const Geometry &g = before[c->objectName()];
        // qFuzzyCompare works relative to the size of its values and is of no use near zero.
        // Adding 1 to both sides lets controls at left or top 0 pass.
        QVERIFY2(qFuzzyCompare(c->left() + 1, 2 * g.left + 1), qPrintable(c->objectName()));
        QVERIFY2(qFuzzyCompare(c->top() + 1, 2 * g.top + 1), qPrintable(c->objectName()));
        QVERIFY2(qFuzzyCompare(c->width() + 1, 2 * g.width + 1), qPrintable(c->objectName()));
        QVERIFY2(qFuzzyCompare(c->height() + 1, 2 * g.height + 1), qPrintable(c->objectName()));
    }
    QCOMPARE(made->top(), 2 * 3590.0);
    QCOMPARE(w.CenterLabel1->left(), 240.0);
    // The widget itself is in pixels, at 15 twips each: a width of 2 * 7740 / 15 = 1032 and a
    // height of 2 * 315 / 15 = 42.
    QCOMPARE(w.DataRow(3)->widget()->geometry(), QRect(168, 185, 1032, 42));

    // There and back, three times over: nothing drifts.
    for (int round = 0; round < 3; ++round) {
        // Each round goes back to the normal size, then changes the width alone and the height
        // alone, so the two directions get different factors. An error that builds up from one
        // resize to the next would grow over the rounds.
        w.setFormSize(9420, 6970);
        w.setFormWidth(9420 * 1.37);
        w.setFormHeight(6970 * 0.81);
    }
    w.setFormSize(9420, 6970);
    for (const Control *c : w.controls()) {
        const Geometry &g = before[c->objectName()];
        // Going through the factors leaves small floating-point differences, so the match is not
        // exact. A hundredth of a twip is far below one pixel.
        QVERIFY2(std::abs(c->left() - g.left) < 0.01, qPrintable(c->objectName()));
        QVERIFY2(std::abs(c->top() - g.top) < 0.01, qPrintable(c->objectName()));
        QVERIFY2(std::abs(c->width() - g.width) < 0.01, qPrintable(c->objectName()));
        QVERIFY2(std::abs(c->height() - g.height) < 0.01, qPrintable(c->objectName()));
    }
}

void ConsoleFormsTest::resizerScalesLineEnds()
{
    ConsoleHarness h;
    h.start();
    Form form;
    // With the frame of 90 by 380 this leaves a client area of 4000 by 3000. The later size
    // doubles exactly that area.
    form.setFormSize(4090, 3380);
    auto *line = new LineControl(&form, QStringLiteral("Line1"));
    // The line rises from left to right, so its first end is the lower one. That makes the ends
    // differ from the box around them: after doubling, left is x1 = 200, but top is y2 = 100 and
    // not y1 = 400.
    line->setEnds(100, 200, 700, 50);
    form.resizer().setOn(true);
    form.setFormSize(2 * 4000 + 90, 2 * 3000 + 380);
    QCOMPARE(line->x1(), 200.0);
    QCOMPARE(line->y1(), 400.0);
    QCOMPARE(line->x2(), 1400.0);
    QCOMPARE(line->y2(), 100.0);
    QCOMPARE(line->left(), 200.0);
    QCOMPARE(line->top(), 100.0);
    form.setFormSize(4090, 3380);
    QVERIFY(std::abs(line->x2() - 700) < 0.01);
    QVERIFY(std::abs(line->y1() - 200) < 0.01);
}

// The minimised row has the switch on, so there the window state alone must keep the controls
// still. The other row does the same for the switch.
void ConsoleFormsTest::resizerOffOrMinimisedMovesNothing_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("minimise");
    QTest::newRow("off") << false << false;
    QTest::newRow("minimised") << true << true;
}

void ConsoleFormsTest::resizerOffOrMinimisedMovesNothing()
{
    QFETCH(bool, switchOn);
    QFETCH(bool, minimise);
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QMap<QString, Geometry> before = geometryOf(w);
    w.resizer().setOn(switchOn);
    if (minimise) {
        // The state is set before the size, so the size change reaches a window that is already
        // minimised.
        w.setFormState(Form::Minimized);
        QCOMPARE(w.formState(), int(Form::Minimized));
    }
    w.setFormSize(15000, 9000);
    for (const Control *c : w.controls()) {
        const Geometry &g = before[c->objectName()];
        QCOMPARE(c->left(), g.left);
        QCOMPARE(c->width(), g.width);
        QCOMPARE(c->height(), g.height);
    }
}

void ConsoleFormsTest::resizeRunsInsideTheSetter()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.resizer().setOn(true);
    QList<double> seen;
    // Records the button's width at the moment the signal arrives. A width already scaled there
    // means that handlers of formResize can rely on the new layout.
    connect(&w, &Form::formResize, &w, [&] { seen << w.NextButton->width(); });
    w.setFormWidth(9330 * 2 + 90);
    // No event loop runs between the setter and this check, so the signal must have come from
    // inside setFormWidth, and once. The width is the design's 1350 doubled.
    QCOMPARE(seen, QList<double>{2700.0});
    // Maximising and restoring give one resize each, and the width set before maximising comes
    // back.
    w.setFormState(Form::Maximized);
    QCOMPARE(seen.size(), 2);
    w.setFormState(Form::Normal);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(w.formWidth(), 9330 * 2 + 90.0);
}

void ConsoleFormsTest::textModeTwoGrowsDrawnFontsOnly()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const int drawnBefore = w.LineName(2)->widget()->font().pixelSize();
    // The text mode is set while the resizer is off, and the resizer is turned on afterwards with
    // the mode in place.
    w.resizer().setProperty(Resizer::SwitchProperty, false);
    w.resizer().setProperty(Resizer::TextModeProperty, 2);
    w.resizer().setProperty(Resizer::SwitchProperty, true);
    QCOMPARE(w.resizer().property(Resizer::TextModeProperty).toInt(), 2);
    w.setFormSize(2 * 9330 + 90, 2 * 6590 + 380);
    // The size a control reports and the size it is drawn with are separate. Code that reads
    // font().size still finds 8.25, while the widget's font goes from 11 pixels to 22.
    QCOMPARE(w.LineName(2)->font().size, 8.25f);
    QCOMPARE(w.LineName(2)->widget()->font().pixelSize(), 2 * drawnBefore);
    QCOMPARE(w.Text1->font().size, 8.25f);
    // Text1 can be measured against the label's earlier pixel size because both fonts are 8.25
    // points.
    QCOMPARE(w.Text1->widget()->font().pixelSize(), 2 * drawnBefore);
    w.setFormSize(9420, 6970);
    QCOMPARE(w.LineName(2)->widget()->font().pixelSize(), drawnBefore);

    // Mode 0: the texts keep their size.
    w.resizer().setProperty(Resizer::TextModeProperty, 0);
    // This time the mode was changed with the resizer left on, and it takes effect at the next
    // resize.
    w.setFormSize(2 * 9330 + 90, 2 * 6590 + 380);
    QCOMPARE(w.LineName(2)->widget()->font().pixelSize(), drawnBefore);
}

void ConsoleFormsTest::picturesAreSharedByIdentity()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Setting a picture passes on the same handle. Code can therefore tell which face a button
    // shows by comparing it with the holder's picture.
    w.NextButton->setPicture(w.ButtonRightDown->picture());
    QCOMPARE(w.NextButton->picture().handle(), w.ButtonRightDown->picture().handle());
    QVERIFY(w.NextButton->picture() != w.Center1Down->picture());

    const QString skin = h.path(QStringLiteral("Artwork/10TM.jpg"));
    // The artwork comes from the build, so the rest of the test is skipped when the file is not
    // there.
    if (!QFile::exists(skin))
        QSKIP("the build drew no artwork");
    // Loading one file twice gives equal pixels but two different pictures, because == compares
    // identity and not content. A face meant to be recognised later has to come from one shared
    // load.
    const Picture first = Picture::load(skin);
    const Picture second = Picture::load(skin);
    QVERIFY(first != second);
    QCOMPARE(first.image(), second.image());
    w.ScreenTop->setPicture(first);
    QVERIFY(w.ScreenTop->picture() == first);
    QVERIFY(w.ScreenTopImage->picture() == first);
}

void ConsoleFormsTest::autoSizeTakesTheSkinSize()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString skin = h.path(QStringLiteral("Artwork/20TM.jpg"));
    if (!QFile::exists(skin))
        QSKIP("the build drew no artwork");
    // Without AutoSize the box keeps its size; with it, it takes the picture's.
    w.ScreenTop->setPicture(Picture::load(skin));
    QCOMPARE(w.ScreenTop->width(), 9300.0);
    // AutoSize is on before the picture is set again, so the size is taken over during setPicture.
    // 11910 by 8220 twips are 794 by 548 pixels at 15 twips each.
    w.ScreenTop->setAutoSize(true);
    w.ScreenTop->setPicture(Picture::load(skin));
    QCOMPARE(w.ScreenTop->width(), 11910.0);
    QCOMPARE(w.ScreenTop->height(), 8220.0);
    // The twin takes the picture's size once it no longer stretches.
    w.ScreenTopImage->setStretch(false);
    QCOMPARE(w.ScreenTopImage->width(), 11910.0);
    QCOMPARE(w.ScreenTopImage->height(), 8220.0);
}

// Controls are given by name and looked up by the harness. An index of -1 means a single control;
// the band row uses 4 for both the box and its twin, which must match element by element. The
// holder is the control whose picture is put on the box.
void ConsoleFormsTest::twinsFollowFaces_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("twin");
    QTest::addColumn<QString>("holder");
    QTest::newRow("next") << "NextButton" << -1 << "NextButtonImage"
                          << "ButtonRightUp";
    QTest::newRow("conf") << "NextToConfButton" << -1 << "NextToConfButtonImage"
                          << "CenterDisabled";
    QTest::newRow("dial") << "Dial" << -1 << "DialImage"
                          << "Center1Down";
    QTest::newRow("hold 1") << "Hold1" << -1 << "Hold1Image"
                            << "DropLargeUp";
    QTest::newRow("hold 2") << "Hold2" << -1 << "Hold2Image"
                            << "DropSmallDisabled";
    QTest::newRow("drop 1") << "Drop1" << -1 << "Drop1Image"
                            << "DropLargeDown";
    QTest::newRow("drop 2") << "Drop2" << -1 << "Drop2Image"
                            << "DropSmallDown";
    QTest::newRow("setup") << "OptionsButton" << -1 << "OptionsButtonImage"
                           << "SetupDown";
    QTest::newRow("red clock") << "RedClock" << -1 << "RedClockImage"
                               << "RedIcon";
    QTest::newRow("band 4") << "DataRow" << 4 << "DataRowImage"
                            << "DataRowGreen";
    QTest::newRow("upper panel") << "ScreenTop" << -1 << "ScreenTopImage"
                                 << "GreyScreenTop";
    QTest::newRow("lower panel") << "ScreenBottom" << -1 << "ScreenBottomImage"
                                 << "GreyScreenBottom";
}

void ConsoleFormsTest::twinsFollowFaces()
{
    QFETCH(QString, box);
    QFETCH(int, index);
    QFETCH(QString, twin);
    QFETCH(QString, holder);
    ConsoleHarness h;
    h.start();
    auto *picture = qobject_cast<PictureBox *>(h.control(box, index));
    auto *source = qobject_cast<ImageControl *>(h.control(holder));
    // The spy is made before the picture is set, so it counts this one change. The twin is not
    // touched by the test; it has to take the picture over by itself.
    QSignalSpy changes(picture, &Control::change);
    picture->setPicture(source->picture());
    QCOMPARE(changes.count(), 1);
    QVERIFY(h.shows(twin, index, holder));
}

void ConsoleFormsTest::createdRowElementIsAHiddenCopy()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // A loaded element takes over container, size, place and picture, but starts hidden. Whoever
    // loads a row still has to move it, since it lies at the copied top of 440, and then show it.
    PictureBox *band = w.DataRow.load(10);
    QVERIFY(band->isRuntime());
    QVERIFY(!band->isVisible());
    QCOMPARE(band->container(), w.ScreenTop);
    QCOMPARE(band->widget()->parentWidget(), w.ScreenTop->widget());
    QCOMPARE(band->width(), 7740.0);
    QCOMPARE(band->height(), 315.0);
    QCOMPARE(band->top(), 440.0);
    QVERIFY(band->picture() == w.DataRowWhite->picture());
    // The new element can be found by name and index like a design one, and must be gone from that
    // lookup after unload.
    QCOMPARE(h.control(QStringLiteral("DataRow"), 10), band);
    Label *name = w.LineName.load(10);
    QCOMPARE(name->font(), w.LineName(0)->font());
    // The mnemonic setting is copied along with the font, so an ampersand in a new row's text is
    // shown as it is.
    QVERIFY(!name->useMnemonic());

    w.LineName.unload(10);
    w.DataRow.unload(10);
    QVERIFY(!w.DataRow.exists(10));
    QVERIFY(!h.control(QStringLiteral("DataRow"), 10));
    QCOMPARE(w.DataRow.count(), 10);
}

void ConsoleFormsTest::designElementsCannotBeRemoved()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    // QFAIL leaves the test function, so reaching the checks after the block means the exception
    // was thrown.
    try {
        options.LineCheck.unload(3);
        QFAIL("a design element was removed");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::CannotUnloadDesignControl);
    }
    // The refused unload must leave the element in place, both in the array and in the lookup by
    // name.
    QVERIFY(options.LineCheck.exists(3));
    QVERIFY(h.control(QStringLiteral("LineCheck"), 3, &options));
    try {
        // An index in use is refused as well, so code that adds elements has to start after the
        // existing ones.
        options.LineCheck.load(3);
        QFAIL("an element was loaded twice");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::ObjectAlreadyLoaded);
    }
}

void ConsoleFormsTest::movedButtonKeepsCaptionAndVisible()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Qt hides a widget when it gets a new parent, so the move has to show it again if it was
    // visible before. Both the control's flag and the widget are checked for that reason.
    w.NextButton->setContainer(w.ScreenTop);
    QCOMPARE(w.NextButton->container(), w.ScreenTop);
    QCOMPARE(w.NextButton->widget()->parentWidget(), w.ScreenTop->widget());
    QCOMPARE(h.twips(QStringLiteral("NextButton")), QRectF(1500, 315, 1350, 315));
    QVERIFY(w.NextButton->isVisible());
    QVERIFY(w.NextButton->widget()->isVisible());
    // The label lies inside the button, so it moves along without a call of its own and must come
    // out visible with its caption.
    QCOMPARE(w.CenterLabel1->container(), w.NextButton);
    QCOMPARE(w.CenterLabel1->caption(), QStringLiteral("&NEXT TO MAIN"));
    QVERIFY(w.CenterLabel1->widget()->isVisible());

    // A hidden control stays hidden when it moves.
    w.Dial->setVisible(false);
    w.Dial->setContainer(w.ScreenTop);
    QVERIFY(!w.Dial->isVisible());
    w.Dial->setContainer(w.ScreenBottom);
    QVERIFY(!w.Dial->widget()->isVisible());
}

void ConsoleFormsTest::checkBoxClicksOncePerChange()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    CheckBox *box = w.displayOptionForm().KappaCheck(1);
    QCOMPARE(box->value(), 1);
    int clicks = 0;
    // -1 is not a check value, so it cannot be mistaken for one the handler saw.
    int valueSeen = -1;
    connect(box, &Control::click, box, [&] {
        ++clicks;
        valueSeen = box->value();
    });
    // Setting the value it already has is no click. Over the whole test the count goes 0, 1, 1, 2,
    // and 3 with the mouse.
    box->setValue(1);
    QCOMPARE(clicks, 0);
    box->setValue(0);
    QCOMPARE(clicks, 1);
    // The handler reads the new value, so the change is made before the signal goes out.
    QCOMPARE(valueSeen, 0);
    box->setValue(0);
    QCOMPARE(clicks, 1);
    box->setValue(1);
    QCOMPARE(clicks, 2);
    // The hybrid box's own handler ran for both changes: the flag follows the last one.
    QVERIFY(w.state().Kappa2InUse);
    // The user's click goes the same way.
    w.displayOptionForm().show();
    QTest::mouseClick(box->widget(), Qt::LeftButton);
    QCOMPARE(box->value(), 0);
    QCOMPARE(clicks, 3);
}

void ConsoleFormsTest::menuClickSeesTheOldMark()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // The item's own action (it toggles the mark) is not what this test watches.
    disconnect(w.Line20Mode, &MenuItem::click, &w, nullptr);
    bool seen = false;
    int clicks = 0;
    connect(w.Line20Mode, &MenuItem::click, &w, [&] {
        ++clicks;
        seen = w.Line20Mode->isChecked();
    });
    // A mark set by code runs nothing.
    w.Line20Mode->setChecked(true);
    QCOMPARE(clicks, 0);
    // Qt toggles a checkable action before it reports the trigger, but the handler here must see
    // the mark as it was, and the mark must still stand afterwards. Changing it is left to the
    // handler.
    w.Line20Mode->action()->trigger();
    QCOMPARE(clicks, 1);
    QVERIFY(seen);
    QVERIFY(w.Line20Mode->isChecked());
    w.Line20Mode->setChecked(false);
    // The item's own trigger() behaves like the action's, this time starting from an unset mark.
    w.Line20Mode->trigger();
    QCOMPARE(clicks, 2);
    QVERIFY(!seen);
    QVERIFY(!w.Line20Mode->isChecked());
}

void ConsoleFormsTest::disabledContainerTakesNoInput()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.ScreenBottom->setEnabled(false);
    // The picture is taken once the panel is disabled and before the clicks, so the comparison
    // below shows that they changed nothing in the button's look.
    const QImage look = w.Dial->widget()->grab().toImage();
    h.click(w.Dial);
    h.click(w.CenterLabel3);
    QVERIFY(!w.dialForm());
    // isEnabled() is the button's own flag and stays set. takesInput() also counts the containers,
    // so it is the one to ask before acting on a click.
    QVERIFY(w.Dial->isEnabled());
    QVERIFY(!w.Dial->takesInput());
    QCOMPARE(w.Dial->widget()->grab().toImage(), look);
    w.ScreenBottom->setEnabled(true);
    // The click goes to the label on the button and still opens the dial window. The first half of
    // the check below guards the second, since there is no dial window until then.
    h.click(w.CenterLabel3);
    QVERIFY(w.dialForm() && w.dialForm()->isVisible());
}

void ConsoleFormsTest::outsideTextIsPlain()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // These labels show text that comes from data, where an ampersand is an ordinary character and
    // must not be taken as a shortcut mark.
    for (Label *l : {w.LineName(0), w.LineComments(4), w.LineNumb(9), w.Label1, w.StatusText})
        QVERIFY2(!l->useMnemonic(), qPrintable(l->objectName()));
    // "R&D" shows its ampersand, as a design caption "R&&D" would.
    Label *field = w.LineName(0);
    field->setCaption(QStringLiteral("R&D"));
    // Drawn images are compared because caption() would give the text back the same in both modes.
    // With mnemonics on, "R&&D" must look like the plain "R&D", and a single ampersand must look
    // different.
    const QImage plain = field->widget()->grab().toImage();
    field->setUseMnemonic(true);
    field->setCaption(QStringLiteral("R&&D"));
    QCOMPARE(field->widget()->grab().toImage(), plain);
    field->setCaption(QStringLiteral("R&D"));
    QVERIFY(field->widget()->grab().toImage() != plain);
    // Text that looks like markup is kept as typed and not turned into formatted text.
    w.Text1->setText(QStringLiteral("<b>R&D</b>"));
    QCOMPARE(w.Text1->text(), QStringLiteral("<b>R&D</b>"));
}

void ConsoleFormsTest::designCaptionsTakeMnemonics()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    for (Label *l : {w.CenterLabel1, w.CenterLabel2, w.CenterLabel3, w.SetupLabel})
        QVERIFY2(l->useMnemonic(), qPrintable(l->objectName()));
    // The mnemonic letter is underlined, not shown as "&".
    const QImage designed = w.CenterLabel3->widget()->grab().toImage();
    // A doubled ampersand is drawn as one. If the design caption showed its ampersand too, the two
    // images would be the same.
    w.CenterLabel3->setCaption(QStringLiteral("D&&IAL"));
    QVERIFY(w.CenterLabel3->widget()->grab().toImage() != designed);
    QCOMPARE(w.FontMenuItem->action()->text(), QStringLiteral("&Font"));
}

// Pixels are points * 96 / 72, rounded: 8 gives 10.67 and so 11, 8.25 gives exactly 11, and 10
// gives 13.33 and so 13. Two point sizes may therefore be drawn alike while they still read back
// differently.
void ConsoleFormsTest::fontsDrawAsAt96Dpi_data()
{
    QTest::addColumn<float>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8") << 8.0f << 11;
    QTest::newRow("8.25") << 8.25f << 11;
    QTest::newRow("10") << 10.0f << 13;
    QTest::newRow("12") << 12.0f << 16;
    QTest::newRow("24") << 24.0f << 32;
}

void ConsoleFormsTest::fontsDrawAsAt96Dpi()
{
    QFETCH(float, points);
    QFETCH(int, pixels);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.LineStatus(1)->setFontSize(points);
    QCOMPARE(w.LineStatus(1)->font().size, points);
    // The font is set in pixels, so the drawn size does not depend on the resolution the screen
    // reports.
    QCOMPARE(w.LineStatus(1)->widget()->font().pixelSize(), pixels);
    w.Text1->setFontSize(points);
    // QFontInfo tells what was really matched and not what was requested, so this checks the size
    // in use.
    QCOMPARE(QFontInfo(w.Text1->widget()->font()).pixelSize(), pixels);
}

void ConsoleFormsTest::missingFaceReadsBackAsSet()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString face = QStringLiteral("No Such Face Anywhere");
    w.LineCity(0)->setFontName(face);
    QCOMPARE(w.LineCity(0)->font().name, face);
    // Something is drawn: a face the machine has.
    QVERIFY(!QFontInfo(w.LineCity(0)->widget()->font()).family().isEmpty());
    // Read again after the font was matched, because the substitute face must not find its way
    // into the control's own font.
    QCOMPARE(w.LineCity(0)->font().name, face);
}

QTEST_MAIN(ConsoleFormsTest)
#include "tst_console_forms.moc"
