// The display-options window: its design, its layout for 10 and 20 lines, and closing it.
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

#include <QListWidget>
#include <QTest>

namespace {

// The studio-status handler makes lines-shown boxes 10 and up as copies of box 0.
void growLineChecks(DisplayOptionForm &options, int lines)
{
    // Starting at count() skips the boxes already there, since loading an existing index is
    // refused with an error. From 10 boxes to 20 it makes indices 10 to 19; when the array already
    // has enough, nothing happens.
    for (int k = options.LineCheck.count(); k < lines; ++k) {
        options.LineCheck.load(k);
        options.connectLineCheck(k);
    }
}

// Removes boxes from the highest index down, so the remaining ones keep a range without gaps: from
// 20 to 10 it unloads 19, then 18, down to 10. The target must not be below 10, because design
// elements refuse to be unloaded.
void shrinkLineChecks(DisplayOptionForm &options, int lines)
{
    while (options.LineCheck.count() > lines)
        options.LineCheck.unload(options.LineCheck.ubound());
}

} // namespace

class ConsoleDisplayOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowIsMadeHiddenWithItsDesign();
    void tenBoxesStandInTwoColumns_data();
    void tenBoxesStandInTwoColumns();
    void twentyLines();
    void backToTenLines();
    void closingHidesAndKeepsValues();
    void orderListReportsTheMouseAfterSelecting();
};

// Reads the window before it is shown or laid out again, so the values compared are those of its
// design. Positions and sizes are in twips, and an index of -1 names a control that is not part of
// an array.
void ConsoleDisplayOptionsTest::windowIsMadeHiddenWithItsDesign()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    QVERIFY(options.isHidden());
    QCOMPARE(options.windowTitle(), QStringLiteral("Display Options"));
    QCOMPARE(options.clientWidth(), 7875.0);
    QCOMPARE(options.clientHeight(), 6375.0);
    QCOMPARE(options.LineCheck.count(), 10);
    QCOMPARE(options.KappaCheck(0)->caption(), QStringLiteral("Hybrid 1"));
    QCOMPARE(options.KappaCheck(1)->value(), 1);
    QCOMPARE(h.twips(QStringLiteral("KappaCheck"), 1, &options), QRectF(1200, 3120, 1065, 255));
    QCOMPARE(h.twips(QStringLiteral("List1"), -1, &options), QRectF(720, 3720, 2175, 1425));
    QCOMPARE(h.twips(QStringLiteral("DisplayPhoneLineFrame"), -1, &options),
             QRectF(240, 240, 2895, 2295));
    QCOMPARE(options.CheckItem(11)->caption(), QStringLiteral("Comments"));
    QCOMPARE(h.twips(QStringLiteral("CheckItem"), 3, &options), QRectF(4200, 2040, 1575, 255));
    QCOMPARE(h.twips(QStringLiteral("CheckItem"), 12, &options), QRectF(4215, 5280, 1560, 255));
    QCOMPARE(options.CheckItem(0)->container(), options.DisplayInfo);
    QCOMPARE(h.twips(QStringLiteral("WidthText"), 12, &options), QRectF(2385, 4800, 855, 285));
    QCOMPARE(options.WidthText(4)->container(), options.DisplayInfo);
    // The thirteen items and their width boxes go in pairs by index. They start unticked; 0 and 1
    // are locked together with their width boxes, and 2 to 12 can be changed.
    for (int k = 0; k <= 12; ++k) {
        QCOMPARE(options.CheckItem(k)->value(), 0);
        QCOMPARE(options.CheckItem(k)->isEnabled(), k >= 2);
        QCOMPARE(options.WidthText(k)->isEnabled(), k >= 2);
    }
    QCOMPARE(options.ExitCommand->caption(), QStringLiteral("E&xit"));
    QCOMPARE(options.UserRename->caption(), QStringLiteral("&R"));
    QCOMPARE(options.Label1->caption(), QStringLiteral("     Studio Group"));
    QCOMPARE(options.DisplayInfo->caption(), QStringLiteral("Displayed Information"));
    // Building the window ran no handler.
}

// Boxes 0 to 4 go down the left column from 420 in steps of 320, so box 2 is at 420 + 2 * 320 =
// 1060 and box 4 at 1700. Box 5 starts again at 420 in the right column. Box 9 is wider than the
// others listed here, 975 against 855.
void ConsoleDisplayOptionsTest::tenBoxesStandInTwoColumns_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QRectF>("place");
    QTest::newRow("Line 1") << 0 << QRectF(250, 420, 855, 255);
    QTest::newRow("Line 3") << 2 << QRectF(250, 1060, 855, 255);
    QTest::newRow("Line 5") << 4 << QRectF(250, 1700, 855, 255);
    QTest::newRow("Line 6") << 5 << QRectF(1620, 420, 855, 255);
    QTest::newRow("Line 10") << 9 << QRectF(1620, 1700, 975, 255);
}

void ConsoleDisplayOptionsTest::tenBoxesStandInTwoColumns()
{
    QFETCH(int, box);
    QFETCH(QRectF, place);
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    CheckBox *check = options.LineCheck(box);
    QCOMPARE(check->container(), options.DisplayPhoneLineFrame);
    QCOMPARE(h.twips(QStringLiteral("LineCheck"), box, &options), place);
    QCOMPARE(check->caption(), QStringLiteral("Line %1").arg(box + 1));
    QCOMPARE(check->value(), 1);
}

