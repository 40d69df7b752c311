/*
 * Edits the show schedule in a window: boxes for the Show Start and Show End, and two grids whose
 * rows hold the segments in sequence. Keys pass through masks that build up times, and a change of
 * a grid's current cell runs a check that carries each row's end into the next row's start. Typed
 * text stays in the window until a save copies it into the schedule, whereas the row commands
 * change the schedule at once and refill the grids from it. New, Open and Save As prepare a copy
 * and replace the schedule in force only after the file work has succeeded.
 */
#include "console/clocks/form2.h"

#include "console/clocks/keypress.h"
#include "console/clocks/schedulegrid.h"
#include "console/clocks/showschedule.h"
#include "console/clocks/timeofday.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>

#include <optional>

const QString Form2::ColumnOrderMessage =
    QStringLiteral("Values in Column 2 must be greater than values in Column 1!");
const QString Form2::LaterThanShowEndMessage =
    QStringLiteral("Times may not be later than Show End!");
const QString Form2::ShowEndOrderMessage =
    QStringLiteral("The Show End Time must be later than the Show Start Time.\r\n"
                   "           Please make sure you are using a 24 hour clock!\r\n"
                   "                           I.E. 1:00 PM = 13:00:00");

namespace {

constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;

// Schedule entries of the grids' row 1: Grid1 holds segments 1 to 20 (entries 3 to 22),
// Grid2 segments 21 to 40 (entries 23 to 42).
constexpr int Grid1Entry = 2;
constexpr int Grid2Entry = 22;

const QString FirstFilter = QStringLiteral("All Files (*.*);;Text Files (*.txt)");
const QString SecondFilter = QStringLiteral("All Files (*.*);;Text Files(*.txt)");
const QString CancelDescription = QStringLiteral("Cancel was selected.");

bool isDigit(int key)
{
    return key >= '0' && key <= '9';
}

bool isDigitIn(int key, char from, char to)
{
    return key >= from && key <= to;
}

QString trimmed(const QString &text)
{
    return TrimBlanks(text);
}

// Comparisons read an hourly time within the hour.
QString leadingHourlyAsZero(const QString &text)
{
    // Only the exact lower-case "xx:" is replaced: "xx:15:00" becomes "00:15:00", and other texts
    // come back unchanged.
    return text.startsWith(QLatin1String("xx:")) ? QStringLiteral("00:") + text.mid(3) : text;
}

std::optional<int> readTime(const QString &text)
{
    return parseTimeOfDay(QStringView(text));
}

QString notATime(const QString &text)
{
    return QStringLiteral("Type mismatch: \"%1\" is not a time").arg(text);
}

FontSpec boxFont()
{
    FontSpec f;
    f.name = QStringLiteral("MS Sans Serif");
    f.size = 12;
    f.bold = true;
    return f;
}

// The save flag sets opposite demands: a save asks before it replaces a file, an open takes only a
// file that exists.
FileDialogRequest fileRequest(const QString &title, const QString &filter, bool save)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    // The text files are chosen when the dialog opens.
    request.filterIndex = 2;
    request.defaultSuffix = QStringLiteral("txt");
    request.confirmOverwrite = save;
    request.fileMustExist = !save;
    request.refuseReadOnly = true;
    return request;
}

void moveCaretToEnd(TextBox &box)
{
    if (auto *edit = qobject_cast<QLineEdit *>(box.widget()))
        edit->setCursorPosition(int(edit->text().size()));
}

// A file command's chosen file taken into a copy of the schedule, so that a failure leaves the
// schedule in force as it was. A file the command made itself is removed again on failure.
class FileSwitch {
public:
    // Whether the file exists is noted here, before open can create it; asked later, a file made
    // by the command would look like one the user already had.
    FileSwitch(const ShowSchedule &current, const QString &path)
        : next(current), m_path(path), m_existed(QFileInfo::exists(findFileIgnoringCase(path)))
    {
    }
    ~FileSwitch()
    {
        // This runs also while an exception leaves a file command. The file goes only if commit
        // was not reached, it was not there before, and the copy names an open file.
        if (!m_done && !m_existed && !next.openFilePath().isEmpty())
            QFile::remove(next.openFilePath());
    }
    FileSwitch(const FileSwitch &) = delete;
    FileSwitch &operator=(const FileSwitch &) = delete;

    void open() { next.OpenScheduleFile(m_path); }
    void commit(ShowSchedule &schedule)
    {
        // The path goes into the copy first, so the schedule in force receives entries and path in
        // a single assignment; m_done then keeps the destructor from deleting the file.
        next.setScheduleFilePath(m_path);
        schedule = next;
        m_done = true;
    }

    // Left open to the file commands, which fill, clear or load it between open and commit.
    ShowSchedule next;

private:
    QString m_path;
    bool m_existed;
    bool m_done = false;
};

} // namespace

