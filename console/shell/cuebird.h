#pragma once

#include "console/forms/form.h"
#include "console/layout/cuebirddesign.h"
#include "console/shell/consolestate.h"
#include "console/shell/standins.h"

#include "console/clocks/clocksource.h"
#include "console/clocks/eventclock.h"
#include "console/clocks/showschedule.h"
#include "console/data/callerlog.h"
#include "console/lines/linelink.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DisplayOptionForm;
class QTimer;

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

    // ==== Console line display (console/lines) ====
    // The link's sender and server object (not owned); nullptr puts back the unwired link.
    void setLineLink(LineLink *link);
    // The display pass: armed by the link after the line state changed.
    void Timer4_Timer();
    void WriteCallerLogEntry(int Index);
    void Timer5_Timer();
    void SetStatusText(int Index);
    void DrawMark(int Index);
    void KappaPictureSet(int Index, int Icon1, int Icon2);
    // The thirteen row-field arrays in design order.
    QList<ControlArray<Label> *> ColumnLabelSets();
    // The field arrays of the shown columns in display order (the column model keeps it; all
    // thirteen in design order until it does).
    QList<ControlArray<Label> *> DisplayedColumns;
    // The caller log's data control: its database name is the chosen caller log.
    CallerLog Data1;
    QTimer *Timer4 = nullptr;
    QTimer *Timer5 = nullptr;

    // The row fields' double-clicks and mouse releases.
    void LineNumb_DblClick(int Index);
    void LineStatus_DblClick(int Index);
    void LineTime_DblClick(int Index);
    void LineName_DblClick(int Index);
    void LineStreetAdd_DblClick(int Index);
    void LineCity_DblClick(int Index);
    void LineState_DblClick(int Index);
    void LineZipCode_DblClick(int Index);
    void LinePhoneNumber_DblClick(int Index);
    void LineStation_DblClick(int Index);
    void LineBand_DblClick(int Index);
    void LineComments_DblClick(int Index);
    void LineNumb_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineStatus_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineTime_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineName_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineStreetAdd_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineCity_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineState_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineZipCode_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LinePhoneNumber_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineStation_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineBand_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LineComments_MouseUp(int Index, int Button, int Shift, double X, double Y);
    // Connects row i's field events (rows made at run time call it too).
    void connectLineFieldEvents(int i);

    // ==== Clocks: the tick (console/clocks) ====
    void Timer1_Timer();
    // The one clock of the tick, the display pass and the caller log (not owned); nullptr puts
    // back the system clock.
    void setClockSource(const ClockSource *source);
    const ClockSource &clock() const { return m_clock ? *m_clock : m_systemClock; }
    ShowSchedule &schedule() { return m_schedule; }
    const ShowSchedule &schedule() const { return m_schedule; }
    QTimer *Timer1 = nullptr;
    // The hands: lines on the real-time face, and the counter hand on the event face with its
    // copy on the red face.
    LineControl *SecondHand = nullptr;
    LineControl *MinuteHand = nullptr;
    LineControl *HourHand = nullptr;
    LineControl *CounterHand = nullptr;
    LineControl *RedHand = nullptr;

    // ==== Hooks into subsystems not built yet (stand-ins until they land) ====
    // Call control's next-caller choice, run at the end of every tick.
    void FindNext();
    // The clocks' warning looks, run at every change of the count-down text.
    void CountDownTime_Change();
    // The caller-data window: the opener has set DataEntryLine; sets its caption and shows it.
    void ShowForm4(const QString &Caption);
    // The shell's message window, placed on the main window.
    void ShowMessage(const QString &text);

private:
    void setUpLineDisplay();
    void setUpClockTick();
    void displayRow(int i, bool &changed);
    void passStep(const std::function<void()> &step);
    void freeBlock(int i, const QByteArray &previous);
    void busyBlock(int i, const QByteArray &previous);
    void phoneOrHeldBlock(int i, char letter, const QByteArray &previous);
    void lockedYBlock(int i);
    void numberedPhoneBlock(int i, char letter, const QByteArray &previous);
    void onAirBlock(int i, char letter, const QByteArray &previous);
    void lockedBlock(int i, char letter);
    void readyBlock(int i, const QByteArray &previous);
    // False when the ring is put off to the next pass.
    bool ringBlock(int i, const QByteArray &previous);
    void elsewhereBlock(int i, const QByteArray &previous);
    void sendCallerDataClear(int i);
    void nextCallLook(int i);
    void autoDataEntry(int i, char previous);
    void openCallerData(int i);
    void releaseNextCall(int i);
    void holdDuration(int i);
    void airDuration(int i);
    void setBand(int i, ImageControl *holder);
    void lineFieldDblClick(const char *field, int Index);
    void lineFieldMouseUp(const char *field, int Index, int Button);

    LineLink *m_lineLink = nullptr;
    NoLineLink m_noLineLink;
    bool m_passRunning = false;
    bool m_passArmedWhileRunning = false;
    int m_passErrors = 0;
    const ClockSource *m_clock = nullptr;
    SystemClock m_systemClock;
    ShowSchedule m_schedule;
    FailureLatch m_eventClockLatch;
    FailureLatch m_tickLatch;
    FailureLatch m_blinkLatch;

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
