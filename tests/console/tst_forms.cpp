/*
 * Checks the console's form controls against their twip-based rules: positions are kept in twips,
 * 15 to a pixel, while the Qt widgets behind them are placed in whole pixels. The tests share no
 * state: each builds its own Form, gives it named controls, changes properties and compares what
 * reads back with what the widget shows. The resizer, menu, picture, control array, mouse and
 * caption-fitting rules are covered this way. Expected numbers follow from the twip ratio and from
 * a frame of 90 by 380 twips around the client area. Tests that send mouse events to widgets first
 * show the form and wait for it to be exposed.
 */
#include "console/forms/controlarray.h"
#include "console/forms/controls.h"
#include "console/forms/form.h"
#include "console/forms/menuitem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Qt Test calls the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it supplies the rows for the slot whose name it extends.
class tst_forms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometryReadsBackAndDrawsAtFifteen();
    void resizerScalesEverythingAndRestores();
    void resizerOffOrMinimisedMovesNothing();
    void textModeTwoGrowsDrawnFontsOnly();
    void formResizeRunsInsideTheSetter();
    void menuBarTakesClientHeight();
    void picturesAreSharedByIdentity();
    void autoSizeAndStretch();
    void controlArraysCopyElementZero();
    void containerChangeKeepsTwipsAndVisible();
    void checkBoxClickOnlyOnChange();
    void menuClickSeesOldMark();
    void disabledContainerTakesNoMouse();
    void fontReadsBackAsSet();
    void captionsShrinkToFitTheirControl_data();
    void captionsShrinkToFitTheirControl();
    void dataLabelsAreCutNotShrunk();
};