Form2::Form2(ShowSchedule &schedule, std::function<void(const QString &)> showMessage,
             QWidget *parent)
    : Form(parent), m_schedule(schedule), m_showMessage(std::move(showMessage))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Show Data"));
    // The window deletes itself once closed, so it has to be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlag(Qt::Window);
    // The controls must exist before connectEvents hooks handlers to them. Form_Load comes last,
    // so its filling already runs with the events connected.
    buildDesign();
    connectEvents();
    Form_Load();
}

Form2::~Form2() = default;

void Form2::buildDesign()
{
    setFormSize(9960, 7260);

    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(120, 165, 1335, 300);
    Label1->setCaption(QStringLiteral("Show Start"));
    StartTime = new TextBox(this, QStringLiteral("StartTime"));
    StartTime->move(1500, 120, 1455, 375);
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->move(3360, 165, 1215, 300);
    Label2->setCaption(QStringLiteral("Show End"));
    Text1 = new TextBox(this, QStringLiteral("Text1"));
    Text1->move(4620, 120, 1455, 375);
    for (Control *c : std::initializer_list<Control *>{Label1, StartTime, Label2, Text1})
        c->setFont(boxFont());

    Grid1 = new ScheduleGrid(QStringLiteral("Grid1"), clientArea());
    // The grids are placed as plain widgets in pixels, so their measures in twips are converted
    // here.
    Grid1->setGeometry(twips::toPixels(120), twips::toPixels(645), twips::toPixels(4620),
                       twips::toPixels(5250));
    Grid2 = new ScheduleGrid(QStringLiteral("Grid2"), clientArea());
    Grid2->setGeometry(twips::toPixels(4860), twips::toPixels(645), twips::toPixels(4800),
                       twips::toPixels(5250));

    Exit = new CommandButton(this, QStringLiteral("Exit"));
    Exit->move(120, 6000, 1455, 435);
    Exit->setCaption(QStringLiteral("E&xit/Save"));
    CancelOption = new CommandButton(this, QStringLiteral("CancelOption"));
    CancelOption->move(1740, 6000, 1455, 435);
    CancelOption->setCaption(QStringLiteral("&Cancel"));
    Label3 = new Label(this, QStringLiteral("Label3"));
    Label3->move(3480, 6000, 1095, 255);
    Label3->setCaption(QStringLiteral("FileName:"));
    Label4 = new Label(this, QStringLiteral("Label4"));
    Label4->move(3480, 6255, 6180, 255);
    // A path may contain an ampersand, which would otherwise be taken as a shortcut mark and not
    // shown.
    Label4->setUseMnemonic(false);

    FileMenu = addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    New = addMenuItem(QStringLiteral("New"), QStringLiteral("&New"), FileMenu);
    Open = addMenuItem(QStringLiteral("Open"), QStringLiteral("&Open"), FileMenu);
    SaveOption = addMenuItem(QStringLiteral("SaveOption"), QStringLiteral("&Save"), FileMenu);
    SaveAs = addMenuItem(QStringLiteral("SaveAs"), QStringLiteral("Sa&ve As"), FileMenu);
    Spacer = addSeparator(FileMenu);
    Bye = addMenuItem(QStringLiteral("Bye"), QStringLiteral("E&xit"), FileMenu);
    EditMenu = addMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    InsertRow = addMenuItem(QStringLiteral("InsertRow"), QStringLiteral("&Insert Row"), EditMenu);
    DeleteRow = addMenuItem(QStringLiteral("DeleteRow"), QStringLiteral("&Delete Row"), EditMenu);

    // Each call links one pair, so the pairs have to be given from first to last.
    setTabOrder(StartTime->widget(), Text1->widget());
    setTabOrder(Text1->widget(), Grid1);
    setTabOrder(Grid1, Grid2);
    setTabOrder(Grid2, Exit->widget());
    setTabOrder(Exit->widget(), CancelOption->widget());
}

