// The column model on a real console window offscreen: the arrangement of the default
// columns, the pixel-edge rule, the order list, the marks after a resize, the line-number
// column, and the display-options window's column, width, drag and lines-shown handlers.
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/columnrules.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/shellfixture.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace {

QList<double> lefts(Cuebird &w)
{
    QList<double> out;
    for (ControlArray<Label> *column : w.DisplayedColumns)
        out << (*column)(0)->left();
    return out;
}

// A studio status of `lines` lines, each with a Pod port, both hybrids and phones on.
QByteArray studioStatus(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1) + '\x03';
    return text + "True\x03True\x03True\x03True\x03";
}

QList<qint16> marks(const Cuebird &w)
{
    const auto &c = w.state().ColumnLeft;
    return QList<qint16>(c.begin(), c.end());
}

} // namespace

class ConsoleColumnsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixelEdge_data();
    void pixelEdge();
    void typedWidth_data();
    void typedWidth();
    void defaultArrangement();
    void unmatchedEntryAndUnlistedColumn();
    void wideLineNumberColumn();
    void marksFollowAResizeNotAMove();
    void firstStartKeepsTheDefaultWidths();
    void lineNumbersAfterLongNames();
    void shortTailIsNotCounted();
    void tickingAppendsAndUntickingHides();
    void typedWidths_data();
    void typedWidths();
    void dragByStepsAndByAJump();
    void pressBesideTheEntriesMovesNothing();
    void linesShownRebuildOnlyAcrossTenRows();
    void timResizeKeepsTheBoxesOfAHiddenWindow();
    void menuOpensTheWindowWithCurrentWidths();
    void copyingTheOptionsLeavesTheGuardClear();
};

void ConsoleColumnsTest::pixelEdge_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("placed");
    QTest::newRow("1095 on an edge") << 1095 << 1092;
    QTest::newRow("1096") << 1096 << 1098;
    QTest::newRow("1097") << 1097 << 1098;
    QTest::newRow("1108") << 1108 << 1107;
    QTest::newRow("1109") << 1109 << 1107;
    for (int x = 1098; x <= 1107; ++x)
        QTest::addRow("%d kept", x) << x << x;
    QTest::newRow("4860") << 4860 << 4857;
    QTest::newRow("350") << 350 << 350;
}

void ConsoleColumnsTest::pixelEdge()
{
    QFETCH(int, x);
    QFETCH(int, placed);
    QCOMPARE(columnrules::PixelEdge(x), placed);
}

void ConsoleColumnsTest::typedWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("width");
    QTest::newRow("letters") << "abc" << true << 0.0;
    QTest::newRow("number and letters") << "120x" << true << 120.0;
    QTest::newRow("blanks first") << "  900 twips" << true << 900.0;
    QTest::newRow("a half") << "10.5" << true << 10.5;
    QTest::newRow("largest") << "32767" << true << 32767.0;
    QTest::newRow("too wide") << "40000" << false << 0.0;
    QTest::newRow("rounds past 16 bits") << "32767.5" << false << 0.0;
    QTest::newRow("negative") << "-5" << false << 0.0;
}

void ConsoleColumnsTest::typedWidth()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(double, width);
    const std::optional<double> w = columnrules::TypedWidth(text);
    QCOMPARE(w.has_value(), taken);
    if (taken)
        QCOMPARE(*w, width);
}

