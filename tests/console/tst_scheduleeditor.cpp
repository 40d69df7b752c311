/*
 * Checks the show schedule editor by comparing three copies of one schedule: what the boxes and
 * grids show, the 42 records in memory and the bytes on disk. A test first calls openEditor, which
 * loads a file into the ShowSchedule and then opens the Form2 that shows it. Records 1 and 2 are
 * the Show Start and Show End, 3 to 22 are rows 1 to 20 of Grid1, and 23 to 42 are rows 1 to 20 of
 * Grid2. Insert Row and Delete Row change the grids and the memory, while the file keeps its bytes
 * until a save. The schedule belongs to the console window, so it can still be read after the
 * editor has closed.
 */
#include "console/clocks/form2.h"
#include "console/clocks/schedulegrid.h"
#include "console/clocks/showschedule.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/userprofile.h"
#include "tests/console/clocksupport/clockkeys.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTime>

namespace {

// 31 bytes: a time of 11 and a text of 20. Record n starts at (n - 1) * 31, so the text of record
// 3 is at 2 * 31 + 11 = 73.
constexpr int RecordLen = ShowSchedule::ScheduleRecordLen;

// Replaces whatever the file held. A failing check returns from this helper alone: the test is
// marked as failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The destructor flushes and closes the file, so the bytes are on disk when the console opens
    // it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives "<missing>", so a comparison can tell it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One record as the file holds it: "10:20:00" with 3 blanks, then "News" with 16. leftJustified
// pads but does not cut, so a text above 20 characters would shift the records after it.
QByteArray record(const QByteArray &time, const QByteArray &label = {})
{
    return time.leftJustified(11, ' ') + label.leftJustified(20, ' ');
}

// A daily schedule whose record n names itself: the show runs from 00:00:00 to 23:59:59 and
// segment record n (3 and up) ends n minutes after 10:00 with the text "Segment n".
QByteArray timeOf(int n)
{
    // 22 gives "10:22:00". These are 8 characters, which is why stored times of 11 bytes are
    // compared through left(8).
    return QTime(10, 0).addSecs(60 * n).toString(QStringLiteral("hh:mm:ss")).toLatin1();
}

// The count may go past 42, which makes a file longer than the schedule in memory.
QByteArray numberedRecords(int count)
{
    QByteArray bytes = record("00:00:00") + record("23:59:59");
    for (int n = 3; n <= count; ++n)
        bytes += record(timeOf(n), "Segment " + QByteArray::number(n));
    // The two show times are put in whatever the count is, so this cut matters for a count below
    // 2; from 2 up it removes nothing.
    return bytes.left(count * 31);
}

// New and Open use this filter and Save As the next one. They differ by the blank before
// "(*.txt)", and the tests compare them to the character.
const QString FirstFilter = QStringLiteral("All Files (*.*);;Text Files (*.txt)");
const QString SecondFilter = QStringLiteral("All Files (*.*);;Text Files(*.txt)");

} // namespace

// The show schedule editor on a real console window offscreen, with real key events, scripted
// file dialogs and real schedule files in a temporary directory.
class TestScheduleEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, and for each row of a
    // function with data, so no window, file or message passes from one row to the next.
    void init();
    void cleanup();

    // Loading and the masks
    void loadingShowsTheScheduleAndItsFile();
    // Qt Test pairs a function with the one of the same name ending in "_data" and runs it once
    // for each row found there.
    void gridMask_data();
    void gridMask();
    void showStartMask_data();
    void showStartMask();
    void showEndMask_data();
    void showEndMask();
    void hourlyShowEnd_data();
    void hourlyShowEnd();

    // Moving between the grids
    void enterMovesDownAndTabLeavesRow20ForTheOtherGrid();
    void downAtRow20MovesToTheOtherGrid();
    void editItemsFollowTheGridsFocus();

    // The checks
    void gridCheck_data();
    void gridCheck();
    void gridCheckFailingReadEmptiesTheCellAndTraces();
    void aClickOnACellRunsTheCheck();
    void gridCheckLeavesRowsBelowTheShowEndAndTheHeadings();
    void showEndCheck_data();
    void showEndCheck();

    // Insert Row and Delete Row
    void deleteRowOnRow20OfGrid1PullsGrid2Up();
    void insertRowShiftsAcrossTheGrids();
    void cancelAfterInsertKeepsTheInsertedSegmentInMemoryOnly();

    // Files
    void newMakesAFileOfBlankRecords();
    void newOverAnExistingFileAsksFirst();
    void openLoadsAShortFileWithBlanks();
    void cancelledOpenChangesNothing();
    void failingOpenKeepsTheOldFile();
    void saveAsWritesTheNewFileAndTakesIt();
    void failingSaveAsKeepsTheOldFile();
    void saveStoresTextsAsRecords();
    void saveOverALongerFileKeepsItsTail();
    void saveWritesARemovedFileAnewAtItsPath();
    void failingSaveLeavesTheFileAndTellsTheUser();
    void saveLeavesAForeignFileFromAProfileAlone();
    void exitSaveWritesAndCloses();

private:
    // Opens the editor over the schedule file `name`, written first with `bytes` unless null.
    Form2 *openEditor(const QString &name = QStringLiteral("show.txt"),
                      const QByteArray &bytes = QByteArray());
    // Valid between init and cleanup, as the harness holds the window.
    Cuebird &w() const { return m_harness->window(); }
    ShowSchedule &schedule() const { return m_harness->window().schedule(); }
    QString message() const;
    void clearMessage();
    // Puts the focus into a control of the editor, as a click would.
    void focus(Form2 *form, QWidget *widget);
    // A file in the harness's own folder. The name is not checked, so "missing/copy.txt" gives a
    // path in a folder that does not exist.
    QString path(const QString &name) const { return m_harness->path(name); }

    std::unique_ptr<ConsoleHarness> m_harness;
};

void TestScheduleEditor::init()
{
    m_harness = std::make_unique<ConsoleHarness>();
    // Recording starts before the window does, so nothing traced during the start is lost to the
    // tests that read the traces.
    m_harness->recordTraces();
    m_harness->start();
}

void TestScheduleEditor::cleanup()
{
    // Destroyed here rather than by the next init: the assignment there builds the new harness
    // before it lets go of an old one, and two would be alive together.
    m_harness.reset();
}

// Returns null when the form did not open or could not be made active. Each test checks the result
// before it uses the form.
Form2 *TestScheduleEditor::openEditor(const QString &name, const QByteArray &bytes)
{
    // Null and empty differ here: the default QByteArray() leaves the file on disk alone, while
    // QByteArray("") writes a file of no bytes, which loads as a blank schedule.
    if (!bytes.isNull())
        writeFile(path(name), bytes);
    // The file, its path and its records must be in place before the menu item is triggered,
    // because the form takes its caption and its cells from them as it opens.
    schedule().OpenScheduleFile(path(name));
    schedule().setScheduleFilePath(path(name));
    schedule().LoadScheduleRecords();
    w().ShowData->trigger();
    Form2 *form = w().form2();
    // Without an active window the controls would not get the keyboard focus, and the focus checks
    // of the tests would fail for a reason of their own.
    if (!form || !activateWindow(form))
        return nullptr;
    return form;
}