// The key handlers receive the key by reference: a handler that sets it to 0 keeps it from the
// widget, and one that leaves it lets it through.
void Form2::connectEvents()
{
    // The window sees every key of its grids first (the Down arrow at row 20).
    auto *grid1 = new KeyPressWatcher(
        Grid1, [this](int &k) { Grid1_KeyPress(k); }, true);
    grid1->setKeyDown([this](int key) { Form_KeyDown(key); });
    grid1->setFocus([this](bool in) { in ? Grid1_GotFocus() : Grid1_LostFocus(); });
    auto *grid2 = new KeyPressWatcher(
        Grid2, [this](int &k) { Grid2_KeyPress(k); }, true);
    grid2->setKeyDown([this](int key) { Form_KeyDown(key); });
    grid2->setFocus([this](bool in) { in ? Grid2_GotFocus() : Grid2_LostFocus(); });
    connect(Grid1, &ScheduleGrid::selChange, this, &Form2::Grid1_SelChange);
    connect(Grid2, &ScheduleGrid::selChange, this, &Form2::Grid2_SelChange);

    auto *start =
        new KeyPressWatcher(StartTime->widget(), [this](int &k) { StartTime_KeyPress(k); });
    start->setFocus([this](bool in) {
        if (!in)
            StartTime_LostFocus();
    });
    auto *end = new KeyPressWatcher(Text1->widget(), [this](int &k) { Text1_KeyPress(k); });
    end->setFocus([this](bool in) { in ? Text1_GotFocus() : Text1_LostFocus(); });
    connect(Text1, &Control::change, this, &Form2::Text1_Change);

    connect(New, &MenuItem::click, this, &Form2::New_Click);
    connect(Open, &MenuItem::click, this, &Form2::Open_Click);
    connect(SaveOption, &MenuItem::click, this, &Form2::SaveOption_Click);
    connect(SaveAs, &MenuItem::click, this, &Form2::SaveAs_Click);
    connect(Bye, &MenuItem::click, this, &Form2::Bye_Click);
    connect(InsertRow, &MenuItem::click, this, &Form2::InsertRow_Click);
    connect(DeleteRow, &MenuItem::click, this, &Form2::DeleteRow_Click);
    connect(Exit, &Control::click, this, &Form2::Exit_Click);
    connect(CancelOption, &Control::click, this, &Form2::CancelOption_Click);
}

// Numbers other than 1 and 2 give null. ActiveGrid is 0 while no grid has the focus, so callers
// must test the result.
ScheduleGrid *Form2::grid(int which) const
{
    return which == 1 ? Grid1 : which == 2 ? Grid2 : nullptr;
}

void Form2::tell(const QString &text) const
{
    if (m_showMessage)
        m_showMessage(text);
}

void Form2::unload()
{
    // Nothing here clears the mark again, so a further call while the window closes does nothing.
    // Callers should leave right after unload, because the close also brings the deletion.
    if (m_unloading)
        return;
    m_unloading = true;
    close();
}

void Form2::reload()
{
    Form_Load();
    // A window loaded afresh has its focus in the first box; what the old one held in its
    // boxes is gone, so leaving them checks nothing.
    m_reloading = true;
    StartTime->widget()->setFocus(Qt::OtherFocusReason);
    // The mark covers only the setFocus call, during which Text1_LostFocus may run; left set, it
    // would switch that check off for good.
    m_reloading = false;
}

void Form2::setEditItems(bool on)
{
    // Both commands need to know which grid to work on, so they are enabled along with ActiveGrid
    // and disabled when it returns to 0.
    InsertRow->setEnabled(on);
    DeleteRow->setEnabled(on);
}

// ---- Loading and filling

void Form2::Form_Load()
{
    RunTraced("Form2_Form_Load", [&] {
        const double widths1[] = {1000, 1000, 2497};
        const double widths2[] = {1000, 1000, 2677};
        const QStringList headings{QStringLiteral("Time"), QStringLiteral("Time"),
                                   QStringLiteral("Text")};
        for (int c = 0; c < ScheduleGrid::Cols; ++c) {
            Grid1->setColWidth(c, widths1[c]);
            Grid2->setColWidth(c, widths2[c]);
        }
        Grid1->setHorizontalHeaderLabels(headings);
        Grid2->setHorizontalHeaderLabels(headings);

        StartTime->setText(FromAnsi(TrimBlanks(m_schedule.ScheduleTimes(1))));
        Text1->setText(FromAnsi(TrimBlanks(m_schedule.ScheduleTimes(2))));
        // The first segment starts at the Show Start. Filler writes the other start cells but
        // leaves this one alone.
        Grid1->setTextMatrix(1, 0, FromAnsi(TrimBlanks(m_schedule.ScheduleTimes(1))));
        {
            // A window loaded afresh starts in the first cell of each grid, with nothing typed.
            ScheduleGrid::QuietMoves quiet1(*Grid1), quiet2(*Grid2);
            Grid1->setCell(1, 1);
            Grid2->setCell(1, 1);
            Filler();
        }
        Label4->setCaption(m_schedule.ScheduleFilePath());
        ActiveGrid = 0;
        setEditItems(false);
    });
}