namespace {

// Takes pixels, not twips, so a picture's expected control size is these numbers times 15. The
// RGB32 format has no transparency.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

// Twips read back exactly as set even where they do not divide by 15; only the widget's geometry
// is rounded.
void tst_forms::geometryReadsBackAndDrawsAtFifteen()
{
    Form form;
    auto *panel = new PictureBox(&form, QStringLiteral("ScreenTop"));
    panel->move(0, 0, 9300, 3600);
    auto *band = new PictureBox(&form, QStringLiteral("DataRow"), 3);
    band->setContainer(panel);
    band->move(1260, 1385, 7740, 315);
    QCOMPARE(band->left(), 1260.0);
    QCOMPARE(band->top(), 1385.0);
    // Each edge is rounded, not the size: the top is 1385 / 15 = 92.3, drawn at 92, and the bottom
    // is 1700 / 15 = 113.3, drawn at 113, which leaves a height of 21. The position is relative to
    // the container.
    QCOMPARE(band->widget()->geometry(), QRect(84, 92, 516, 21));
    // Edges are rounded, so a 7-twip offset still meets its neighbour.
    band->setLeft(1267);
    QCOMPARE(band->left(), 1267.0);
    QCOMPARE(band->widget()->x(), 84);
    // Lookup takes both name and index; an index nobody registered gives a null pointer rather
    // than an error.
    QCOMPARE(form.control(QStringLiteral("DataRow"), 3), band);
    QCOMPARE(form.control(QStringLiteral("DataRow"), 4), nullptr);
}

// Covers nested controls, a line, which has end points instead of a box, and an array element made
// at run time, since all of them must follow the form.
void tst_forms::resizerScalesEverythingAndRestores()
{
    Form form;
    form.setFormSize(9420, 6970);
    QCOMPARE(form.clientWidth(), 9330.0);
    QCOMPARE(form.clientHeight(), 6590.0);
    ControlArray<PictureBox> rows;
    auto *panel = new PictureBox(&form, QStringLiteral("ScreenTop"));
    panel->move(0, 0, 9300, 3600);
    auto *row0 = new PictureBox(&form, QStringLiteral("DataRow"), 0);
    row0->setContainer(panel);
    row0->move(1260, 440, 7740, 315);
    rows.addDesign(0, row0);
    auto *caption = new Label(&form, QStringLiteral("CenterLabel1"));
    caption->setContainer(row0);
    caption->move(120, 75, 1110, 180);
    auto *line = new LineControl(&form, QStringLiteral("Line1"));
    line->setEnds(10, 20, 3010, 1020);
    // The new element starts as a copy of element 0, container and position included, so only its
    // top needs setting: 440 + 7 * 315 = 2645.
    PictureBox *created = rows.load(7);
    created->setTop(440 + 7 * 315);

    // The layout is complete before the switch goes on, so the positions given for a client area
    // of 9330 by 6590 are the ones that get scaled.
    form.resizer().setProperty(Resizer::SwitchProperty, true);
    // The ratio is taken from the client area, so the frame is added once and not doubled. Twice
    // the outer size would give a ratio slightly off 2.
    form.setFormSize(90 + 2 * 9330, 380 + 2 * 6590);
    QCOMPARE(panel->width(), 18600.0);
    QCOMPARE(row0->left(), 2520.0);
    QCOMPARE(created->top(), 2 * (440.0 + 7 * 315));
    QCOMPARE(created->width(), 2 * 7740.0);
    QCOMPARE(caption->left(), 240.0);
    QCOMPARE(caption->height(), 360.0);
    QCOMPARE(line->x2(), 6020.0);
    QCOMPARE(line->y1(), 40.0);

    // Odd ratios there and back leave no drift worth a hundredth of a twip.
    form.setFormSize(90 + 9330 * 1.37, 380 + 6590 * 0.73);
    form.setFormSize(9420, 6970);
    // Compared with a tolerance because the values have been through fractional ratios: 1260 *
    // 1.37 is 1726.2, and dividing back need not give exactly 1260.
    QVERIFY(qAbs(row0->left() - 1260) < 0.01);
    QVERIFY(qAbs(created->top() - (440 + 7 * 315)) < 0.01);
    QVERIFY(qAbs(caption->top() - 75) < 0.01);
    QVERIFY(qAbs(line->y2() - 1020) < 0.01);
}

// The first resize happens with the resizer off. The second part turns it on and minimises, a
// state whose size must not be taken as a new scale, or the controls would collapse.
void tst_forms::resizerOffOrMinimisedMovesNothing()
{
    Form form;
    form.setFormSize(9420, 6970);
    auto *box = new PictureBox(&form, QStringLiteral("Box"));
    box->move(300, 450, 375, 315);
    form.setFormSize(18000, 12000);
    QCOMPARE(box->left(), 300.0);
    form.resizer().setOn(true);
    form.setFormState(Form::Minimized);
    QCOMPARE(box->left(), 300.0);
    QCOMPARE(box->height(), 315.0);
}

// The font property keeps its set size of 9 while the widget's pixel size follows the form.
void tst_forms::textModeTwoGrowsDrawnFontsOnly()
{
    Form form;
    form.setFormSize(9420, 6970);
    auto *label = new Label(&form, QStringLiteral("Label9"));
    FontSpec f;
    f.name = QStringLiteral("Arial");
    f.size = 9;
    label->setFont(f);
    // Read before any scaling, so the later checks are relative to it. Nine points at 96 dots per
    // inch is 12 pixels, so the doubled form should draw at 24.
    const int before = label->widget()->font().pixelSize();
    form.resizer().setOn(true);
    form.resizer().setProperty(Resizer::TextModeProperty, 2);
    form.setFormSize(90 + 2 * 9330, 380 + 2 * 6590);
    QCOMPARE(label->font().size, 9.0f);
    QCOMPARE(label->widget()->font().pixelSize(), 2 * before);
    // With mode 0 a resize leaves fonts alone, in both directions: the form goes back to its first
    // size but the text stays at the doubled pixel size.
    form.resizer().setProperty(Resizer::TextModeProperty, 0);
    form.setFormSize(9420, 6970);
    QCOMPARE(label->widget()->font().pixelSize(), 2 * before);
}

// The counts are read straight after each setter with no event loop in between, so a signal that
// was queued or posted would fail here.
void tst_forms::formResizeRunsInsideTheSetter()
{
    Form form;
    int calls = 0;
    double seen = 0;
    connect(&form, &Form::formResize, &form, [&] {
        ++calls;
        // Reading the height inside the handler shows that the new value is stored before the
        // signal goes out.
        seen = form.formHeight();
    });
    form.setFormHeight(5000);
    QCOMPARE(calls, 1);
    QCOMPARE(seen, 5000.0);
    form.setFormState(Form::Maximized);
    QCOMPARE(calls, 2);
    // Maximising must not overwrite the normal height, which is still 5000 on return.
    form.setFormState(Form::Normal);
    QCOMPARE(form.formHeight(), 5000.0);
}

// A visible menu bar takes 285 twips, or 19 pixels, from the client height: 6970 - 665 = 6305
// against 6590 without it. Hiding the only top-level menu gives the space back.
void tst_forms::menuBarTakesClientHeight()
{
    Form form;
    form.setFormSize(9420, 6970);
    MenuItem *options = form.addMenu(QStringLiteral("Options"), QStringLiteral("&Options"));
    QCOMPARE(form.clientHeight(), 6970.0 - 665);
    options->setVisible(false);
    QCOMPARE(form.clientHeight(), 6590.0);
    QVERIFY(!form.menuBarShown());
}

// Pictures compare by handle, not by content. Loading one file twice gives two different pictures,
// while passing a picture from control to control keeps its identity, so code can tell which
// picture a control is showing.
void tst_forms::picturesAreSharedByIdentity()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QVERIFY(solid(10, 4, Qt::red).save(path));
    const Picture a = Picture::load(path);
    const Picture b = Picture::load(path);
    QVERIFY(a != b);
    Form form;
    auto *holder = new ImageControl(&form, QStringLiteral("KappaNormUp"));
    auto *key = new ImageControl(&form, QStringLiteral("OnKappa1"), 0);
    holder->setPicture(a);
    key->setPicture(holder->picture());
    QVERIFY(key->picture() == holder->picture());
    QCOMPARE(key->picture().handle(), a.handle());
    // A file that cannot be loaded raises an error instead of giving an empty picture.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             Picture::load(dir.filePath(QStringLiteral("missing.jpg"))));
}