QString TestScheduleEditor::message() const
{
    // There may be no box at all, and one that exists but is hidden counts as no message, so an
    // empty text means that the user sees nothing.
    MyMsgbox *box = w().messageBox();
    return box && box->isVisible() ? box->Label1->caption() : QString();
}

void TestScheduleEditor::clearMessage()
{
    if (MyMsgbox *box = w().messageBox())
        box->close();
    // Runs the deletions that deleteLater has put off, without waiting for the event loop, so that
    // an old box is not taken for the next message.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestScheduleEditor::focus(Form2 *form, QWidget *widget)
{
    // hasFocus() is true only in the active window, and a message box may have taken that place
    // since the editor was opened.
    if (!form->isActiveWindow())
        QVERIFY(activateWindow(form));
    widget->setFocus(Qt::MouseFocusReason);
    // Waits with the event loop running, so the handlers for leaving the old control and entering
    // the new one have run when the helper returns.
    QTRY_VERIFY(widget->hasFocus());
}

// ---- Loading and the masks

void TestScheduleEditor::loadingShowsTheScheduleAndItsFile()
{
    QByteArray bytes = record("10:00:00") + record("11:00:00");
    // Records 3 and 4, which are rows 1 and 2 of Grid1.
    bytes += record("10:20:00", "News") + record("10:40:00", "Weather");
    // Blank records 5 to 22 fill rows 3 to 20 of Grid1, so that the record added next is number
    // 23, row 1 of Grid2.
    for (int n = 5; n <= 22; ++n)
        bytes += record("");
    bytes += record("10:50:00", "Sport");
    Form2 *f = openEditor(QStringLiteral("show.txt"), bytes);
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("Show Data"));
    QCOMPARE(f->StartTime->text(), QStringLiteral("10:00:00"));
    QCOMPARE(f->Text1->text(), QStringLiteral("11:00:00"));
    // Column 0 is not stored in the file. Row 1 starts at the Show Start and a later row at the
    // end of the row above: row 2 at 10:20:00, and row 3 at 10:40:00 although its own record is
    // blank.
    QCOMPARE(f->Grid1->TextMatrix(1, 0), QStringLiteral("10:00:00"));
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QStringLiteral("10:20:00"));
    QCOMPARE(f->Grid1->TextMatrix(1, 2), QStringLiteral("News"));
    QCOMPARE(f->Grid1->TextMatrix(2, 0), QStringLiteral("10:20:00"));
    QCOMPARE(f->Grid1->TextMatrix(2, 2), QStringLiteral("Weather"));
    QCOMPARE(f->Grid1->TextMatrix(3, 0), QStringLiteral("10:40:00"));
    QCOMPARE(f->Grid2->TextMatrix(1, 1), QStringLiteral("10:50:00"));
    QCOMPARE(f->Grid2->TextMatrix(1, 2), QStringLiteral("Sport"));
    QCOMPARE(f->Label4->caption(), path("show.txt"));
    for (ScheduleGrid *g : {f->Grid1, f->Grid2}) {
        // The headings are not among the 20 rows. TextMatrix and setCell count rows from 1, while
        // the model counts them from 0.
        QCOMPARE(g->rowCount(), 20);
        QCOMPARE(g->columnCount(), 3);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(g->horizontalHeaderItem(c)->text(),
                     QStringList({"Time", "Time", "Text"}).at(c));
    }
    // 2497 / 15 is 166.47 and gives 166 pixels; Grid2's 2677 / 15 is 178.47 and gives 178.
    QCOMPARE(f->Grid1->columnWidth(2), qRound(2497 / 15.0));
    QCOMPARE(f->Grid2->columnWidth(2), qRound(2677 / 15.0));
    // The row items need a grid with the focus, and a freshly opened editor has none.
    QVERIFY(!f->InsertRow->isEnabled());
    QVERIFY(!f->DeleteRow->isEnabled());

    // A second "Sho&wData" only brings the same window up.
    w().ShowData->trigger();
    QCOMPARE(w().form2(), f);
}

// Each row lists keys pressed in an empty cell and the text that must result. The mask adds the
// colons itself: x gives "xx:", 3 gives "xx:3", 0 gives "xx:30:", and two more zeros finish
// "xx:30:00".
void TestScheduleEditor::gridMask_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("cell");

    QTest::newRow("x 3 0 0 0 gives xx:30:00")
        << 1 << QStringList{"x", "3", "0", "0", "0"} << "xx:30:00";
    QTest::newRow("a further digit is ignored")
        << 1 << QStringList{"x", "3", "0", "0", "0", "5"} << "xx:30:00";
    QTest::newRow("X as x") << 1 << QStringList{"X", "1", "5"} << "xx:15:";
    // x stands for the whole hour, so it is refused once a digit of the hour is there.
    QTest::newRow("x only in an empty cell") << 1 << QStringList{"1", "x"} << "1";
    // A 2 may be followed by 3 but not by 4, as the hours end at 23.
    QTest::newRow("2 then 4: the 4 is refused") << 1 << QStringList{"2", "4"} << "2";
    QTest::newRow("2 then 3") << 1 << QStringList{"2", "3"} << "23:";
    QTest::newRow("1 9 gives 19:") << 1 << QStringList{"1", "9"} << "19:";
    // No minute starts with 6, so the key adds nothing; in the next row the 5 pressed after it is
    // still taken.
    QTest::newRow("then 6 is refused") << 1 << QStringList{"1", "9", "6"} << "19:";
    QTest::newRow("and 5 gives 19:5") << 1 << QStringList{"1", "9", "6", "5"} << "19:5";
    QTest::newRow("a first digit above 2 is refused") << 1 << QStringList{"3"} << "";
    QTest::newRow("letters are refused") << 1 << QStringList{"1", "a", ":", "2"} << "12:";
    QTest::newRow("Backspace on 12:3 gives 12:")
        << 1 << QStringList{"1", "2", "3", "Back"} << "12:";
    // The first Backspace takes the 3 and leaves "12:". The second takes the colon together with
    // the 2, since the mask would have put that colon there by itself.
    QTest::newRow("a second Backspace gives 1")
        << 1 << QStringList{"1", "2", "3", "Back", "Back"} << "1";
    QTest::newRow("Backspace on a whole time")
        << 1 << QStringList{"1", "2", "3", "0", "0", "0", "Back"} << "12:30:0";
    QTest::newRow("Backspace on 1 empties") << 1 << QStringList{"1", "Back"} << "";
    // Column 2 has no mask. An entry that is not the name of a key, such as "Back", is typed one
    // character after another.
    QTest::newRow("text takes every key") << 2 << QStringList{"News 9 x: X"} << "News 9 x: X";
    QTest::newRow("text Backspace") << 2 << QStringList{"Newz", "Back", "s"} << "News";
    // The cell holds more than the 20 characters a record has room for; the cut comes with the
    // save, as saveStoresTextsAsRecords shows.
    QTest::newRow("a 30-character text is kept whole")
        << 2 << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"} << "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
}