void Form2::Filler()
{
    RunTraced("Form2_Filler", [&] {
        // A segment starts where the one before it ends, so an end time is written twice: entry 5
        // goes to Grid1 row 3, column 1, and to row 4, column 0. Entry 22, from row 20, becomes
        // the first start in Grid2.
        for (int r = 1; r <= ScheduleGrid::Rows; ++r) {
            const QString end = FromAnsi(TrimBlanks(m_schedule.ScheduleTimes(r + Grid1Entry)));
            Grid1->setTextMatrix(r, 1, end);
            if (r < ScheduleGrid::Rows)
                Grid1->setTextMatrix(r + 1, 0, end);
            else
                Grid2->setTextMatrix(1, 0, end);
        }
        for (int r = 1; r <= ScheduleGrid::Rows; ++r)
            Grid1->setTextMatrix(r, 2,
                                 FromAnsi(TrimBlanks(m_schedule.ScheduleLabels(r + Grid1Entry))));
        for (int r = 1; r <= ScheduleGrid::Rows; ++r) {
            const QString end = FromAnsi(TrimBlanks(m_schedule.ScheduleTimes(r + Grid2Entry)));
            Grid2->setTextMatrix(r, 1, end);
            if (r < ScheduleGrid::Rows)
                Grid2->setTextMatrix(r + 1, 0, end);
        }
        for (int r = 1; r <= ScheduleGrid::Rows; ++r)
            Grid2->setTextMatrix(r, 2,
                                 FromAnsi(TrimBlanks(m_schedule.ScheduleLabels(r + Grid2Entry))));
        Label4->setCaption(m_schedule.ScheduleFilePath());
    });
}

// ---- Keys and focus of the grids

void Form2::Form_KeyDown(int KeyCode)
{
    // Down goes on in the other grid only from the last row: the column is kept and row 1 becomes
    // current. From Grid2 the way leads back to Grid1.
    RunTraced("Form_KeyDown", [&] {
        if (KeyCode != Qt::Key_Down)
            return;
        ScheduleGrid *from = grid(ActiveGrid);
        ScheduleGrid *to = ActiveGrid == 1 ? Grid2 : Grid1;
        if (!from || from->Row() != ScheduleGrid::Rows)
            return;
        ScheduleGrid::QuietMoves quiet(*to);
        to->setCol(from->Col());
        to->setFocus(Qt::OtherFocusReason);
        to->setRow(1);
    });
}

void Form2::Grid1_GotFocus()
{
    RunTraced("Form2_Grid1_GotFocus", [&] {
        ActiveGrid = 1;
        setEditItems(true);
    });
}

void Form2::Grid2_GotFocus()
{
    RunTraced("Form2_Grid2_GotFocus", [&] {
        ScheduleGrid::QuietMoves quiet1(*Grid1), quiet2(*Grid2);
        const int row1 = Grid1->Row(), col1 = Grid1->Col();
        const int row2 = Grid2->Row(), col2 = Grid2->Col();
        ActiveGrid = 2;
        setEditItems(true);
        // The grid check works inside one grid, so an end typed in Grid1's row 20 does not reach
        // Grid2 by itself; it is fetched here when Grid2 gets the focus.
        Grid2->setTextMatrix(1, 0, trimmed(Grid1->TextMatrix(ScheduleGrid::Rows, 1)));
        Grid1->setCell(row1, col1);
        Grid2->setCell(row2, col2);
    });
}

void Form2::Grid1_LostFocus()
{
    // Qt sends the focus loss of the old widget before the focus gain of the new one, so a change
    // between the grids passes through 0 and ends on the new grid's number.
    ActiveGrid = 0;
    setEditItems(false);
}

void Form2::Grid2_LostFocus()
{
    ActiveGrid = 0;
    setEditItems(false);
}

void Form2::Grid1_KeyPress(int &KeyAscii)
{
    RunTraced("Form2_Grid1_KeyPress", [&] { gridKeyPress(*Grid1, *Grid2, KeyAscii); });
}

void Form2::Grid2_KeyPress(int &KeyAscii)
{
    RunTraced("Form2_Grid2_KeyPress", [&] { gridKeyPress(*Grid2, *Grid1, KeyAscii); });
}