void ConsoleDisplayOptionsTest::twentyLines()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    growLineChecks(options, 20);
    // The layout is redone once the new boxes exist, as it has to find them to place them.
    options.RedefineDisplaySreen();
    for (int k = 10; k < 20; ++k) {
        CheckBox *box = options.LineCheck(k);
        QCOMPARE(box->caption(), QStringLiteral("Line %1").arg(k + 1));
        QCOMPARE(box->container(), options.DisplayPhoneLineFrame);
        // Indices 10 to 14 continue the left column, 15 to 19 the right one. The tops go on 320
        // below the last design row: box 19 is the fifth of its column, so 2020 + 320 * 4 = 3300.
        QCOMPARE(box->left(), k < 15 ? 250.0 : 1620.0);
        QCOMPARE(box->top(), 2020.0 + 320 * ((k - 10) % 5));
        QCOMPARE(box->width(), 1000.0);
        // The test does not show the window, so this is the box's own flag and not whether it can
        // be seen on screen.
        QVERIFY(box->isVisible());
    }
    QCOMPARE(options.LineCheck(19)->top(), 3300.0);
    // The controls under the boxes make room: a frame 3700 high with its design top of 240 ends at
    // 3940, above the first hybrid box at 4100.
    QCOMPARE(options.KappaCheck(0)->top(), 4100.0);
    QCOMPARE(options.KappaCheck(1)->top(), 4400.0);
    QCOMPARE(options.List1->top(), 4800.0);
    QCOMPARE(options.DisplayPhoneLineFrame->height(), 3700.0);
    // The first ten stay where they were; the window keeps its size.
    QCOMPARE(h.twips(QStringLiteral("LineCheck"), 9, &options), QRectF(1620, 1700, 975, 255));
    QCOMPARE(options.clientHeight(), 6375.0);
}

void ConsoleDisplayOptionsTest::backToTenLines()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    growLineChecks(options, 20);
    options.RedefineDisplaySreen();
    // The extra boxes go before the second layout call, so that call meets ten boxes and has to
    // bring back the design's positions, such as 3720 for the list.
    shrinkLineChecks(options, 10);
    options.RedefineDisplaySreen();
    QCOMPARE(options.LineCheck.count(), 10);
    QCOMPARE(options.KappaCheck(0)->top(), 2760.0);
    QCOMPARE(options.KappaCheck(1)->top(), 3120.0);
    QCOMPARE(options.List1->top(), 3720.0);
    QCOMPARE(options.DisplayPhoneLineFrame->height(), 2295.0);
    QCOMPARE(h.twips(QStringLiteral("LineCheck"), 4, &options), QRectF(250, 1700, 855, 255));
}

void ConsoleDisplayOptionsTest::closingHidesAndKeepsValues()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    options.CheckItem(5)->setValue(1);
    options.LineCheck(2)->setValue(0);
    options.WidthText(5)->setText(QStringLiteral("1440"));

    // No link and no group chosen in the list: "E&xit" only hides the window.
    const qint16 group = w.state().CurrentStudioGroup;
    // close() returns false because the request is refused and the window is hidden instead, so
    // the object lives on with its values.
    QVERIFY(!options.close());
    QVERIFY(options.isHidden());
    QCOMPARE(w.state().CurrentStudioGroup, group);
    QCOMPARE(options.CheckItem(5)->value(), 1);
    QCOMPARE(options.LineCheck(2)->value(), 0);
    QCOMPARE(options.WidthText(5)->text(), QStringLiteral("1440"));
    // The test adds nothing to this list itself; the entry comes from ticking item 5 above.
    QCOMPARE(options.List1->items(), QStringList{"City"});
    // "E&xit" does the same.
    options.show();
    QTest::mouseClick(options.ExitCommand->widget(), Qt::LeftButton);
    QVERIFY(options.isHidden());
    QCOMPARE(w.state().CurrentStudioGroup, group);
}

void ConsoleDisplayOptionsTest::orderListReportsTheMouseAfterSelecting()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    for (const char *caption : {"City", "State", "Comments"})
        options.List1->addItem(QString::fromLatin1(caption));
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *list = qobject_cast<QListWidget *>(options.List1->widget());
    QWidget *viewport = list->viewport();
    // -2 is not an index the list reports, so a handler that did not run would show in the
    // comparisons.
    int indexAtDown = -2;
    int indexAtMove = -2;
    connect(options.List1, &Control::mouseDown, &options,
            [&] { indexAtDown = options.List1->listIndex(); });
    connect(options.List1, &Control::mouseMove, &options,
            [&] { indexAtMove = options.List1->listIndex(); });
    // visualItemRect answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list widget. Both points are taken before the press, as the drag
    // reorders the entries.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, second);
    QTest::mouseMove(viewport, first);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first);
    // The index was read inside the signals, so it shows what a handler sees: the pressed entry is
    // already current at mouse-down, and by the move the index has followed the pointer to the
    // top.
    QCOMPARE(indexAtDown, 1);
    QCOMPARE(indexAtMove, 0);
    // The drag took the pressed entry up one place.
    QCOMPARE(options.List1->items(), (QStringList{"State", "City", "Comments"}));
}

QTEST_MAIN(ConsoleDisplayOptionsTest)
#include "tst_console_displayoptions.moc"