void TestScheduleEditor::gridMask()
{
    QFETCH(int, col);
    QFETCH(QStringList, keys);
    QFETCH(QString, cell);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    // The same keys go into both grids, so a mask that works in one alone fails here.
    for (ScheduleGrid *g : {f->Grid1, f->Grid2}) {
        focus(f, g);
        g->setCell(5, col);
        typeKeys(g, keys);
        QCOMPARE(g->TextMatrix(5, col), cell);
    }
}

// The Show Start has the grids' mask and one effect more: an x typed here can also change the Show
// End, so each row gives that box before and after.
void TestScheduleEditor::showStartMask_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("showEndBefore");
    QTest::addColumn<QString>("showStart");
    QTest::addColumn<QString>("showEnd");

    QTest::newRow("x 3 0 0 0") << QStringList{"x", "3", "0", "0", "0"} << ""
                               << "xx:30:00"
                               << "";
    // The hour of a full Show End is replaced and its minutes and seconds stay: 14:30:00 becomes
    // xx:30:00.
    QTest::newRow("x makes the Show End hourly") << QStringList{"x"} << "14:30:00"
                                                 << "xx:"
                                                 << "xx:30:00";
    // "14:" is not a whole time, so it is left as it was. The capital X counts as x.
    QTest::newRow("x leaves a short Show End") << QStringList{"X"} << "14:"
                                               << "xx:"
                                               << "14:";
    QTest::newRow("2 then 4") << QStringList{"2", "4"} << ""
                              << "2"
                              << "";
    QTest::newRow("1 9 6 5") << QStringList{"1", "9", "6", "5"} << ""
                             << "19:5"
                             << "";
    // Six digits fill the time, and the seventh is dropped.
    QTest::newRow("whole and no further") << QStringList{"2", "3", "5", "9", "5", "9", "1"} << ""
                                          << "23:59:59"
                                          << "";
    QTest::newRow("Backspace on 12:3") << QStringList{"1", "2", "3", "Back"} << ""
                                       << "12:"
                                       << "";
    QTest::newRow("and again") << QStringList{"1", "2", "3", "Back", "Back"} << ""
                               << "1"
                               << "";
    QTest::newRow("Backspace on 1") << QStringList{"1", "Back"} << ""
                                    << ""
                                    << "";
}

void TestScheduleEditor::showStartMask()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, showEndBefore);
    QFETCH(QString, showStart);
    QFETCH(QString, showEnd);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    // Set before the keys are typed, because it is the x itself that changes the Show End.
    f->Text1->setText(showEndBefore);
    focus(f, f->StartTime->widget());
    typeKeys(f->StartTime->widget(), keys);
    QCOMPARE(f->StartTime->text(), showStart);
    QCOMPARE(f->Text1->text(), showEnd);
    auto *edit = qobject_cast<QLineEdit *>(f->StartTime->widget());
    // The mask rewrites the text as it adds colons; the cursor must end up behind the last
    // character for the next digit to go there.
    QCOMPARE(edit->cursorPosition(), int(showStart.size()));
}

void TestScheduleEditor::showEndMask_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("showEnd");

    // Unlike the Show Start, this box takes no x. Its hourly form comes from the Show Start, so
    // here only the 1 and the 4 count.
    QTest::newRow("x is refused in an empty box") << QStringList{"x", "1", "4"} << "14:";
    QTest::newRow("a whole time") << QStringList{"1", "4", "3", "0", "0", "0"} << "14:30:00";
    QTest::newRow("2 then 4") << QStringList{"2", "4"} << "2";
    QTest::newRow("Backspace on 12:3") << QStringList{"1", "2", "3", "Back"} << "12:";
}

void TestScheduleEditor::showEndMask()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, showEnd);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    focus(f, f->Text1->widget());
    typeKeys(f->Text1->widget(), keys);
    QCOMPARE(f->Text1->text(), showEnd);
}

// An hourly Show Start also acts when the user enters the Show End box: a full time there turns
// hourly and an empty box gets "xx:" to go on from.
void TestScheduleEditor::hourlyShowEnd_data()
{
    QTest::addColumn<QString>("showStart");
    QTest::addColumn<QString>("showEndBefore");
    QTest::addColumn<QString>("showEnd");

    QTest::newRow("a full Show End turns hourly") << "xx:00:00"
                                                  << "14:30:00"
                                                  << "xx:30:00";
    QTest::newRow("an empty one starts as xx:") << "xx:00:00"
                                                << ""
                                                << "xx:";
    QTest::newRow("a daily Show Start changes nothing") << "10:00:00"
                                                        << "14:30:00"
                                                        << "14:30:00";
}

void TestScheduleEditor::hourlyShowEnd()
{
    QFETCH(QString, showStart);
    QFETCH(QString, showEndBefore);
    QFETCH(QString, showEnd);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    // The focus starts in another box, so that Text1 really gains it below; a box that already had
    // it would not be entered.
    focus(f, f->StartTime->widget());
    // The text is set and no x is typed, so the row tests the change made on entering the Show End
    // and not the one made by the key.
    f->StartTime->setText(showStart);
    f->Text1->setText(showEndBefore);
    focus(f, f->Text1->widget());
    QCOMPARE(f->Text1->text(), showEnd);
    auto *edit = qobject_cast<QLineEdit *>(f->Text1->widget());
    QCOMPARE(edit->cursorPosition(), int(showEnd.size()));
}

// ---- Moving between the grids

void TestScheduleEditor::enterMovesDownAndTabLeavesRow20ForTheOtherGrid()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    focus(f, f->Grid1);
    f->Grid1->setCell(5, 2);
    // Enter and Tab both go one row down in the same column: 5 to 6 here, and 6 to 7 with the Tab
    // below.
    typeKeys(f->Grid1, {"Enter"});
    QCOMPARE(f->Grid1->Row(), 6);
    QCOMPARE(f->Grid1->Col(), 2);
    typeKeys(f->Grid1, {"Tab"});
    QCOMPARE(f->Grid1->Row(), 7);
    QVERIFY(f->Grid1->hasFocus());

    // Tab on row 20 of Grid2: row 1 of Grid1, same column.
    focus(f, f->Grid2);
    f->Grid2->setCell(20, 2);
    typeKeys(f->Grid2, {"Tab"});
    QVERIFY(f->Grid1->hasFocus());
    QCOMPARE(f->Grid1->Row(), 1);
    QCOMPARE(f->Grid1->Col(), 2);
    // ActiveGrid is 1 or 2 for the grid with the focus and 0 when neither has it. Insert Row and
    // Delete Row depend on it, so it must change together with the focus.
    QCOMPARE(f->ActiveGrid, qint16(1));

    // Enter on row 20 of Grid1: row 1 of Grid2.
    f->Grid1->setCell(20, 1);
    typeKeys(f->Grid1, {"Enter"});
    QVERIFY(f->Grid2->hasFocus());
    QCOMPARE(f->Grid2->Row(), 1);
    QCOMPARE(f->Grid2->Col(), 1);
    QCOMPARE(f->ActiveGrid, qint16(2));
}

