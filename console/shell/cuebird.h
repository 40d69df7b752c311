#pragma once

#include "console/forms/form.h"
#include "console/layout/cuebirddesign.h"
#include "console/shell/consolestate.h"
#include "console/shell/standins.h"

#include <QString>

#include <memory>
#include <optional>

class DisplayOptionForm;

// The console's main window. It owns its design (the controls, by their names), its state (the
// console's module-level values) and its display-options window, and it is where the window's
// events meet the procedures of the console's subsystems. Each subsystem's procedures are in
// that subsystem's folder, in files named after this class.
class Cuebird : public Form, public CuebirdDesign {
    Q_OBJECT
public:
    explicit Cuebird(QWidget *parent = nullptr);
    ~Cuebird() override;

    ConsoleState &state() { return m_state; }
    const ConsoleState &state() const { return m_state; }
    StandIns &standIns() { return m_standIns; }
    DisplayOptionForm &displayOptionForm() { return *m_displayOptions; }

    // Row 10 and up are made at run time: this connects the events of row i's controls.
    void connectRowEvents(int i);

    // ---- Console shell
    void OptionsButton_Click();

    // ---- Console call control: the click actions of the call buttons and hybrid keys
    void NextButton_Click();
    void NextToConfButton_Click();
    void Dial_Click();
    void Hold1_Click();
    void Hold2_Click();
    void Drop1_Click();
    void Drop2_Click();
    void OnKappa1_Click(int Index);
    void OnKappa2_Click(int Index);

    // ---- Console line display: root size and caller icons
    // No value for a row count outside 0 to 20.
    std::optional<qint16> GetRootWidth() const;
    std::optional<qint16> GetRootHeigt() const;
    void SetCiconPosition1(int Line);
    void SetCiconPosition2(int Line);

    // ---- Screen layout: fonts
    void FontChange(const QString &Name, bool Bold, qint16 Size, bool Italic);
    void FontMenuItem_Click();

    // ---- Screen layout: panel pictures
    void ScreenTop_Change();
    void ScreenBottom_Change();
    void ZorderTimer_Timer();

    // ---- Screen layout: picture-button looks
    void NextButton_MouseDown(int Button, int Shift, double X, double Y);
    void NextButton_MouseUp(int Button, int Shift, double X, double Y);
    void NextToConfButton_MouseDown(int Button, int Shift, double X, double Y);
    void NextToConfButton_MouseUp(int Button, int Shift, double X, double Y);
    void Dial_MouseDown(int Button, int Shift, double X, double Y);
    void Dial_MouseUp(int Button, int Shift, double X, double Y);
    void Hold1_MouseDown(int Button, int Shift, double X, double Y);
    void Hold1_MouseUp(int Button, int Shift, double X, double Y);
    void Hold2_MouseDown(int Button, int Shift, double X, double Y);
    void Hold2_MouseUp(int Button, int Shift, double X, double Y);
    void Drop1_MouseDown(int Button, int Shift, double X, double Y);
    void Drop1_MouseUp(int Button, int Shift, double X, double Y);
    void Drop2_MouseDown(int Button, int Shift, double X, double Y);
    void Drop2_MouseUp(int Button, int Shift, double X, double Y);
    void OptionsButton_MouseDown(int Button, int Shift, double X, double Y);
    void OptionsButton_MouseUp(int Button, int Shift, double X, double Y);
    void OnKappa1_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void OnKappa1_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void OnKappa2_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void OnKappa2_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void NextButton_Change();
    void NextToConfButton_Change();
    void Dial_Change();
    void Hold1_Change();
    void Hold2_Change();
    void Drop1_Change();
    void Drop2_Change();
    void OptionsButton_Change();
    void RedClock_Change();
    void DataRow_Change(int Index);
    void DataRow_DblClick(int Index);

private:
    void connectLayoutEvents();
    void connectForwarders();
    // Scale factors of the window to the root size of the shown rows, read afresh each time.
    double scaleX() const;
    double scaleY() const;
    void pressCaption(Control *caption);
    void pressCallButton(PictureBox *button, Control *caption);
    void releaseCallButton(PictureBox *button, Control *caption, double restLeft,
                           bool captionFirst);
    void pressHold1Drop1(PictureBox *button, Control *caption, bool isHold);
    void releaseHold1Drop1(PictureBox *button, Control *caption);
    void pressHold2Drop2(PictureBox *button, Control *caption);
    void releaseHold2Drop2(PictureBox *button, Control *caption);
    bool shows(const PictureBox *button, const ImageControl *holder) const;

    ConsoleState m_state;
    StandIns m_standIns;
    std::unique_ptr<DisplayOptionForm> m_displayOptions;
};