// A picture box with auto-size takes its picture's size, while a stretched image keeps its own
// size whatever picture it is given.
void tst_forms::autoSizeAndStretch()
{
    Form form;
    auto *box = new PictureBox(&form, QStringLiteral("ScreenTop"));
    box->move(0, 0, 100, 100);
    auto *twin = new ImageControl(&form, QStringLiteral("ScreenTopImage"));
    twin->setContainer(box);
    twin->setStretch(true);
    twin->move(0, 0, 100, 100);
    QSignalSpy change(box, &Control::change);
    // Connected before the picture is set, so the twin is updated from within the change signal
    // and already sees the new picture there.
    connect(box, &Control::change, twin, [&] { twin->setPicture(box->picture()); });
    box->setAutoSize(true);
    box->setPicture(Picture::fromImage(solid(794, 548, Qt::gray)));
    // One change per assignment, even though setting the picture also resizes the box.
    QCOMPARE(change.count(), 1);
    // 794 * 15 = 11910 and 548 * 15 = 8220.
    QCOMPARE(box->width(), 11910.0);
    QCOMPARE(box->height(), 8220.0);
    QVERIFY(twin->picture() == box->picture());
    QCOMPARE(twin->width(), 100.0);
    box->setAutoSize(false);
    box->setPicture(Picture::fromImage(solid(20, 20, Qt::gray)));
    // With auto-size off the small picture leaves the box at its last size; it does not shrink to
    // 300 twips.
    QCOMPARE(box->width(), 11910.0);
}

// Element 0 is the template: load copies its container, geometry and picture. Indexes may have
// gaps, so loading 10 does not create 1 to 9.
void tst_forms::controlArraysCopyElementZero()
{
    Form form;
    auto *panel = new PictureBox(&form, QStringLiteral("ScreenTop"));
    ControlArray<PictureBox> rows;
    auto *row0 = new PictureBox(&form, QStringLiteral("DataRow"), 0);
    row0->setContainer(panel);
    row0->move(1260, 440, 7740, 315);
    row0->setPicture(Picture::fromImage(solid(516, 21, Qt::white)));
    rows.addDesign(0, row0);
    PictureBox *row10 = rows.load(10);
    QCOMPARE(row10->container(), panel);
    QCOMPARE(row10->width(), 7740.0);
    QCOMPARE(row10->top(), 440.0);
    QVERIFY(row10->picture() == row0->picture());
    // A loaded element starts hidden although its template is visible, so the caller can place it
    // before showing it.
    QVERIFY(!row10->isVisible());
    QVERIFY(row10->widget()->isHidden());
    QVERIFY(!rows.exists(5));
    // Three misuses raise an error: reading an element that does not exist, loading an index
    // already in use, and unloading an element added at design time.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rows(5));
    QVERIFY_THROWS_EXCEPTION(PlatformError, rows.load(10));
    QVERIFY_THROWS_EXCEPTION(PlatformError, rows.unload(0));
    rows.unload(10);
    QVERIFY(!rows.exists(10));
    // Unloading also takes the control out of the form's own lookup, so no stale pointer can be
    // found there.
    QCOMPARE(form.control(QStringLiteral("DataRow"), 10), nullptr);
}