// Typing edits the cell text directly. Tab and Enter move down a row, column 2 takes free text,
// and the other columns take a time that grows by a mask chosen by its present length L.
void Form2::gridKeyPress(ScheduleGrid &grid, ScheduleGrid &other, int &KeyAscii)
{
    const int key = KeyAscii;
    // The grid has no editor of its own: every key ends here.
    KeyAscii = 0;

    if (key == Tab || key == Enter) {
        if (grid.Row() < ScheduleGrid::Rows) {
            // The user's move to the next row: the grid check follows it.
            grid.setRow(grid.Row() + 1);
        } else {
            // From row 20 the move goes to row 1 of the other grid in the same column, out of
            // Grid2 back into Grid1. Unlike the step above, it is made quietly.
            ScheduleGrid::QuietMoves quiet(other);
            other.setRow(1);
            other.setCol(grid.Col());
            other.setFocus(Qt::TabFocusReason);
        }
        return;
    }

    const QString t = grid.Text();
    const int L = int(t.size());
    if (grid.Col() == 2) {
        if (key == Backspace) {
            if (!trimmed(t).isEmpty())
                grid.setText(t.left(L - 1));
        } else if (key >= 32) {
            // Codes below 32 are control characters and are dropped; other characters are added at
            // the end of the text.
            grid.setText(t + QChar(key));
        }
        return;
    }

    // An hourly time can only be begun in an empty cell. The prefix puts L at 3, so the next digit
    // is the tens of the minutes.
    if (key == 'x' || key == 'X') {
        if (t.isEmpty())
            grid.setText(QStringLiteral("xx:"));
        return;
    }
    // A colon the mask added goes together with the digit before it: "13:" becomes "1" and
    // "13:30:" becomes "13:3". Lengths 4, 7 and 8 lose one character; lengths 2 and 5, which the
    // mask itself does not produce, change nothing.
    if (key == Backspace) {
        if (L == 1)
            grid.setText(QString());
        else if (L == 3 || L == 6)
            grid.setText(t.left(L - 2));
        else if (L == 4 || L == 7 || L == 8)
            grid.setText(t.left(L - 1));
        return;
    }
    if (!isDigit(key))
        return;
    const QChar digit(key);
    // The keys 1, 3, 3, 0, 0, 0 give "1", "13:", "13:3", "13:30:", "13:30:0" and "13:30:00". The
    // hour cannot pass 23, and the tens of minutes and seconds cannot pass 5. A digit that fits no
    // branch, or one typed after eight characters, leaves the cell as it is.
    if (L == 0 && isDigitIn(key, '0', '2'))
        grid.setText(digit);
    else if (L == 1 && (t == QLatin1String("0") || t == QLatin1String("1")))
        grid.setText(t + digit + u':');
    else if (L == 1 && t == QLatin1String("2") && isDigitIn(key, '0', '3'))
        grid.setText(t + digit + u':');
    else if ((L == 3 || L == 6) && isDigitIn(key, '0', '5'))
        grid.setText(t + digit);
    else if (L == 4)
        grid.setText(t + digit + u':');
    else if (L == 7)
        grid.setText(t + digit);
}

// ---- The grid check

void Form2::Grid1_SelChange()
{
    gridCheck(*Grid1);
}

void Form2::Grid2_SelChange()
{
    gridCheck(*Grid2);
}

void Form2::gridCheck(ScheduleGrid &grid)
{
    // The check moves its own grid's current cell row by row; those moves are its own.
    if (m_checking)
        return;
    // A way out added between here and the clearing at the end must also clear the mark, or the
    // check stays off for the rest of the window's life.
    m_checking = true;
    const char *where = &grid == Grid1 ? "Form2_Grid1_SelChange" : "Form2_Grid2_SelChange";
    ScheduleGrid::QuietMoves quiet(grid);

    // The user's cell is put back only when the walk reaches its end; after a stop the row at
    // fault stays current, ready for a new time.
    const int rememberedRow = grid.Row();
    const int rememberedCol = grid.Col();
    // Ends the check at row i: its end cell emptied and left current.
    const auto stopAt = [&grid](int i) {
        grid.setCell(i, 1);
        grid.setTextMatrix(i, 1, QString());
    };

    bool stopped = false;
    // Each pass writes into row i + 1, so the walk ends at row 19.
    for (int i = 1; i < ScheduleGrid::Rows && !stopped; ++i) {
        grid.setRow(i);
        // For i above 1 this start may have been written by the pass before, so a corrected end
        // counts at once in the row below.
        const QString S = trimmed(grid.TextMatrix(i, 0));
        const QString E = grid.TextMatrix(i, 1);
        // A blank end or a bare "xx:" is a row not filled in yet; it skips the time checks and
        // goes straight to the carrying step below.
        if (trimmed(E).size() > 3) {
            const QString startText = leadingHourlyAsZero(S);
            const QString endText = leadingHourlyAsZero(E);
            const std::optional<int> start = readTime(startText);
            const std::optional<int> end = readTime(endText);
            if (!start || !end) {
                TraceError(where, notATime(start ? endText : startText));
                stopAt(i);
                stopped = true;
                break;
            }
            // A start of "xx:30:00" and an end of "xx:15:00" compare as 1800 and 900, so the
            // message appears and the end is emptied.
            if (*end < *start) {
                tell(ColumnOrderMessage);
                stopAt(i);
                stopped = true;
                break;
            }
            // The Show End is read from the box, not from the schedule, so the check follows what
            // the user has typed but not yet saved.
            QString showEndText = trimmed(Text1->text());
            if (showEndText.size() > 3)
                showEndText = leadingHourlyAsZero(showEndText);
            const std::optional<int> showEnd = readTime(showEndText);
            if (!showEnd) {
                TraceError(where, notATime(showEndText));
                stopAt(i);
                stopped = true;
                break;
            }
            if (*end > *showEnd) {
                tell(LaterThanShowEndMessage);
                stopAt(i);
                stopped = true;
                break;
            }
        }
        grid.setCell(i + 1, 0);
        // A row that ends at the Show End is the last of the show: its end does not become the
        // next row's start, and the rows below stay as they are.
        if (Text1->text() != E || trimmed(Text1->text()).isEmpty())
            grid.setTextMatrix(i + 1, 0, E);
        grid.setCol(1);
    }
    if (!stopped)
        grid.setCell(rememberedRow, rememberedCol);
    m_checking = false;
}

