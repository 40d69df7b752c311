#pragma once

#include "console/forms/controlarray.h"
#include "console/forms/controls.h"
#include "console/forms/form.h"

class Cuebird;
struct ConsoleState;

// The display-options window: the editor of the display options and their store. It is made,
// hidden, with its main window and lives as long as it; closing it only hides it, so every
// value in it lasts for the run.
class DisplayOptionForm : public Form {
    Q_OBJECT
public:
    explicit DisplayOptionForm(Cuebird &main);
    ~DisplayOptionForm() override;

    Cuebird &main() const { return m_main; }

    // Puts the ten lines-shown boxes into their frame, in two columns.
    void Form_Load();
    // Lays the window out for the number of lines-shown boxes: 10, or 20 in four columns.
    void RedefineDisplaySreen();

    // ---- The server link's: a studio's status and line times, from the text given (Source
    // true) or from the server's bus object.
    void GetStudioStat(bool Source, const QByteArray &StatusText);
    void GetTheTimes(bool Source, const QByteArray &TimesText);

    // ---- Handlers of the window's controls
    void CheckItem_Click(int Index);
    void WidthText_LostFocus(int Index);
    void List1_MouseDown(int Button, int Shift, double X, double Y);
    void List1_MouseMove(int Button, int Shift, double X, double Y);
    void List1_MouseUp(int Button, int Shift, double X, double Y);
    void LineCheck_Click(int Index);
    void KappaCheck_Click(int Index);
    void UserRename_Click();
    // "E&xit", and closing the window by its frame.
    void ExitCommand_Click();

    // Controls named as in the window's design.
    Label *Label1 = nullptr;
    ComboBox *MessageGroupSelector = nullptr;
    Frame *DisplayPhoneLineFrame = nullptr;
    ControlArray<CheckBox> LineCheck;
    ControlArray<CheckBox> KappaCheck;
    ListBox *List1 = nullptr;
    Frame *DisplayInfo = nullptr;
    Label *Label3 = nullptr;
    Label *Label4 = nullptr;
    ControlArray<CheckBox> CheckItem;
    ControlArray<TextBox> WidthText;
    CommandButton *UserRename = nullptr;
    CommandButton *ExitCommand = nullptr;

    // Connects the handlers of lines-shown box i (boxes from 10 up are made at run time).
    void connectLineCheck(int i);

protected:
    // Closing by the frame runs "E&xit" and never unloads the window.
    void closeEvent(QCloseEvent *e) override;

private:
    void buildDesign();
    void connectEvents();
    ConsoleState &state();

    // The user-field rename's steps on the caller log in use.
    void RenameLogField(const QString &title);

    Cuebird &m_main;
    // A drag of the order list started by a press on an entry and not released yet.
    bool m_dragging = false;
};