void tst_forms::containerChangeKeepsTwipsAndVisible()
{
    Form form;
    auto *a = new PictureBox(&form, QStringLiteral("ScreenBottom"));
    auto *b = new PictureBox(&form, QStringLiteral("ScreenTop"));
    auto *button = new PictureBox(&form, QStringLiteral("NextButton"));
    auto *caption = new Label(&form, QStringLiteral("CenterLabel1"));
    caption->setContainer(button);
    caption->setCaption(QStringLiteral("&NEXT TO MAIN"));
    button->setContainer(a);
    button->move(1500, 315, 1350, 315);
    // Qt hides a widget when its parent changes, so the control has to restore its own visible
    // state afterwards. The position stays 1500 twips, now measured from the new container.
    button->setContainer(b);
    QCOMPARE(button->left(), 1500.0);
    QVERIFY(button->isVisible());
    // The form is never shown in this test, so isHidden is used: it tells whether the widget
    // itself was hidden, whatever its parents do.
    QVERIFY(!button->widget()->isHidden());
    QCOMPARE(button->widget()->parentWidget(), b->widget());
    QCOMPARE(caption->caption(), QStringLiteral("&NEXT TO MAIN"));
    // The other direction: a control hidden on purpose must not reappear when it moves to another
    // container.
    button->setVisible(false);
    button->setContainer(a);
    QVERIFY(button->widget()->isHidden());
}

// Setting the value from code raises click just as the mouse does, but only if the value differs.
// The handler sees the new value, so one that sets the same value again does not loop.
void tst_forms::checkBoxClickOnlyOnChange()
{
    Form form;
    auto *box = new CheckBox(&form, QStringLiteral("LineCheck"), 0);
    int clicks = 0;
    int valueSeen = -1;
    connect(box, &Control::click, box, [&] {
        ++clicks;
        valueSeen = box->value();
    });
    box->setValue(1);
    QCOMPARE(clicks, 1);
    QCOMPARE(valueSeen, 1);
    box->setValue(1);
    QCOMPARE(clicks, 1);
    box->setValue(0);
    QCOMPARE(clicks, 2);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    box->move(0, 0, 1500, 255);
    // The box is 100 by 17 pixels after the move, so this point is at its left end, halfway down.
    QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(clicks, 3);
    QCOMPARE(box->value(), 1);
}

// Triggering an item does not flip its check mark: the handler finds the old mark and has to
// change it itself. Setting the mark from code raises no click, and a disabled item ignores a
// trigger.
void tst_forms::menuClickSeesOldMark()
{
    Form form;
    MenuItem *options = form.addMenu(QStringLiteral("Options"), QStringLiteral("&Options"));
    MenuItem *grow = form.addMenuItem(QStringLiteral("TextGrowToggle"),
                                      QStringLiteral("&Text Grow Toggle"), options);
    grow->setChecked(true);
    bool seen = false;
    int clicks = 0;
    connect(grow, &MenuItem::click, grow, [&] {
        ++clicks;
        seen = grow->isChecked();
    });
    grow->trigger();
    QCOMPARE(clicks, 1);
    QVERIFY(seen);
    QVERIFY(grow->isChecked());
    grow->setChecked(false);
    QCOMPARE(clicks, 1);
    grow->setEnabled(false);
    grow->trigger();
    QCOMPARE(clicks, 1);
}