// ---- The Show Start and Show End boxes

void Form2::StartTime_KeyPress(int &KeyAscii)
{
    RunTraced("Form2_StartTime_KeyPress", [&] { timeBoxKeyPress(*StartTime, KeyAscii, true); });
}

void Form2::Text1_KeyPress(int &KeyAscii)
{
    RunTraced("Form2_Text1_KeyPress", [&] { timeBoxKeyPress(*Text1, KeyAscii, false); });
}

// Builds a time by the same lengths as the grids' mask, but the box has an editor of its own: a
// key not set to 0 here is typed there as usual.
void Form2::timeBoxKeyPress(TextBox &box, int &KeyAscii, bool isShowStart)
{
    const QString t = box.text();
    const int key = KeyAscii;
    const auto put = [&box](const QString &text) {
        box.setText(text);
        moveCaretToEnd(box);
    };

    if (key == Backspace) {
        KeyAscii = 0;
        const int n = int(trimmed(t).size());
        if (n == 1)
            put(QString());
        else if (n == 3 || n == 6)
            put(t.left(t.size() - 2));
        else if (n == 4 || n == 7 || n == 8)
            put(t.left(t.size() - 1));
        return;
    }

    // The Show End counts its text without blanks; the Show Start as it stands.
    const int L = int(isShowStart ? t.size() : trimmed(t).size());
    // Backspace turns "xx:" into a lone "x", which is no hour digit; the next key then goes
    // straight to the box.
    if (L == 1 && t != QLatin1String("0") && t != QLatin1String("1") && t != QLatin1String("2")) {
        // A first character the mask did not put there: the box takes the key as it is.
        return;
    }
    // From here on the key is swallowed even when no rule accepts it, so a wrong key leaves the
    // text unchanged.
    KeyAscii = 0;
    const QChar digit(key);
    if (L == 0) {
        if (isShowStart && (key == 'x' || key == 'X')) {
            put(QStringLiteral("xx:"));
            // A Show End of "17:30:00" becomes "xx:30:00"; one of three characters or fewer is
            // left for Text1_GotFocus to turn.
            const QString end = Text1->text();
            // An hourly show ends within the hour too.
            if (end.size() > 3)
                Text1->setText(QStringLiteral("xx:") + end.mid(3));
        } else if (isDigitIn(key, '0', '2')) {
            put(digit);
        }
    } else if (L == 1) {
        // After a 2 the hour's second digit stops at 3; after a 0 or 1 any digit fits.
        if (t == QLatin1String("2") ? isDigitIn(key, '0', '3') : isDigit(key))
            put(t + digit + u':');
    } else if (L == 3 || L == 6) {
        if (isDigitIn(key, '0', '5'))
            put(t + digit);
    } else if (L == 4) {
        if (isDigit(key))
            put(t + digit + u':');
    } else if (L == 7) {
        if (isDigit(key))
            put(t + digit);
    }
}

void Form2::StartTime_LostFocus()
{
    RunTraced("Form2_StartTime_LostFocus", [&] {
        // The Show Start is also the first segment's start, so the grid cell follows the box. The
        // time is not tested here; Text1_LostFocus and the grid check do that when they read it.
        StartTime->setText(trimmed(StartTime->text()));
        Grid1->setTextMatrix(1, 0, StartTime->text());
    });
}

void Form2::Text1_Change()
{
    // Setting the text may bring this handler in again; the text then equals its trimmed form,
    // which ends the round.
    const QString t = trimmed(Text1->text());
    if (t != Text1->text())
        Text1->setText(t);
}

void Form2::Text1_GotFocus()
{
    RunTraced("Form2_Text1_GotFocus", [&] {
        if (!StartTime->text().startsWith(u'x'))
            return;
        const QString end = trimmed(Text1->text());
        // "17:30:00" becomes "xx:30:00", and an empty box becomes "xx:", ready for the minutes.
        if (end.size() > 2)
            Text1->setText(QStringLiteral("xx") + end.mid(2));
        else
            Text1->setText(QStringLiteral("xx:"));
        moveCaretToEnd(*Text1);
    });
}