// Down leaves a grid only from row 20. It keeps the column and goes to row 1 of the other grid,
// from Grid1 to Grid2 and back again.
void TestScheduleEditor::downAtRow20MovesToTheOtherGrid()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    focus(f, f->Grid1);
    // Row 19, so that the first Down stays inside the grid and the second one crosses over.
    f->Grid1->setCell(19, 2);
    typeKeys(f->Grid1, {"Down"});
    // Below row 20 the grid moves on its own.
    QCOMPARE(f->Grid1->Row(), 20);
    QVERIFY(f->Grid1->hasFocus());
    typeKeys(f->Grid1, {"Down"});
    QVERIFY(f->Grid2->hasFocus());
    QCOMPARE(f->Grid2->Row(), 1);
    QCOMPARE(f->Grid2->Col(), 2);
    QCOMPARE(f->ActiveGrid, qint16(2));

    f->Grid2->setCell(20, 1);
    typeKeys(f->Grid2, {"Down"});
    QVERIFY(f->Grid1->hasFocus());
    QCOMPARE(f->Grid1->Row(), 1);
    QCOMPARE(f->Grid1->Col(), 1);
    QCOMPARE(f->ActiveGrid, qint16(1));
}

void TestScheduleEditor::editItemsFollowTheGridsFocus()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    focus(f, f->Grid2);
    QCOMPARE(f->ActiveGrid, qint16(2));
    QVERIFY(f->InsertRow->isEnabled());
    QVERIFY(f->DeleteRow->isEnabled());
    // Grid2's row 1 starts where Grid1's row 20 ends.
    QCOMPARE(f->Grid2->TextMatrix(1, 0), QString::fromLatin1(timeOf(22)));
    focus(f, f->StartTime->widget());
    // A box has the focus now, so no grid is active and both row items go grey.
    QCOMPARE(f->ActiveGrid, qint16(0));
    QVERIFY(!f->InsertRow->isEnabled());
    QVERIFY(!f->DeleteRow->isEnabled());
    // With no grid active the row operations do nothing.
    const QByteArray before = schedule().records();
    // Enabled by hand so that the trigger gets as far as the handler, which must itself do nothing
    // while ActiveGrid is 0.
    f->InsertRow->setEnabled(true);
    f->InsertRow->trigger();
    QCOMPARE(schedule().records(), before);
}

// ---- The checks

void TestScheduleEditor::gridCheck_data()
{
    // Each row types one end time into an emptied cell and leaves it. The end must lie between the
    // start of its own row and the Show End, both included.
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("nextStart"); // row + 1's start after a check that passed

    const QString order = Form2::ColumnOrderMessage;
    const QString late = Form2::LaterThanShowEndMessage;
    // Show Start 10:00:00, Show End 11:00:00; rows 1 to 3 of either grid end at 10:10:00,
    // 10:20:00 and 10:30:00, and Grid2's row 1 starts at 10:00:00.
    QTest::newRow("an end equal to its start passes") << 1 << 1 << "10:00:00"
                                                      << ""
                                                      << "10:00:00";
    QTest::newRow("one second earlier") << 1 << 1 << "09:59:59" << order << "";
    // Row 4 starts at 10:30:00, the end of row 3. 10:45:00 lies between that and 11:00:00, so it
    // passes and becomes the start of row 5.
    QTest::newRow("a later end passes") << 1 << 4 << "10:45:00"
                                        << ""
                                        << "10:45:00";
    // A segment that ends at the Show End is the last one, so the row below gets no start.
    QTest::newRow("equal to the Show End passes, not carried") << 1 << 4 << "11:00:00"
                                                               << ""
                                                               << "";
    QTest::newRow("one second later") << 1 << 4 << "11:00:01" << late << "";
    QTest::newRow("Grid2 earlier") << 2 << 4 << "10:29:59" << order << "";
    QTest::newRow("Grid2 later") << 2 << 4 << "11:00:01" << late << "";
    QTest::newRow("Grid2 passes") << 2 << 4 << "10:45:00"
                                  << ""
                                  << "10:45:00";
    // "09:" would be too early for a row starting at 10:30:00, but it is not a whole time, so it
    // is not compared and goes to the next row as it stands.
    QTest::newRow("a 3-character end is carried, not compared") << 1 << 4 << "09:"
                                                                << ""
                                                                << "09:";
    // Refused as earlier than 10:30:00 although minute 40 comes after minute 30: the xx is not
    // taken as the hour of the row's start.
    QTest::newRow("an hourly end reads within the hour") << 1 << 4 << "xx:40:00" << order << "";
    // 23:59:59 lies far past the Show End and still passes. There is no row 21, so the next start
    // given here is not looked at.
    QTest::newRow("row 20 is never compared") << 1 << 20 << "23:59:59"
                                              << ""
                                              << "";
    QTest::newRow("nor Grid2's") << 2 << 20 << "23:59:59"
                                 << ""
                                 << "";
}

void TestScheduleEditor::gridCheck()
{
    QFETCH(int, grid);
    QFETCH(int, row);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, nextStart);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    f->StartTime->setText(QStringLiteral("10:00:00"));
    f->Text1->setText(QStringLiteral("11:00:00"));
    f->Grid1->setTextMatrix(1, 0, QStringLiteral("10:00:00"));
    // Grid2's row 1 starts where Grid1's row 20 ends, so this cell gives both grids the same first
    // start.
    f->Grid1->setTextMatrix(20, 1, QStringLiteral("10:00:00"));
    ScheduleGrid *g = grid == 1 ? f->Grid1 : f->Grid2;
    g->setTextMatrix(1, 1, QStringLiteral("10:10:00"));
    g->setTextMatrix(2, 1, QStringLiteral("10:20:00"));
    g->setTextMatrix(3, 1, QStringLiteral("10:30:00"));
    // For row 1 this takes away the end set just above. Keys add to the text of a cell, and a
    // whole time would ignore them.
    g->setTextMatrix(row, 1, QString());
    focus(f, g);
    g->setCell(row, 1);
    // The set-up itself raised no message, so one found later comes from the typed end. The
    // "this->" is needed because the fetched column of the same name hides the method.
    QCOMPARE(this->message(), QString());
    typeKeys(g, {end});
    QCOMPARE(g->TextMatrix(row, 1), end);
    // The user's move to another cell runs the check.
    const int movedTo = row == 20 ? 19 : row + 1;
    g->setCell(movedTo, 2);

    QCOMPARE(this->message(), message);
    if (message.isEmpty()) {
        QCOMPARE(g->TextMatrix(row, 1), end);
        if (row < 20)
            QCOMPARE(g->TextMatrix(row + 1, 0), nextStart);
        // The check puts the current cell back where the user moved it.
        QCOMPARE(g->Row(), movedTo);
        QCOMPARE(g->Col(), 2);
    } else {
        // The end is emptied and stays current.
        QCOMPARE(g->TextMatrix(row, 1), QString());
        // The refused cell is current again, whatever cell the user went to, so that a new time
        // can be typed there at once.
        QCOMPARE(g->Row(), row);
        QCOMPARE(g->Col(), 1);
    }
}

