#pragma once

#include "console/forms/controls.h"
#include "console/forms/form.h"

#include <QString>

#include <functional>

class MenuItem;
class ScheduleGrid;
class ShowSchedule;

// The show schedule editor "Show Data": the Show Start and Show End in two boxes and the 40
// segments in two grids of 20 rows, over the console's schedule in memory (which the clock
// follows) and its file. Typed changes stay in the window until a save copies them into the
// schedule; the row operations and the file commands New and Open change the schedule at once.
class Form2 : public Form {
    Q_OBJECT
public:
    // `showMessage` shows a text in the console's message window.
    Form2(ShowSchedule &schedule, std::function<void(const QString &)> showMessage,
          QWidget *parent = nullptr);
    ~Form2() override;

    // The editor's messages.
    static const QString ColumnOrderMessage;
    static const QString LaterThanShowEndMessage;
    static const QString ShowEndOrderMessage;

    Label *Label1 = nullptr;
    TextBox *StartTime = nullptr;
    Label *Label2 = nullptr;
    TextBox *Text1 = nullptr;
    ScheduleGrid *Grid1 = nullptr;
    ScheduleGrid *Grid2 = nullptr;
    CommandButton *Exit = nullptr;
    CommandButton *CancelOption = nullptr;
    Label *Label3 = nullptr;
    Label *Label4 = nullptr;

    MenuItem *FileMenu = nullptr;
    MenuItem *New = nullptr;
    MenuItem *Open = nullptr;
    MenuItem *SaveOption = nullptr;
    MenuItem *SaveAs = nullptr;
    MenuItem *Spacer = nullptr;
    MenuItem *Bye = nullptr;
    MenuItem *EditMenu = nullptr;
    MenuItem *InsertRow = nullptr;
    MenuItem *DeleteRow = nullptr;

    // 0 while neither grid has the focus, 1 or 2 while Grid1 or Grid2 has it.
    qint16 ActiveGrid = 0;

    void Form_Load();
    void Filler();
    void Form_KeyDown(int KeyCode);
    void Grid1_GotFocus();
    void Grid2_GotFocus();
    void Grid1_LostFocus();
    void Grid2_LostFocus();
    void Grid1_KeyPress(int &KeyAscii);
    void Grid2_KeyPress(int &KeyAscii);
    void Grid1_SelChange();
    void Grid2_SelChange();
    void StartTime_KeyPress(int &KeyAscii);
    void StartTime_LostFocus();
    void Text1_Change();
    void Text1_GotFocus();
    void Text1_KeyPress(int &KeyAscii);
    void Text1_LostFocus();
    void InsertRow_Click();
    void DeleteRow_Click();
    void New_Click();
    void Open_Click();
    void SaveOption_Click();
    void SaveAs_Click();
    void Exit_Click();
    void Bye_Click();
    void CancelOption_Click();

private:
    void buildDesign();
    void connectEvents();
    ScheduleGrid *grid(int which) const;
    void gridKeyPress(ScheduleGrid &grid, ScheduleGrid &other, int &KeyAscii);
    void gridCheck(ScheduleGrid &grid);
    void timeBoxKeyPress(TextBox &box, int &KeyAscii, bool isShowStart);
    void setEditItems(bool on);
    // Boxes and grids into `schedule`'s entries.
    void copyWindowInto(ShowSchedule &schedule) const;
    // Save and Exit/Save: true when the records were written.
    bool saveToScheduleFile(const char *where);
    void tell(const QString &text) const;
    void unload();
    // New and Open: the window as freshly loaded over the new entries.
    void reload();

    ShowSchedule &m_schedule;
    std::function<void(const QString &)> m_showMessage;
    bool m_checking = false;
    bool m_unloading = false;
    bool m_reloading = false;
};
