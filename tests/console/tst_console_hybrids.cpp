// The hybrids in use: the "Hybrid 1" and "Hybrid 2" boxes of the display-options window and
// the keys and buttons they enable in talent mode, on a real console window offscreen.
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

#include <QTest>

namespace {

// Compares the picture a control shows now with the one a holder keeps. The control must be a
// PictureBox or an ImageControl and not null: whatever is not a PictureBox is cast to ImageControl
// without a check.
bool shows(const Control *c, const ImageControl *holder)
{
    if (const auto *box = qobject_cast<const PictureBox *>(c))
        return box->picture() == holder->picture();
    return static_cast<const ImageControl *>(c)->picture() == holder->picture();
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from its _data partner, once per row.
// Each test starts a console of its own, so flags, faces and modes set in one do not reach the
// next.
class ConsoleHybridsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callButtonFaceByShownRows_data();
    void callButtonFaceByShownRows();
    void hybrid1KeysEveryLine();
    void drop1KeepsItsSize_data();
    void drop1KeepsItsSize();
    void pressedFaces();
    void producerAndPassiveChangeFlagsOnly();
    void equalCopiesRunNothing();
};

void ConsoleHybridsTest::callButtonFaceByShownRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("disabledFace");
    QTest::addColumn<QString>("enabledFace");
    QTest::newRow("12 rows") << 12 << "CenterDisabled" << "Center1Up";
    QTest::newRow("19 rows") << 19 << "ButtonRightDisabled" << "ButtonRightUp";
    QTest::newRow("no row") << 0 << "" << "";
}

void ConsoleHybridsTest::callButtonFaceByShownRows()
{
    QFETCH(int, rows);
    QFETCH(QString, disabledFace);
    QFETCH(QString, enabledFace);
    ConsoleHarness h;
    Cuebird &w = h.start();
    QVERIFY(w.StudioMode->isChecked());
    DisplayOptionForm &options = w.displayOptionForm();
    // The count is written straight into the state, with no rebuild of the screen, so the handler
    // has to pick the face from this number: 12 gives the centre faces, 19 the right-hand ones.
    w.state().VisibleRows = qint16(rows);
    // Read before the first switch, so that a change made by either the off or the on step would
    // show against it.
    const quintptr before = h.picture(QStringLiteral("NextButton"));

    // The checks follow with no wait for events, so the handler has to finish inside setValue.
    options.KappaCheck(0)->setValue(0);
    QVERIFY(!w.state().Kappa1InUse);
    QVERIFY(!w.NextButton->isEnabled());
    if (disabledFace.isEmpty())
        QCOMPARE(h.picture(QStringLiteral("NextButton")), before);
    else
        QVERIFY(h.shows(QStringLiteral("NextButton"), -1, disabledFace));

    options.KappaCheck(0)->setValue(1);
    QVERIFY(w.state().Kappa1InUse);
    QVERIFY(w.NextButton->isEnabled());
    if (enabledFace.isEmpty())
        QCOMPARE(h.picture(QStringLiteral("NextButton")), before);
    else
        QVERIFY(h.shows(QStringLiteral("NextButton"), -1, enabledFace));
    // The other hybrid's group is left alone.
    QVERIFY(w.NextToConfButton->isEnabled());
}

void ConsoleHybridsTest::hybrid1KeysEveryLine()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    // The count is one less than the ten keys checked below, so key 9 lies past it and must be
    // switched all the same.
    w.state().VisibleRows = 9;
    w.OnKappa1(7)->setVisible(false); // a hidden row is switched too
    options.KappaCheck(1)->setValue(0);
    for (int i = 0; i < 10; ++i) {
        QVERIFY(!w.OnKappa2(i)->isEnabled());
        QVERIFY(shows(w.OnKappa2(i), w.KappaDisabledNorm));
        QVERIFY(w.OnKappa1(i)->isEnabled());
    }
    QVERIFY(!w.NextToConfButton->isEnabled());
    QVERIFY(shows(w.NextToConfButton, w.CenterDisabled));
    for (PictureBox *b : {w.Drop2, w.Hold2}) {
        QVERIFY(!b->isEnabled());
        QVERIFY(shows(b, w.DropSmallDisabled));
    }
    // Going to 0 first makes the 1 a real change whatever the box held. The loop after it includes
    // key 7, hidden above, which must come back enabled and with its up face.
    options.KappaCheck(0)->setValue(0);
    options.KappaCheck(0)->setValue(1);
    for (int i = 0; i < 10; ++i) {
        QVERIFY(w.OnKappa1(i)->isEnabled());
        QVERIFY(shows(w.OnKappa1(i), w.KappaNormUp));
    }
}