void ConsoleColumnsTest::defaultArrangement()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);

    QCOMPARE(w.displayOptionForm().List1->items(),
             (QStringList{"Time", "Caller Name", "City", "Comments"}));
    QCOMPARE(lefts(w), (QList<double>{75, 355, 1100, 1945, 3655, 4865}));
    QCOMPARE(marks(w), (QList<qint16>{350, 1092, 1940, 3650, 4857, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Every row alike; the marks stand where ColumnLeft says, none after the comments.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(w.LineComments(i)->left(), 4865.0);
        QCOMPARE(w.LineTime(i)->width(), 835.0);
        QCOMPARE(w.MyMark(13 * i + 1)->left(), 1092.0);
        QVERIFY(w.MyMark(13 * i + 4)->isVisible());
        QVERIFY(!w.MyMark(13 * i + 5)->isVisible());
    }
    // Headers stand 30 twips left of their column, the band's offset added; hidden columns'
    // headers are hidden.
    QCOMPARE(w.CaptionLabel(2)->left(), 1100.0 + 1260 - 30);
    QCOMPARE(w.CaptionLabel(2)->width(), 835.0);
    QCOMPARE(w.CaptionLabel(0)->left(), 75.0 + 1260 - 30);
    QVERIFY(w.CaptionLabel(11)->isVisible());
    QVERIFY(!w.CaptionLabel(4)->isVisible());
    QVERIFY(!w.CaptionLabel(12)->isVisible());
    QVERIFY(w.MarkerPointTimer->isActive());
    QCOMPARE(w.DisplayedHeaders.size(), 6);
    QCOMPARE(w.DisplayedHeaders.at(3), w.CaptionLabel(3));
}

void ConsoleColumnsTest::unmatchedEntryAndUnlistedColumn()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    ListBox *list = w.displayOptionForm().List1;
    // Exact captions only: a blank too many matches nothing. City is ticked but not listed.
    list->clear();
    for (const char *entry : {"Time", "Caller Name ", "Comments", "Nowhere"})
        list->addItem(QString::fromLatin1(entry));
    w.RefreshColumnOrder();
    QCOMPARE(w.DisplayedColumns,
             (QList<ControlArray<Label> *>{&w.LineNumb, &w.LineStatus, &w.LineTime,
                                           &w.LineComments}));
    QCOMPARE(w.LineComments(0)->left(), 1945.0);
    QCOMPARE(w.displayOptionForm().CheckItem(5)->value(), 1);
    QCOMPARE(marks(w).mid(0, 4), (QList<qint16>{350, 1092, 1940, 0}));
}

void ConsoleColumnsTest::wideLineNumberColumn()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    w.state().LineNumberColumnWidth = 710;
    w.RefreshColumnOrder();
    QCOMPARE(w.LineNumb(4)->width(), 630.0);
    QCOMPARE(w.CaptionLabel(0)->width(), 630.0);
    QCOMPARE(lefts(w), (QList<double>{75, 715, 1460, 2305, 4015, 5225}));
    // A column reaching to within 50 twips of the band's edge gets no mark after it, but the
    // next column is still placed after it.
    w.LineCity(0)->setWidth(7740 - 4015 - 50);
    w.RefreshColumnOrder();
    QCOMPARE(marks(w).at(4), qint16(0));
    QCOMPARE(w.LineComments(0)->left(), 7740.0 - 50 + 10);
}

void ConsoleColumnsTest::marksFollowAResizeNotAMove()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    // The first tick always redraws; a column changed without a resize keeps its old mark.
    w.MarkerPointTimer_Timer();
    QCOMPARE(w.state().ColumnLeft[3], qint16(3650));
    w.LineName(0)->setWidth(1000);
    w.setFormPosition(w.formLeft() + 300, w.formTop() + 150);
    QTest::qWait(1200);
    QCOMPARE(w.state().ColumnLeft[3], qint16(3650));
    // A resize: the resizer scales the labels and the marks follow within half a second.
    w.resizer().setOn(true);
    w.setFormWidth(w.formWidth() * 1.5);
    const double nameLeft = w.LineName(0)->left();
    const int nameRight = qRound(nameLeft) + qRound(w.LineName(0)->width());
    QTRY_COMPARE_WITH_TIMEOUT(w.state().ColumnLeft[3],
                              qint16(columnrules::PixelEdge(nameRight + 5)), 10000);
    QCOMPARE(w.MyMark(3)->left(), double(w.state().ColumnLeft[3]));
    // The labels were not moved by the marks.
    QCOMPARE(w.LineName(0)->left(), nameLeft);
}

void ConsoleColumnsTest::firstStartKeepsTheDefaultWidths()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const auto &widths = w.state().ColumnWidths;
    QCOMPARE(widths[1], qint16(835));
    QCOMPARE(widths[2], qint16(1700));
    QCOMPARE(widths[4], qint16(1200));
    QCOMPARE(widths[10], qint16(2500));
    // The close of a full rebuild applies them to every row, not 0.
    w.SetFieldWidths();
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(w.LineTime(i)->width(), 835.0);
        QCOMPARE(w.LineComments(i)->width(), 2500.0);
    }
    // A rebuild from 10 to 20 rows: every row, old and new, has the widths (scaled into the
    // window alike), none is left at 0.
    w.displayOptionForm().GetStudioStat(true, studioStatus(20));
    QCOMPARE(w.state().LaidOutRows, qint16(20));
    const double time = w.LineTime(0)->width();
    QVERIFY(time > 0);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(w.LineTime(i)->width(), time);
        QVERIFY(qAbs(w.LineComments(i)->width() / time - 2500.0 / 835) < 0.01);
        QVERIFY(qAbs(w.LineName(i)->width() / time - 1700.0 / 835) < 0.01);
    }
}