void Form2::Text1_LostFocus()
{
    if (m_reloading)
        return;
    // Within the hour, as the grid check reads them.
    const auto withinHour = [](QString text) {
        if (text.startsWith(u'x') && text.size() > 3)
            text = QStringLiteral("00:") + text.mid(3);
        return text;
    };
    const QString startText = withinHour(trimmed(StartTime->text()));
    const QString endText = withinHour(trimmed(Text1->text()));
    const std::optional<int> start = readTime(startText);
    const std::optional<int> end = readTime(endText);
    // A text that cannot be read empties the Show End and goes to the trace; an end before the
    // start empties it too, but is told to the user.
    if (!start || !end) {
        Text1->setText(QString());
        TraceError("Form2_Text1_LostFocus", notATime(start ? endText : startText));
        return;
    }
    if (*end < *start) {
        Text1->setText(QString());
        tell(ShowEndOrderMessage);
    }
}

// ---- Insert Row and Delete Row

void Form2::InsertRow_Click()
{
    RunTraced("Form2_InsertRow_Click", [&] {
        ScheduleGrid *active = grid(ActiveGrid);
        if (!active)
            return;
        const int n = active->Row() + (ActiveGrid == 1 ? Grid1Entry : Grid2Entry);
        const int row = active->Row(), col = active->Col();
        // The copy runs from the end down, so each entry is read before it is overwritten. Row 3
        // of Grid2 is n = 25: entries 25 to 41 move to 26 to 42, and the old entry 42 drops out.
        // For n = 42 nothing moves and the entry is just blanked.
        for (int k = ShowSchedule::EntryCount; k >= n + 1; --k) {
            m_schedule.setScheduleTimes(k, m_schedule.ScheduleTimes(k - 1));
            m_schedule.setScheduleLabels(k, m_schedule.ScheduleLabels(k - 1));
        }
        m_schedule.setScheduleTimes(n, {});
        m_schedule.setScheduleLabels(n, {});
        // Filler writes to both grids, so both are held quiet, and the active grid's cell is put
        // back afterwards.
        ScheduleGrid::QuietMoves quiet1(*Grid1), quiet2(*Grid2);
        Filler();
        active->setCell(row, col);
    });
}

void Form2::DeleteRow_Click()
{
    RunTraced("Form2_DeleteRow_Click", [&] {
        ScheduleGrid *active = grid(ActiveGrid);
        if (!active)
            return;
        const int n = active->Row() + (ActiveGrid == 1 ? Grid1Entry : Grid2Entry);
        const int row = active->Row(), col = active->Col();
        // This copy runs upwards, since each entry takes the one after it: for n = 25, entry 26
        // goes to 25, and so on until 42 goes to 41. Entry 42 is then cleared, or the last segment
        // would stand there twice.
        for (int k = n; k < ShowSchedule::EntryCount; ++k) {
            m_schedule.setScheduleTimes(k, m_schedule.ScheduleTimes(k + 1));
            m_schedule.setScheduleLabels(k, m_schedule.ScheduleLabels(k + 1));
        }
        m_schedule.setScheduleTimes(ShowSchedule::EntryCount, {});
        m_schedule.setScheduleLabels(ShowSchedule::EntryCount, {});
        ScheduleGrid::QuietMoves quiet1(*Grid1), quiet2(*Grid2);
        Filler();
        active->setCell(row, col);
    });
}

// ---- File commands

void Form2::copyWindowInto(ShowSchedule &schedule) const
{
    schedule.setScheduleTimes(1, ToAnsi(StartTime->text()));
    schedule.setScheduleTimes(2, ToAnsi(Text1->text()));
    // Entries 1 and 2 are the start and end of the whole show and have no text in the window, so
    // their labels are emptied.
    schedule.setScheduleLabels(1, {});
    schedule.setScheduleLabels(2, {});
    // Only columns 1 and 2 are taken over; column 0 repeats the end of the row before. Row 20 of
    // Grid2 lands in entry 42.
    for (int r = 1; r <= ScheduleGrid::Rows; ++r)
        schedule.setScheduleTimes(r + Grid1Entry, ToAnsi(Grid1->TextMatrix(r, 1)));
    for (int r = 1; r <= ScheduleGrid::Rows; ++r)
        schedule.setScheduleLabels(r + Grid1Entry, ToAnsi(Grid1->TextMatrix(r, 2)));
    for (int r = 1; r <= ScheduleGrid::Rows; ++r)
        schedule.setScheduleTimes(r + Grid2Entry, ToAnsi(Grid2->TextMatrix(r, 1)));
    for (int r = 1; r <= ScheduleGrid::Rows; ++r)
        schedule.setScheduleLabels(r + Grid2Entry, ToAnsi(Grid2->TextMatrix(r, 2)));
}