void ConsoleHybridsTest::drop1KeepsItsSize_data()
{
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("disabled");
    QTest::newRow("large") << "DropLargeUp" << "DropLargeDisabled";
    QTest::newRow("small") << "DropSmallUp" << "DropSmallDisabled";
}

void ConsoleHybridsTest::drop1KeepsItsSize()
{
    QFETCH(QString, up);
    QFETCH(QString, disabled);
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    const auto holder = [&](const QString &name) {
        return static_cast<ImageControl *>(h.control(name));
    };
    // The size is carried by the face itself, so both buttons get the starting face before the
    // switch: DropLargeUp must go to DropLargeDisabled and back to DropLargeUp, never to a small
    // face.
    for (PictureBox *b : {w.Drop1, w.Hold1})
        b->setPicture(holder(up)->picture());
    options.KappaCheck(0)->setValue(0);
    QVERIFY(h.shows(QStringLiteral("Drop1"), -1, disabled));
    QVERIFY(h.shows(QStringLiteral("Hold1"), -1, disabled));
    QVERIFY(!w.Drop1->isEnabled() && !w.Hold1->isEnabled());
    options.KappaCheck(0)->setValue(1);
    QVERIFY(h.shows(QStringLiteral("Drop1"), -1, up));
    QVERIFY(h.shows(QStringLiteral("Hold1"), -1, up));
    QVERIFY(w.Drop1->isEnabled() && w.Hold1->isEnabled());
}

void ConsoleHybridsTest::pressedFaces()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    options.KappaCheck(0)->setValue(0);
    options.KappaCheck(1)->setValue(0);
    // The pressed faces are put on between off and on, so that the switch-on is the only step that
    // meets them.
    w.Hold1->setPicture(w.DropSmallDown->picture());
    w.Hold2->setPicture(w.DropSmallDown->picture());
    options.KappaCheck(0)->setValue(1);
    options.KappaCheck(1)->setValue(1);
    // Hold1 keeps a pressed face; Hold2 is set whatever it showed.
    QVERIFY(shows(w.Hold1, w.DropSmallDown));
    QVERIFY(w.Hold1->isEnabled());
    QVERIFY(shows(w.Hold2, w.DropSmallUp));
}

void ConsoleHybridsTest::producerAndPassiveChangeFlagsOnly()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    w.StudioMode->setChecked(false);
    w.ScreenerMode->setChecked(true);
    options.KappaCheck(1)->setValue(0);
    // The flag follows the box in producer mode too, while the button and keys of that hybrid stay
    // as they were.
    QVERIFY(!w.state().Kappa2InUse);
    QVERIFY(w.NextToConfButton->isEnabled());
    QVERIFY(shows(w.OnKappa2(0), w.KappaNormUp));

    // Passive keeps the talent mark, and its keys stay as passive mode left them.
    w.ScreenerMode->setChecked(false);
    w.StudioMode->setChecked(true);
    w.PassiveMode->setChecked(true);
    // The test disables the keys and the button itself. In plain talent mode the off and on below
    // would enable them again, so finding them still disabled shows that only the flag moved.
    for (int i = 0; i < 10; ++i)
        w.OnKappa1(i)->setEnabled(false);
    w.NextButton->setEnabled(false);
    options.KappaCheck(0)->setValue(0);
    options.KappaCheck(0)->setValue(1);
    QVERIFY(w.state().Kappa1InUse);
    QVERIFY(!w.NextButton->isEnabled());
    QVERIFY(!w.OnKappa1(3)->isEnabled());
}

void ConsoleHybridsTest::equalCopiesRunNothing()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // A face the handler would replace stays: the copy raises no Click for equal values.
    w.NextButton->setPicture(w.CenterDisabled->picture());
    // With ten rows a switch-on would give the enabled button its up face, so the disabled face
    // that stays shows that no handler ran.
    w.state().VisibleRows = 10;
    w.SetDisplayOptions(true);
    QVERIFY(shows(w.NextButton, w.CenterDisabled));
    // A flag that differs from its box is copied and its handler runs.
    w.state().Kappa1InUse = false;
    w.SetDisplayOptions(true);
    QCOMPARE(w.displayOptionForm().KappaCheck(0)->value(), 0);
    QVERIFY(!w.NextButton->isEnabled());
    QVERIFY(!w.OnKappa1(0)->isEnabled());
}

// The test class is defined in this source file, so the moc output has to be included here, after
// the definition.
QTEST_MAIN(ConsoleHybridsTest)
#include "tst_console_hybrids.moc"