// An end that cannot be compared, here because the Show End is empty, is treated like a refused
// one: the cell is emptied and stays current. The reason goes to the trace and no message box
// appears.
void TestScheduleEditor::gridCheckFailingReadEmptiesTheCellAndTraces()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    // No Show End to compare with.
    f->StartTime->setText(QStringLiteral("10:00:00"));
    f->Grid1->setTextMatrix(1, 0, QStringLiteral("10:00:00"));
    focus(f, f->Grid1);
    f->Grid1->setCell(1, 1);
    typeKeys(f->Grid1, {"1", "0", "2", "0", "0", "0", "Enter"});
    QCOMPARE(message(), QString());
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QString());
    // Enter would have gone to row 2; the failed check brings the current cell back to row 1.
    QCOMPARE(f->Grid1->Row(), 1);
    QVERIFY(m_harness->traces().contains(
        QStringLiteral("Form2_Grid1_SelChange Error - Type mismatch: \"\" is not a time")));
}

void TestScheduleEditor::aClickOnACellRunsTheCheck()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    f->StartTime->setText(QStringLiteral("10:00:00"));
    f->Text1->setText(QStringLiteral("11:00:00"));
    f->Grid1->setTextMatrix(1, 0, QStringLiteral("10:00:00"));
    focus(f, f->Grid1);
    typeKeys(f->Grid1, {"1", "2", "0", "0", "0", "0"});
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QStringLiteral("12:00:00"));
    // Model row 4 is row 5 of the grid, as the model counts from 0.
    const QRect cell = f->Grid1->visualRect(f->Grid1->model()->index(4, 2));
    // The click goes to the viewport, because visualRect gives its coordinates and an item view
    // gets its mouse events there.
    QTest::mouseClick(f->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // 12:00:00 is past the Show End of 11:00:00. The click has already chosen another cell when
    // the check runs, and the check takes the user back.
    QCOMPARE(message(), Form2::LaterThanShowEndMessage);
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QString());
    QCOMPARE(f->Grid1->Row(), 1);
    QCOMPARE(f->Grid1->Col(), 1);

    // The start column takes no click.
    clearMessage();
    const QRect start = f->Grid1->visualRect(f->Grid1->model()->index(6, 0));
    QTest::mouseClick(f->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, start.center());
    // The starts in column 0 are worked out from the ends, so a click there must not make the
    // column current.
    QCOMPARE(f->Grid1->Col(), 1);
}

void TestScheduleEditor::gridCheckLeavesRowsBelowTheShowEndAndTheHeadings()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    f->StartTime->setText(QStringLiteral("10:00:00"));
    f->Text1->setText(QStringLiteral("11:00:00"));
    f->Grid1->setTextMatrix(1, 0, QStringLiteral("10:00:00"));
    f->Grid1->setTextMatrix(1, 1, QStringLiteral("10:30:00"));
    // Row 2 ends exactly at the Show End.
    f->Grid1->setTextMatrix(2, 1, QStringLiteral("11:00:00"));
    // Not the end of row 2, so a start wrongly carried down from there would show.
    f->Grid1->setTextMatrix(3, 0, QStringLiteral("10:55:00"));
    f->Grid1->setTextMatrix(3, 1, QStringLiteral("10:58:00"));
    focus(f, f->Grid1);
    f->Grid1->setCell(2, 2);
    // Leaving a cell of the text column runs the check too, and it goes over the other rows as
    // well as the one left.
    typeKeys(f->Grid1, {"Enter"});
    QCOMPARE(message(), QString());
    QCOMPARE(f->Grid1->TextMatrix(2, 0), QStringLiteral("10:30:00"));
    // Row 2 ends at the Show End: row 3 keeps its start.
    QCOMPARE(f->Grid1->TextMatrix(3, 0), QStringLiteral("10:55:00"));
    // The pass does not stop at row 2: row 3 ends at 10:58:00, which is not the Show End, so row 4
    // starts there.
    QCOMPARE(f->Grid1->TextMatrix(4, 0), QStringLiteral("10:58:00"));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(f->Grid1->horizontalHeaderItem(c)->text(),
                 QStringList({"Time", "Time", "Text"}).at(c));
    QCOMPARE(f->Grid1->Row(), 3);
}

// A Show End is checked when its box loses the focus. One that is too early is emptied with a
// message; one that cannot be compared is emptied with a trace and no message.
void TestScheduleEditor::showEndCheck_data()
{
    QTest::addColumn<QString>("showStart");
    QTest::addColumn<QString>("showEnd");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("trace");

    QTest::newRow("equal passes") << "10:00:00"
                                  << "10:00:00"
                                  << "10:00:00"
                                  << ""
                                  << "";
    QTest::newRow("later passes") << "10:00:00"
                                  << "11:00:00"
                                  << "11:00:00"
                                  << ""
                                  << "";
    QTest::newRow("earlier is emptied and told") << "10:00:00"
                                                 << "09:59:59"
                                                 << "" << Form2::ShowEndOrderMessage << "";
    // With both times hourly the minutes decide: 15 comes before 30.
    QTest::newRow("hourly within the hour") << "xx:30:00"
                                            << "xx:15:00"
                                            << "" << Form2::ShowEndOrderMessage << "";
    QTest::newRow("no Show Start: emptied without a word")
        << ""
        << "11:00:00"
        << ""
        << ""
        << "Form2_Text1_LostFocus Error - Type mismatch: \"\" is not a time";
    QTest::newRow("a one-character Show End: emptied")
        << "10:00:00"
        << "1"
        << ""
        << ""
        << "Form2_Text1_LostFocus Error - Type mismatch: \"1\" is not a time";
}

void TestScheduleEditor::showEndCheck()
{
    QFETCH(QString, showStart);
    QFETCH(QString, showEnd);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    QFETCH(QString, trace);
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    f->StartTime->setText(showStart);
    focus(f, f->Text1->widget());
    // Set after the box has the focus, because entering it can change its text when the Show Start
    // is hourly.
    f->Text1->setText(showEnd);
    // Moving the focus away is what runs the check.
    focus(f, f->StartTime->widget());
    QCOMPARE(f->Text1->text(), kept);
    QCOMPARE(this->message(), message);
    // The rows without a trace text do not look at the traces at all.
    if (!trace.isEmpty())
        QVERIFY2(m_harness->traces().contains(trace), qPrintable(m_harness->traces().join('\n')));
}

// ---- Insert Row and Delete Row