void Form2::New_Click()
{
    RunTraced("Form2_New_Click", [&] {
        // A cancelled dialog leaves by an exception too, before a copy is made or a file is
        // opened.
        const std::optional<QString> chosen = Prompter::instance().fileName(
            PromptKind::SaveFile, this, fileRequest(QStringLiteral("New"), FirstFilter, true));
        if (!chosen)
            throw PlatformError(ErrorCode::Generic, CancelDescription);
        FileSwitch next(m_schedule, *chosen);
        try {
            next.open();
            next.next.clearEntries();
            // The user chose this file and agreed to replace it.
            next.next.SaveScheduleRecords(ShowSchedule::SaveTarget::AnyFile);
        } catch (const PlatformError &failure) {
            // The schedule in force has not been changed at this point, so its path is still the
            // right one to name.
            tell(QStringLiteral("The new schedule file was not made: %1\r\nThe schedule stays "
                                "in %2.")
                     .arg(failure.description(), m_schedule.ScheduleFilePath()));
            // Throwing on skips the commit and the reload, lets FileSwitch remove a file the
            // command made, and hands the failure to RunTraced.
            throw;
        }
        // The commit must come before the reload, because Form_Load fills the window from the
        // schedule in force.
        next.commit(m_schedule);
        reload();
        Label4->setCaption(*chosen);
    });
}

void Form2::Open_Click()
{
    RunTraced("Form2_Open_Click", [&] {
        const std::optional<QString> chosen = Prompter::instance().fileName(
            PromptKind::OpenFile, this, fileRequest(QStringLiteral("Open"), FirstFilter, false));
        if (!chosen)
            throw PlatformError(ErrorCode::Generic, CancelDescription);
        FileSwitch next(m_schedule, *chosen);
        try {
            next.open();
            // The records are loaded into the copy, so a file that cannot be read leaves both the
            // schedule and the window as they were.
            next.next.LoadScheduleRecords();
        } catch (const PlatformError &failure) {
            tell(QStringLiteral("The schedule file was not opened: %1\r\nThe schedule stays in "
                                "%2.")
                     .arg(failure.description(), m_schedule.ScheduleFilePath()));
            throw;
        }
        next.commit(m_schedule);
        reload();
        Label4->setCaption(*chosen);
    });
}

void Form2::SaveAs_Click()
{
    RunTraced("Form2_SaveAs_Click", [&] {
        const std::optional<QString> chosen = Prompter::instance().fileName(
            PromptKind::SaveFile, this, fileRequest(QStringLiteral("Save As"), SecondFilter, true));
        if (!chosen)
            throw PlatformError(ErrorCode::Generic, CancelDescription);
        FileSwitch next(m_schedule, *chosen);
        try {
            next.open();
            // The window's text goes into the copy, so a failed write leaves the schedule in force
            // alone. After a success no reload is needed, since the window already shows what was
            // saved.
            copyWindowInto(next.next);
            next.next.SaveScheduleRecords(ShowSchedule::SaveTarget::AnyFile);
        } catch (const PlatformError &failure) {
            tell(QStringLiteral("The schedule was not saved: %1\r\nThe schedule stays in %2.")
                     .arg(failure.description(), m_schedule.ScheduleFilePath()));
            throw;
        }
        next.commit(m_schedule);
        Label4->setCaption(*chosen);
        raise();
        activateWindow();
    });
}

bool Form2::saveToScheduleFile(const char *where)
{
    // The result tells Exit_Click whether the save went through, so both catch blocks must throw
    // on after telling the user; a failure swallowed there would count as a success and close the
    // window.
    return RunTraced(where, [&] {
        copyWindowInto(m_schedule);
        try {
            // No dialog has asked the user about this file, unlike in Save As, so the write is
            // limited to a schedule file.
            m_schedule.SaveScheduleRecords(ShowSchedule::SaveTarget::ScheduleFileOnly);
        } catch (const NotAScheduleFileError &failure) {
            tell(failure.description() + QStringLiteral("\r\nPlease choose a file with Save As."));
            throw;
        } catch (const PlatformError &failure) {
            tell(QStringLiteral("The schedule was not saved: %1").arg(failure.description()));
            throw;
        }
    });
}

void Form2::SaveOption_Click()
{
    saveToScheduleFile("Form2_SaveOption_Click");
}

void Form2::Exit_Click()
{
    // After a failed save the window stays open with the typed text still in it.
    if (saveToScheduleFile("Form2_Exit_Click"))
        unload();
}

void Form2::Bye_Click()
{
    // The menu's Exit saves first, just like the button.
    Exit_Click();
}

void Form2::CancelOption_Click()
{
    // Nothing is copied from the window or written to the file on this way out.
    unload();
}