void ConsoleColumnsTest::lineNumbersAfterLongNames()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    QByteArray names;
    for (int i = 0; i < 10; ++i)
        names += QByteArray(i == 0 ? "Hotline" : "Listener " + QByteArray::number(i))
                     .leftJustified(10, ' ');
    w.SetLineNameColumn(names);
    w.RefreshColumnOrder();
    QCOMPARE(w.LineNumb(0)->width(), 1230.0);
    QCOMPARE(w.LineNumb(3)->caption(), QStringLiteral("Listener 3"));
    QCOMPARE(w.LineNumb(3)->alignment(), TextAlign::Left);
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("Line"));
    QCOMPARE(lefts(w), (QList<double>{75, 355 + 960, 1100 + 960, 1945 + 960, 3655 + 960,
                                      4865 + 960}));

    w.StudioLinNumMenu->trigger();
    QVERIFY(w.StudioLinNumMenu->isChecked() && !w.PodLineNumMenu->isChecked());
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(w.LineNumb(i)->caption(), QString::number(i + 1));
        QCOMPARE(w.LineNumb(i)->alignment(), TextAlign::Center);
    }
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(350));
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("#"));
    QCOMPARE(lefts(w), (QList<double>{75, 355, 1100, 1945, 3655, 4865}));

    // A console linked straight to a Pod has no names: "&Line Names" only moves the marks.
    w.PodLineNumMenu->trigger();
    QVERIFY(w.PodLineNumMenu->isChecked() && !w.StudioLinNumMenu->isChecked());
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("1"));
}

void ConsoleColumnsTest::shortTailIsNotCounted()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.SetLineNameColumn(QByteArray("Main      Line 12   Tail5"));
    // Two whole fields, the longest 7 characters; the tail still names row 2.
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(950));
    QCOMPARE(w.LineNumb(1)->caption(), QStringLiteral("Line 12"));
    QCOMPARE(w.LineNumb(2)->caption(), QStringLiteral("Tail5"));
    QCOMPARE(w.LineNumb(3)->caption(), QString());
}

void ConsoleColumnsTest::tickingAppendsAndUntickingHides()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    // Row 4 hidden: the column still gets its label there, for when the row is shown again.
    options.LineCheck(4)->setValue(0);
    options.CheckItem(6)->setValue(1);
    QCOMPARE(options.List1->items().last(), QStringLiteral("State"));
    QVERIFY(options.WidthText(6)->isEnabled());
    QCOMPARE(options.WidthText(6)->text(), QString::number(w.CaptionLabel(6)->width()));
    QCOMPARE(w.DisplayedColumns.last(), &w.LineState);
    QCOMPARE(w.LineState(0)->left(), 4865.0 + 2500 + 10);
    QVERIFY(w.LineState(4)->isVisible());
    QVERIFY(w.CaptionLabel(6)->isVisible());

    options.CheckItem(6)->setValue(0);
    QVERIFY(!options.List1->items().contains(QStringLiteral("State")));
    QVERIFY(!options.WidthText(6)->isEnabled());
    QVERIFY(!w.CaptionLabel(6)->isVisible());
    for (int i = 0; i < 10; ++i)
        QVERIFY(!w.LineState(i)->isVisible());
    QCOMPARE(w.DisplayedColumns.size(), 6);
}

void ConsoleColumnsTest::typedWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("labels");
    QTest::addColumn<int>("stored");
    QTest::newRow("letters only") << "abc" << 0.0 << 0;
    QTest::newRow("number then letters") << "120x" << 120.0 << 120;
    QTest::newRow("10.5 to the even 10") << "10.5" << 10.5 << 10;
    QTest::newRow("11.5 to the even 12") << "11.5" << 11.5 << 12;
    QTest::newRow("40000 refused") << "40000" << 835.0 << 835;
}

void ConsoleColumnsTest::typedWidths()
{
    QFETCH(QString, text);
    QFETCH(double, labels);
    QFETCH(int, stored);
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    // Typing changes nothing until the box loses the focus.
    options.WidthText(2)->widget()->setFocus();
    QTRY_VERIFY(options.WidthText(2)->widget()->hasFocus());
    options.WidthText(2)->setText(text);
    QCOMPARE(w.LineTime(0)->width(), 835.0);
    options.WidthText(3)->widget()->setFocus();
    QTRY_COMPARE(w.LineTime(9)->width(), labels);
    QCOMPARE(w.CaptionLabel(2)->width(), labels);
    QCOMPARE(w.state().ColumnWidths[1], qint16(stored));
    // The columns after it moved by the change.
    QCOMPARE(w.LineName(0)->left(), double(1100 + stored + 10));
}