void TestScheduleEditor::deleteRowOnRow20OfGrid1PullsGrid2Up()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    focus(f, f->Grid1);
    // Row 20 of Grid1 is record 22, so the delete must draw the next record out of Grid2.
    f->Grid1->setCell(20, 2);
    f->DeleteRow->trigger();
    // From the deleted entry on, each one takes over the next: 22 holds 10:23:00 and 41 holds
    // 10:42:00. Entry 42 has nothing to take and turns blank.
    for (int n = 22; n <= 41; ++n) {
        QCOMPARE(schedule().ScheduleTimes(n).left(8), timeOf(n + 1));
        QCOMPARE(schedule().ScheduleLabels(n).trimmed(), "Segment " + QByteArray::number(n + 1));
    }
    QCOMPARE(schedule().ScheduleTimes(42), QByteArray(11, ' '));
    QCOMPARE(schedule().ScheduleLabels(42), QByteArray(20, ' '));
    // This segment was in row 1 of Grid2 before the delete.
    QCOMPARE(f->Grid1->TextMatrix(20, 1), QString::fromLatin1(timeOf(23)));
    QCOMPARE(f->Grid1->TextMatrix(20, 2), QStringLiteral("Segment 23"));
    QCOMPARE(f->Grid2->TextMatrix(20, 1), QString());
    QCOMPARE(f->Grid1->Row(), 20);
    QCOMPARE(f->Grid1->Col(), 2);
    // The file keeps its records until a save.
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
    QCOMPARE(message(), QString());
}

void TestScheduleEditor::insertRowShiftsAcrossTheGrids()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // Row 20 of Grid2: only entry 42 is blanked.
    focus(f, f->Grid2);
    // Record 42 is the last one, so there is nothing below it to move down.
    f->Grid2->setCell(20, 1);
    f->InsertRow->trigger();
    QCOMPARE(schedule().ScheduleTimes(42), QByteArray(11, ' '));
    QCOMPARE(schedule().ScheduleTimes(41).left(8), timeOf(41));

    // Row 1 of Grid1: entries 3 to 41 move down, 42 is lost, 3 is blank.
    focus(f, f->Grid1);
    f->Grid1->setCell(1, 2);
    f->InsertRow->trigger();
    QCOMPARE(schedule().ScheduleTimes(3), QByteArray(11, ' '));
    QCOMPARE(schedule().ScheduleLabels(3), QByteArray(20, ' '));
    // Entry 4 now holds 10:03:00 and entry 42 holds 10:41:00; what fell off the end is the blank
    // that the first insert made.
    for (int n = 4; n <= 42; ++n)
        QCOMPARE(schedule().ScheduleTimes(n).left(8), timeOf(n - 1));
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QString());
    // Row 2 starts at the end of row 1, which is blank now.
    QCOMPARE(f->Grid1->TextMatrix(2, 0), QString());
    QCOMPARE(f->Grid1->TextMatrix(2, 1), QString::fromLatin1(timeOf(3)));
    // Record 22, until now in the last row of Grid1, has crossed into Grid2.
    QCOMPARE(f->Grid2->TextMatrix(1, 1), QString::fromLatin1(timeOf(22)));
    QCOMPARE(f->Grid1->Row(), 1);
    QCOMPARE(f->Grid1->Col(), 2);
    // The boxes are not refreshed.
    QCOMPARE(f->StartTime->text(), QStringLiteral("00:00:00"));
    QCOMPARE(message(), QString());
}

void TestScheduleEditor::cancelAfterInsertKeepsTheInsertedSegmentInMemoryOnly()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // A QPointer turns null when the form is destroyed, so the test can wait for that without
    // touching a dead pointer.
    QPointer<Form2> watched = f;
    focus(f, f->Grid1);
    // Row 2 is record 4, so the insert blanks entry 4 and moves 10:04:00 to entry 5.
    f->Grid1->setCell(2, 1);
    f->InsertRow->trigger();
    typeKeys(f->Grid1, {"Back"});
    m_harness->click(f->CancelOption);
    QTRY_VERIFY(watched.isNull());
    // Cancel does not undo the insert: the schedule in memory keeps it, while the file below is as
    // it was.
    QCOMPARE(schedule().ScheduleTimes(4), QByteArray(11, ' '));
    QCOMPARE(schedule().ScheduleTimes(5).left(8), timeOf(4));
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
}

// ---- Files

void TestScheduleEditor::newMakesAFileOfBlankRecords()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // The answer is queued before the trigger, because the dialog asks for it while the menu item
    // is still being handled.
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("fresh"));
    f->New->trigger();

    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.kind, PromptKind::SaveFile);
    QCOMPARE(asked.title, QStringLiteral("New"));
    QCOMPARE(asked.fileDialog.filter, FirstFilter);
    QCOMPARE(asked.fileDialog.filterIndex, 2);
    QCOMPARE(asked.fileDialog.defaultSuffix, QStringLiteral("txt"));
    QVERIFY(asked.fileDialog.confirmOverwrite);
    QVERIFY(asked.fileDialog.refuseReadOnly);

    // ".txt" was added to the name typed without one.
    const QString chosen = path("fresh.txt");
    // 42 * 31 = 1302 blanks: New writes a full schedule at once and not an empty file.
    QCOMPARE(readFile(chosen), QByteArray(42 * RecordLen, ' '));
    QCOMPARE(schedule().ScheduleFilePath(), chosen);
    QCOMPARE(f->Label4->caption(), chosen);
    // The form is filled again from the blank records, so nothing of the old schedule stays in its
    // boxes or grids.
    QCOMPARE(f->StartTime->text(), QString());
    QCOMPARE(f->Grid1->TextMatrix(1, 1), QString());
    QCOMPARE(schedule().records(), QByteArray(42 * RecordLen, ' '));
    // The old file is as it was.
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
    QCOMPARE(message(), QString());
}

void TestScheduleEditor::newOverAnExistingFileAsksFirst()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    writeFile(path("other.txt"), numberedRecords(3));
    // No, then another name; then over it after Yes.
    m_harness->prompter().addAnswers({QStringLiteral("text:") + path("other.txt"), "no", "cancel"});
    f->New->trigger();
    // Neither the "no" nor the cancel may touch the other file or change the schedule's path.
    QCOMPARE(readFile(path("other.txt")), numberedRecords(3));
    QCOMPARE(schedule().ScheduleFilePath(), path("show.txt"));
    const QList<PromptQuestion> &asked = m_harness->prompter().questions();
    // The last question is the repeated file dialog, so the one about replacing the file is just
    // before it.
    QCOMPARE(asked.at(asked.size() - 2).kind, PromptKind::YesNo);
    QCOMPARE(asked.at(asked.size() - 2).text, replaceFileText(path("other.txt")));

    m_harness->prompter().addAnswers({QStringLiteral("text:") + path("other.txt"), "yes"});
    f->New->trigger();
    QCOMPARE(readFile(path("other.txt")), QByteArray(42 * RecordLen, ' '));
    QCOMPARE(schedule().ScheduleFilePath(), path("other.txt"));
}