// Disabling a container also stops the mouse for the controls inside it, yet their own enabled
// property still reads true.
void tst_forms::disabledContainerTakesNoMouse()
{
    Form form;
    form.setFormSize(9420, 6970);
    auto *button = new PictureBox(&form, QStringLiteral("Dial"));
    button->move(4200, 315, 1350, 315);
    auto *caption = new Label(&form, QStringLiteral("CenterLabel3"));
    caption->setContainer(button);
    caption->move(90, 75, 1200, 180);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy down(button, &Control::mouseDown);
    QSignalSpy captionDown(caption, &Control::mouseDown);
    QSignalSpy clicked(button, &Control::click);
    // The caption starts at pixel 6, 5 within the button, so 2, 2 hits the button itself and not
    // the label over it.
    QTest::mouseClick(button->widget(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(down.count(), 1);
    QCOMPARE(clicked.count(), 1);
    button->setEnabled(false);
    QTest::mouseClick(button->widget(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(caption->widget(), Qt::RightButton, {}, QPoint(2, 2));
    QCOMPARE(down.count(), 1);
    QCOMPARE(captionDown.count(), 0);
    QVERIFY(caption->isEnabled());
    button->setEnabled(true);
    QTest::mousePress(caption->widget(), Qt::RightButton, {}, QPoint(2, 2));
    QCOMPARE(captionDown.count(), 1);
    // The first signal argument is the mouse button, 2 for the right one.
    QCOMPARE(captionDown.at(0).at(0).toInt(), 2);
    // A press on the label is the label's alone and is not passed on to its container.
    QCOMPARE(down.count(), 1);
}

// A face name that is not installed still reads back as given, although Qt draws with a
// substitute.
void tst_forms::fontReadsBackAsSet()
{
    Form form;
    auto *label = new Label(&form, QStringLiteral("RealTime"));
    FontSpec f;
    f.name = QStringLiteral("No Such Face Anywhere");
    f.size = 8.25f;
    f.bold = true;
    label->setFont(f);
    QCOMPARE(label->font().name, QStringLiteral("No Such Face Anywhere"));
    QCOMPARE(label->font().size, 8.25f);
    // Drawn as at 96 dots per inch.
    QCOMPARE(label->widget()->font().pixelSize(), 11);
    label->setFontName(QStringLiteral("Arial"));
    QCOMPARE(label->font().name, QStringLiteral("Arial"));
}

// Sizes are in twips: 870 by 180 is 58 by 12 pixels. The column names must match those fetched in
// the test. The rows pair a caption that is too big with one that fits, for plain labels, wrapped
// labels and buttons.
void tst_forms::captionsShrinkToFitTheirControl_data()
{
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("shrinks");
    // Pixels of the width the drawn caption leaves free.
    QTest::addColumn<int>("clear");
    // A centre button's caption on a window scaled to 0.785 of the design.
    QTest::newRow("narrow label") << false << "&NEXT TO MAIN" << 870.0 << 180.0 << false << true
                                  << 0;
    QTest::newRow("label that fits") << false << "D&IAL" << 870.0 << 180.0 << false << false << 2;
    // Column headers side by side keep a pixel free each side, so they do not run together.
    QTest::newRow("header beside another")
        << false << "Main" << 318.0 << 195.0 << false << true << 2;
    QTest::newRow("wrapped label spills below")
        << false << "one two three four five six seven" << 1500.0 << 300.0 << true << true << 0;
    QTest::newRow("wrapped label that fits")
        << false << "one two three" << 1500.0 << 600.0 << true << false << 0;
    // A button keeps its caption clear of the bevel.
    QTest::newRow("narrow button") << true << "&Reconnect" << 900.0 << 375.0 << false << true << 4;
    QTest::newRow("button that fits") << true << "OK" << 900.0 << 375.0 << false << false << 4;
}

// Measures the font actually used for drawing against the widget's room, then changes size,
// caption and font to see that the fit is worked out again.
void tst_forms::captionsShrinkToFitTheirControl()
{
    QFETCH(bool, button);
    QFETCH(QString, caption);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, wrap);
    QFETCH(bool, shrinks);
    QFETCH(int, clear);
    Form form;
    FontSpec f;
    f.size = 8.25f;
    f.bold = true;
    Control *control;
    // Labels and buttons each have their own captionFont and setCaption, so these wrappers let the
    // rest of the test treat both alike through a Control pointer.
    std::function<QFont()> drawn;
    std::function<void(const QString &)> setCaption;
    if (button) {
        auto *b = new CommandButton(&form, QStringLiteral("Command1"));
        drawn = [b] { return b->captionFont(); };
        setCaption = [b](const QString &c) { b->setCaption(c); };
        control = b;
    } else {
        auto *l = new Label(&form, QStringLiteral("CenterLabel1"));
        l->setAlignment(TextAlign::Center);
        l->setWordWrap(wrap);
        drawn = [l] { return l->captionFont(); };
        setCaption = [l](const QString &c) { l->setCaption(c); };
        control = l;
    }
    control->setFont(f);
    control->move(120, 75, width, height);
    setCaption(caption);
    const int setPixels = control->widget()->font().pixelSize();
    QCOMPARE(setPixels, 11);

    const QFont font = drawn();
    const QRect room = control->widget()->rect();
    // Measured with the ampersand treated as a mnemonic, as it is when drawn; counting it as a
    // visible character would make the caption seem too wide.
    const int flags = Qt::TextShowMnemonic | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QRect needed = QFontMetrics(font).boundingRect(room, flags, caption);
    if (shrinks) {
        QVERIFY2(font.pixelSize() < setPixels, qPrintable(QString::number(font.pixelSize())));
        QVERIFY(font.pixelSize() >= CaptionFit::FloorPixels);
        // Only a wrapped caption is checked for height, since a narrower font also changes how
        // many lines it takes.
        if (wrap)
            QVERIFY(needed.height() <= room.height());
    } else {
        QCOMPARE(font.pixelSize(), setPixels);
    }
    QVERIFY2(needed.width() <= room.width() - clear,
             qPrintable(
                 QStringLiteral("%1 > %2 - %3").arg(needed.width()).arg(room.width()).arg(clear)));
    QCOMPARE(font.bold(), true);
    QCOMPARE(font.family(), control->widget()->font().family());
    // Only the drawing changes: the font reads back as set, and the widget keeps it.
    QCOMPARE(control->font(), f);
    QCOMPARE(control->widget()->font().pixelSize(), setPixels);

    // Re-fitted when the control, the caption or the font changes.
    control->setWidth(width * 4);
    control->setHeight(height * 4);
    QCOMPARE(drawn().pixelSize(), setPixels);
    control->move(120, 75, width, height);
    setCaption(QStringLiteral("O"));
    QCOMPARE(drawn().pixelSize(), setPixels);
    setCaption(caption);
    QCOMPARE(drawn().pixelSize(), font.pixelSize());
    control->setFontSize(7.5f);
    // 7.5 * 96 / 72 = 10 pixels. The drawn font may be smaller still but never larger than the set
    // one.
    QCOMPARE(control->widget()->font().pixelSize(), 10);
    QVERIFY(drawn().pixelSize() <= 10);
    // Where even the floor does not fit, the caption is drawn at the floor and clips.
    control->setWidth(150);
    QCOMPARE(drawn().pixelSize(), CaptionFit::FloorPixels);
}

void tst_forms::dataLabelsAreCutNotShrunk()
{
    // A row's caller field shows the data as it is, cut at its column's edge; its copies in a
    // control array do the same.
    Form form;
    auto *field = new Label(&form, QStringLiteral("LineComments"), 0);
    // Set before the array copies this label, because the copy is expected to inherit it. The
    // field is 40 pixels wide, far too narrow for the text, so a fitted caption would have shrunk.
    field->setFitsCaption(false);
    FontSpec f;
    f.size = 8.25f;
    field->setFont(f);
    field->move(120, 75, 600, 195);
    field->setCaption(QStringLiteral("Loves the morning show and calls every Friday"));
    QCOMPARE(field->captionFont().pixelSize(), field->widget()->font().pixelSize());
    ControlArray<Label> fields;
    fields.addDesign(0, field);
    Label *copy = fields.load(1);
    copy->setCaption(field->caption());
    QVERIFY(!copy->fitsCaption());
    QCOMPARE(copy->captionFont().pixelSize(), field->widget()->font().pixelSize());
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_forms)
#include "tst_forms.moc"