void ConsoleColumnsTest::dragByStepsAndByAJump()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *list = qobject_cast<QListWidget *>(options.List1->widget());
    QWidget *viewport = list->viewport();
    const auto at = [&](int n) { return list->visualItemRect(list->item(n)).center(); };

    // One entry at a time: "Time" travels to the third place, the others shift up by one.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(0));
    for (int n : {1, 2}) {
        QMouseEvent move(QEvent::MouseMove, at(n), viewport->mapToGlobal(at(n)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QCOMPARE(options.List1->items(), (QStringList{"Caller Name", "City", "Time", "Comments"}));
    // Nothing moves on the screen until the button is released.
    QCOMPARE(w.LineTime(0)->left(), 1100.0);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(2));
    QCOMPARE(w.DisplayedColumns.mid(2), (QList<ControlArray<Label> *>{&w.LineName, &w.LineCity,
                                                                      &w.LineTime,
                                                                      &w.LineComments}));
    QCOMPARE(w.LineName(0)->left(), 1100.0);
    QCOMPARE(w.LineTime(0)->left(), 1100.0 + 1700 + 10 + 1200 + 10);
    QCOMPARE(w.LineTime(0)->width(), 835.0);
    QCOMPARE(w.CaptionLabel(2)->left(), w.LineTime(0)->left() + 1260 - 30);

    // A jump: the dragged entry and the one under the pointer change places, those between
    // stay.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(0));
    QMouseEvent jump(QEvent::MouseMove, at(3), viewport->mapToGlobal(at(3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &jump);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(3));
    QCOMPARE(options.List1->items(), (QStringList{"Comments", "City", "Time", "Caller Name"}));
    QCOMPARE(w.LineComments(0)->left(), 1100.0);
}

void ConsoleColumnsTest::pressBesideTheEntriesMovesNothing()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *list = qobject_cast<QListWidget *>(options.List1->widget());
    QWidget *viewport = list->viewport();
    options.List1->setListIndex(0);
    // Below the last entry: the old selection stands, but no drag starts from it.
    const QPoint empty(10, viewport->height() - 5);
    QVERIFY(!list->itemAt(empty));
    QTest::mousePress(viewport, Qt::LeftButton, {}, empty);
    const QPoint third = list->visualItemRect(list->item(2)).center();
    QMouseEvent move(QEvent::MouseMove, third, viewport->mapToGlobal(third), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, third);
    QCOMPARE(options.List1->items(), (QStringList{"Time", "Caller Name", "City", "Comments"}));
    // A stale index (an entry removed under it) moves nothing either.
    w.state().DragListIndex = 7;
    options.List1->setListIndex(1);
    options.List1_MouseMove(1, 0, 0, 0);
    QCOMPARE(options.List1->items(), (QStringList{"Time", "Caller Name", "City", "Comments"}));
}

void ConsoleColumnsTest::linesShownRebuildOnlyAcrossTenRows()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.resizer().setOn(true);
    DisplayOptionForm &options = w.displayOptionForm();
    // A studio of 12 lines, all with a Pod port: the twenty-row screen.
    w.displayOptionForm().GetStudioStat(true, studioStatus(12));
    QCOMPARE(w.state().LaidOutRows, qint16(12));

    // From 12 to 11 and from 11 to 10 rows: each a rebuild.
    options.LineCheck(11)->setValue(0);
    QCOMPARE(w.state().VisibleRows, qint16(11));
    QCOMPARE(w.state().LaidOutRows, qint16(11));
    options.LineCheck(10)->setValue(0);
    QCOMPARE(w.state().VisibleRows, qint16(10));
    QCOMPARE(w.state().LaidOutRows, qint16(10));
    QCOMPARE(*w.GetRootWidth(), qint16(9420));

    // 10 to 9 and back: the visible-rows pass alone, no rebuild.
    options.LineCheck(3)->setValue(0);
    QVERIFY(!w.DataRow(3)->isVisible() && !w.OnKappa1(3)->isVisible() &&
            !w.OnKappa2(3)->isVisible());
    QCOMPARE(w.state().VisibleRows, qint16(9));
    QCOMPARE(w.state().LaidOutRows, qint16(10));
    options.LineCheck(3)->setValue(1);
    QVERIFY(w.DataRow(3)->isVisible());
    QCOMPARE(w.state().VisibleRows, qint16(10));
    QCOMPARE(w.state().LaidOutRows, qint16(10));

    // An eleventh row: the twenty-row screen again.
    options.LineCheck(10)->setValue(1);
    QVERIFY(w.DataRow(10)->isVisible());
    QCOMPARE(w.state().VisibleRows, qint16(11));
    QCOMPARE(w.state().LaidOutRows, qint16(11));
    QCOMPARE(*w.GetRootWidth(), qint16(12000));

    // While the window is being filled the boxes do nothing.
    w.state().DisplayOptionsLoading = true;
    options.LineCheck(2)->setValue(0);
    w.state().DisplayOptionsLoading = false;
    QVERIFY(w.DataRow(2)->isVisible());
    QCOMPARE(w.state().VisibleRows, qint16(11));
}