void TestScheduleEditor::openLoadsAShortFileWithBlanks()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    writeFile(path("Ten.TXT"), numberedRecords(10));
    focus(f, f->Grid1);
    f->Grid1->setCell(4, 2);
    // Typed and not saved: row 4 is record 6, and its text must be "Segment 6" again once the new
    // file is loaded.
    typeKeys(f->Grid1, {"typed"});
    QCOMPARE(f->ActiveGrid, qint16(1));
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("Ten.TXT"));
    f->Open->trigger();
    // Loaded afresh: nothing typed, the first cells current, the focus in the Show Start.
    QCOMPARE(f->ActiveGrid, qint16(0));
    QVERIFY(!f->InsertRow->isEnabled());
    QVERIFY(f->StartTime->widget()->hasFocus());
    QCOMPARE(f->Grid1->Row(), 1);
    QCOMPARE(f->Grid1->Col(), 1);
    QCOMPARE(f->Grid1->TextMatrix(4, 2), QStringLiteral("Segment 6"));

    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.kind, PromptKind::OpenFile);
    QCOMPARE(asked.title, QStringLiteral("Open"));
    QCOMPARE(asked.fileDialog.filter, FirstFilter);
    QCOMPARE(asked.fileDialog.filterIndex, 2);
    QVERIFY(asked.fileDialog.fileMustExist);

    QCOMPARE(schedule().ScheduleFilePath(), path("Ten.TXT"));
    QCOMPARE(f->Label4->caption(), path("Ten.TXT"));
    QCOMPARE(schedule().ScheduleTimes(10).left(8), timeOf(10));
    // The file ends after record 10. Entries 11 to 42 must be blanks and not what is left of the
    // schedule loaded before.
    for (int n = 11; n <= 42; ++n) {
        QCOMPARE(schedule().ScheduleTimes(n), QByteArray(11, ' '));
        QCOMPARE(schedule().ScheduleLabels(n), QByteArray(20, ' '));
    }
    QCOMPARE(f->StartTime->text(), QStringLiteral("00:00:00"));
    // Row 8 is record 10, the last in the file.
    QCOMPARE(f->Grid1->TextMatrix(8, 1), QString::fromLatin1(timeOf(10)));
    QCOMPARE(f->Grid1->TextMatrix(9, 1), QString());
    // Loading fills up the memory and not the file, which keeps its 310 bytes.
    QCOMPARE(readFile(path("Ten.TXT")), numberedRecords(10));
}

void TestScheduleEditor::cancelledOpenChangesNothing()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // A text that is in the grid but not saved must still be there after the cancel.
    f->Grid1->setTextMatrix(3, 2, QStringLiteral("typed"));
    const QByteArray before = schedule().records();
    m_harness->prompter().addAnswer(QStringLiteral("cancel"));
    f->Open->trigger();
    QCOMPARE(schedule().records(), before);
    QCOMPARE(schedule().ScheduleFilePath(), path("show.txt"));
    QCOMPARE(f->Label4->caption(), path("show.txt"));
    QCOMPARE(f->Grid1->TextMatrix(3, 2), QStringLiteral("typed"));
    QCOMPARE(message(), QString());
    // Cancelling leaves a trace like an error does, but the user gets no message.
    QVERIFY(m_harness->traces().contains(
        QStringLiteral("Form2_Open_Click Error - Cancel was selected.")));
}

void TestScheduleEditor::failingOpenKeepsTheOldFile()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // A folder with the name of a schedule file: it exists, but it cannot be opened as one.
    QVERIFY(QDir(m_harness->dir()).mkdir(QStringLiteral("folder.txt")));
    const QByteArray before = schedule().records();
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("folder.txt"));
    f->Open->trigger();
    QCOMPARE(schedule().records(), before);
    QCOMPARE(schedule().ScheduleFilePath(), path("show.txt"));
    // The path shown and the file really open are two values. If one changed without the other,
    // the next save would go to a file the user does not see named.
    QCOMPARE(schedule().openFilePath(), path("show.txt"));
    QCOMPARE(f->Label4->caption(), path("show.txt"));
    QVERIFY(message().startsWith(QStringLiteral("The schedule file was not opened: ")));
    QVERIFY(message().endsWith(QStringLiteral("The schedule stays in ") + path("show.txt") + "."));
    // Saves still go to the old file.
    clearMessage();
    f->SaveOption->trigger();
    QCOMPARE(message(), QString());
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
}

void TestScheduleEditor::saveAsWritesTheNewFileAndTakesIt()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Opening"));
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("copy"));
    f->SaveAs->trigger();

    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.kind, PromptKind::SaveFile);
    QCOMPARE(asked.title, QStringLiteral("Save As"));
    QCOMPARE(asked.fileDialog.filter, SecondFilter);
    QCOMPARE(asked.fileDialog.filterIndex, 2);
    QCOMPARE(asked.fileDialog.defaultSuffix, QStringLiteral("txt"));
    QVERIFY(asked.fileDialog.confirmOverwrite);

    QByteArray expected = numberedRecords(42);
    // Offset 2 * 31 + 11 = 73 is the text of record 3, which is row 1 of Grid1. The other bytes
    // must match the old schedule.
    expected.replace(2 * RecordLen + 11, 20, QByteArray("Opening").leftJustified(20, ' '));
    QCOMPARE(readFile(path("copy.txt")), expected);
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
    QCOMPARE(schedule().ScheduleFilePath(), path("copy.txt"));
    QCOMPARE(f->Label4->caption(), path("copy.txt"));
    QCOMPARE(schedule().ScheduleLabels(3), QByteArray("Opening").leftJustified(20, ' '));

    // Later saves go to the new file.
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Again"));
    // A plain save after Save As must follow the new path and leave show.txt as it was.
    f->SaveOption->trigger();
    QCOMPARE(readFile(path("copy.txt")).mid(2 * RecordLen + 11, 20),
             QByteArray("Again").leftJustified(20, ' '));
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
}

void TestScheduleEditor::failingSaveAsKeepsTheOldFile()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Typed"));
    // Taken after the cell was changed, so the comparison below shows that a failed Save As puts
    // nothing of the form into memory.
    const QByteArray before = schedule().records();
    // The folder "missing" does not exist, and Save As must fail without making it.
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("missing/copy.txt"));
    f->SaveAs->trigger();
    QCOMPARE(schedule().records(), before);
    QCOMPARE(schedule().ScheduleFilePath(), path("show.txt"));
    QCOMPARE(f->Label4->caption(), path("show.txt"));
    QVERIFY(message().startsWith(QStringLiteral("The schedule was not saved: ")));
    QVERIFY(!QFileInfo::exists(path("missing")));
    QVERIFY(m_harness->traces().last().startsWith(QStringLiteral("Form2_SaveAs_Click Error - ")));
}

void TestScheduleEditor::saveStoresTextsAsRecords()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    focus(f, f->StartTime->widget());
    typeKeys(f->StartTime->widget(), {"x", "1", "5", "0", "0"});
    focus(f, f->Grid1);
    f->Grid1->setCell(1, 2);
    // 25 letters, of which the record keeps the first 20, up to T.
    typeKeys(f->Grid1, {"ABCDEFGHIJKLMNOPQRSTUVWXY"});
    f->SaveOption->trigger();
    // Save leaves the editor open, while Exit closes it after a save that worked.
    QVERIFY(f->isVisible());

    const QByteArray bytes = readFile(path("show.txt"));
    // The file was empty before. A save writes the full 42 records, 1302 bytes, however few are
    // filled in.
    QCOMPARE(bytes.size(), 42 * RecordLen);
    QCOMPARE(bytes.left(11), QByteArray("xx:15:00   "));
    QCOMPARE(bytes.mid(2 * RecordLen + 11, 20), QByteArray("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(schedule().ScheduleTimes(1), QByteArray("xx:15:00   "));

    // Read back through Open, the same texts.
    m_harness->prompter().addAnswer(QStringLiteral("text:") + path("show.txt"));
    f->Open->trigger();
    QCOMPARE(f->StartTime->text(), QStringLiteral("xx:15:00"));
    QCOMPARE(f->Grid1->TextMatrix(1, 2), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

void TestScheduleEditor::saveOverALongerFileKeepsItsTail()
{
    // 50 records, 8 more than the schedule holds in memory.
    Form2 *f = openEditor(QStringLiteral("long.txt"), numberedRecords(50));
    QVERIFY(f);
    f->Grid2->setTextMatrix(20, 2, QStringLiteral("Last"));
    f->SaveOption->trigger();
    const QByteArray bytes = readFile(path("long.txt"));
    QCOMPARE(bytes.size(), 50 * RecordLen);
    // Records 43 to 50 start at byte 1302. The save must carry these 248 bytes over, although the
    // editor never shows them.
    QCOMPARE(bytes.mid(42 * RecordLen), numberedRecords(50).mid(42 * RecordLen));
    // Record 42 starts at 41 * 31 = 1271, so its text is at 1282.
    QCOMPARE(bytes.mid(41 * RecordLen + 11, 20), QByteArray("Last").leftJustified(20, ' '));
    QCOMPARE(bytes.left(41 * RecordLen), numberedRecords(41));
}

void TestScheduleEditor::saveWritesARemovedFileAnewAtItsPath()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    // Renamed away while the console runs.
    QVERIFY(QFile::rename(path("show.txt"), path("moved.txt")));
    // The save goes to the path and not to wherever the opened file has been moved, so show.txt is
    // there again.
    f->SaveOption->trigger();
    QCOMPARE(message(), QString());
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
    QCOMPARE(readFile(path("moved.txt")), numberedRecords(42));
}

void TestScheduleEditor::failingSaveLeavesTheFileAndTellsTheUser()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), numberedRecords(42));
    QVERIFY(f);
    QPointer<Form2> watched = f;
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Never stored"));
    {
        // The disk takes no more than 1000 bytes of the new file.
        FileSizeLimit limit(1000);
        // A whole schedule is 1302 bytes, so the write breaks off partway. The limit ends with
        // this block, before the files are looked at.
        QVERIFY(limit.active());
        m_harness->click(f->Exit);
    }
    // The old records are whole, so the failed write did not go over them in place.
    QCOMPARE(readFile(path("show.txt")), numberedRecords(42));
    // No half-written file with "show" in its name may stay behind in the folder either.
    QCOMPARE(QDir(m_harness->dir()).entryList(QDir::Files).filter(QStringLiteral("show")),
             QStringList{QStringLiteral("show.txt")});
    QVERIFY(message().startsWith(QStringLiteral("The schedule was not saved: ")));
    QVERIFY(m_harness->traces().last().startsWith(QStringLiteral("Form2_Exit_Click Error - ")));
    // Exit/Save leaves the window open when the save failed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A form that was to be deleted would be gone after the line above, so a pointer that is still
    // set shows that it stays.
    QVERIFY(!watched.isNull());
    QVERIFY(f->isVisible());
}

void TestScheduleEditor::saveLeavesAForeignFileFromAProfileAlone()
{
    // A user profile names a file that is no schedule: 100 bytes.
    QByteArray foreign;
    // 100 bytes are three records of 31 and 7 bytes over, and the letters hold no time.
    for (int i = 0; i < 100; ++i)
        foreign += char('A' + i % 26);
    writeFile(path("notes.dat"), foreign);
    UserProfileValues values;
    // The two clock items are given the state they have now, so that the profile does not change
    // them.
    values.setFlag(ProfileFlag::EventClockMenu, w().EventClockMenu->isChecked());
    values.setFlag(ProfileFlag::TimeClockMenuItem, w().TimeClockMenuItem->isChecked());
    values.setFlag(ProfileFlag::StudioMode, true);
    values.setFlag(ProfileFlag::MitelPhone1, true);
    values.SchedulePath = path("notes.dat").toLocal8Bit();
    const QByteArray profile = buildUserProfile("operator", values, 10);
    // The profile starts with the login name up to the first \x03; SetUserProfile takes what comes
    // after it.
    w().SetUserProfile(profile.mid(profile.indexOf('\x03') + 1));
    // The path from a profile is held in capitals, while the message below names the file as it is
    // on disk.
    QCOMPARE(schedule().ScheduleFilePath(), path("notes.dat").toUpper());

    w().ShowData->trigger();
    Form2 *f = w().form2();
    QVERIFY(f);
    QVERIFY(activateWindow(f));
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Typed"));
    f->SaveOption->trigger();
    QCOMPARE(readFile(path("notes.dat")), foreign);
    QCOMPARE(message(), path("notes.dat") + QStringLiteral(" is not a show schedule file; nothing "
                                                           "was written.\r\nPlease choose a file "
                                                           "with Save As."));
    clearMessage();
    m_harness->click(f->Exit);
    // Exit saves as well, so it must refuse this file too and stay open. The message was cleared
    // before the click, so the one found below is new.
    QCOMPARE(readFile(path("notes.dat")), foreign);
    QVERIFY(f->isVisible());
    QVERIFY(!message().isEmpty());
}

void TestScheduleEditor::exitSaveWritesAndCloses()
{
    Form2 *f = openEditor(QStringLiteral("show.txt"), QByteArray(""));
    QVERIFY(f);
    QPointer<Form2> watched = f;
    f->StartTime->setText(QStringLiteral("10:00:00"));
    f->Text1->setText(QStringLiteral("11:00:00"));
    f->Grid1->setTextMatrix(1, 1, QStringLiteral("10:20:00"));
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("News"));
    m_harness->click(f->Exit);
    QTRY_VERIFY(watched.isNull());
    QByteArray expected = record("10:00:00") + record("11:00:00") + record("10:20:00", "News");
    // Three records are filled and 39 are blank, which makes the 42 of a full schedule.
    expected += QByteArray(39 * RecordLen, ' ');
    QCOMPARE(readFile(path("show.txt")), expected);
    QCOMPARE(schedule().records(), expected);

    // The menu's E&xit does the same.
    f = openEditor(QStringLiteral("show.txt"));
    // Opened without bytes, so the editor shows the file that the first Exit saved.
    QVERIFY(f);
    watched = f;
    f->Grid1->setTextMatrix(1, 2, QStringLiteral("Headlines"));
    f->Bye->trigger();
    QTRY_VERIFY(watched.isNull());
    QCOMPARE(readFile(path("show.txt")).mid(2 * RecordLen + 11, 20),
             QByteArray("Headlines").leftJustified(20, ' '));
}

// Q_OBJECT is used in this .cpp, so the code moc makes for the class has to be included here,
// after the class itself.
QTEST_MAIN(TestScheduleEditor)
#include "tst_scheduleeditor.moc"