void ConsoleColumnsTest::timResizeKeepsTheBoxesOfAHiddenWindow()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    QVERIFY(w.timResize->isActive());
    w.LineName(0)->setWidth(1500);
    options.WidthText(4)->setText(QStringLiteral("77"));
    QTRY_COMPARE(options.WidthText(3)->text(), QStringLiteral("1500"));
    QCOMPARE(options.WidthText(4)->text(), QStringLiteral("0"));
    QCOMPARE(options.WidthText(11)->text(), QStringLiteral("2500"));

    // An open window keeps what the user typed.
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    options.WidthText(3)->setText(QStringLiteral("99"));
    w.timResize_Timer();
    QCOMPARE(options.WidthText(3)->text(), QStringLiteral("99"));
    options.hide();

    // A resize of the main window switches the timer on again after it stopped.
    w.timResize->stop();
    w.setFormWidth(w.formWidth() + 150);
    QVERIFY(w.timResize->isActive());
}

void ConsoleColumnsTest::menuOpensTheWindowWithCurrentWidths()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    defaultColumns(w);
    w.timResize->stop();
    DisplayOptionForm &options = w.displayOptionForm();
    w.LineCity(0)->setWidth(1333);
    options.WidthText(4)->setText(QStringLiteral("55"));
    w.DisplayDataOptionsMenu->trigger();
    QVERIFY(!options.isHidden());
    QCOMPARE(options.WidthText(5)->text(), QStringLiteral("1333"));
    // Columns whose box is clear keep their boxes.
    QCOMPARE(options.WidthText(4)->text(), QStringLiteral("55"));
}

void ConsoleColumnsTest::copyingTheOptionsLeavesTheGuardClear()
{
    ConsoleHarness h;
    h.recordTraces();
    Cuebird &w = h.start();
    defaultColumns(w);
    DisplayOptionForm &options = w.displayOptionForm();
    // A copy that meets a failure on its way: the hybrid boxes' handler finds no keys for an
    // eleventh line.
    w.state().Kappa2InUse = false;
    w.state().NumLines = 11;
    w.SetDisplayOptions(true);
    QVERIFY(h.traces().join(u'\n').contains(QStringLiteral("DisplayOptionForm_KappaCheck_Click")));
    QVERIFY(!w.state().DisplayOptionsLoading);
    QVERIFY(w.timResize->isActive());
    w.state().NumLines = 10;
    // The lines-shown boxes, the width boxes and the arrangement still act.
    options.LineCheck(1)->setValue(0);
    QVERIFY(!w.DataRow(1)->isVisible());
    options.WidthText(2)->setText(QStringLiteral("900"));
    options.WidthText_LostFocus(2);
    QCOMPARE(w.LineName(0)->left(), 1100.0 + 900 + 10);

    // The copy itself: shown columns ticked with their widths, hidden ones cleared.
    w.LineCity(0)->setVisible(false);
    w.SetDisplayOptions(false);
    QCOMPARE(options.CheckItem(5)->value(), 0);
    QVERIFY(!options.WidthText(5)->isEnabled());
    QCOMPARE(options.CheckItem(2)->value(), 1);
    QCOMPARE(options.WidthText(2)->text(), QStringLiteral("900"));
    QCOMPARE(options.KappaCheck(1)->value(), 0);
}

QTEST_MAIN(ConsoleColumnsTest)
#include "tst_console_columns.moc"
