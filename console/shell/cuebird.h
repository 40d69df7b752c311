#pragma once

#include "console/forms/form.h"
#include "console/layout/cuebirddesign.h"
#include "console/shell/consolestate.h"

#include "common/commandpacket.h"
#include "console/calls/rightstable.h"
#include "console/clocks/clocksource.h"
#include "console/clocks/eventclock.h"
#include "console/clocks/showschedule.h"
#include "console/data/backlogfile.h"
#include "console/data/callerlogbacklog.h"
#include "console/lines/linelink.h"
#include "console/link/afterturn.h"
#include "console/link/buslinkstate.h"
#include "console/link/keptcalls.h"
#include "console/link/nextcallwait.h"
#include "console/link/receivebuffer.h"
#include "console/link/winsock.h"
#include "console/serial/commcontrol.h"
#include "console/serial/directreports.h"
#include "console/serial/switchconsole.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/settingsfile.h"
#include "platform/clocksetter.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace cuebird {
class AboutBox;
class CBClientClass;
} // namespace cuebird
class BusClientClass;
class CBServerProxy;
class ClockSetter;
class ClockSource;
class SerialInputProxy;
class QDBusMessage;
class LoginForm;
class WinsockOptions;
class DisplayOptionForm;
class Form2;
class Form4;
class FlashMessA;
class PacedUpdate;
class LogDataForm;
class DatabaseViewer;
class Form3;
class DialForm;
class HotKeyFilter;
struct ClockSetResult;
class Keyring;
struct CallMode;
class NetCallRetry;
class QTimer;
class QDBusConnection;
class QDBusServiceWatcher;
class Standby;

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
    DisplayOptionForm &displayOptionForm() { return *m_displayOptions; }

    // Row 10 and up are made at run time: this connects the events of row i's controls.
    void connectRowEvents(int i);

    // ---- Console shell: start-up
    // The main window's load: the whole console start-up. `commandLine` is the program's
    // command line, compared whole ("D" debug mode, "E" lines in use elsewhere).
    void Form_Load(const QString &commandLine);
    bool startupDone() const { return m_startupDone; }
    void MakeIdentity();
    ShowSchedule &schedule() { return m_schedule; }
    const ShowSchedule &schedule() const { return m_schedule; }

    // ---- Console shell: settings record, keyring, user profile
    void SaveSettingsMenu_Click();
    void SetFileSettings();
    QByteArray PrepareUserData(const QByteArray &name);
    void SendUserProfile(const QByteArray &name);
    void SetUserProfile(const QByteArray &profile);
    void UserProfileTimer_Timer();
    bool NumToBool(const QByteArray &text) const;
    QByteArray ReturnByte(bool value) const;
    // The password store; the desktop's own unless a test puts another in place (not owned).
    void setKeyring(Keyring *keyring);
    Keyring &keyring();

    // ---- Console shell: windows, exit
    void OptionsButton_Click();
    void AboutCuebird_Click();
    void ExitMenu_Click();
    // The main window's unload: saves and tells the server while the link is live, then ends.
    void Form_Unload();
    // Whether a link to the server is live as the exit runs: the TCP lamp is green, or Linehub
    // holds the bus link's registration. Only then does the exit save the settings.
    bool LinkLiveAtExit() const;
    void Form_GotFocus();
    // SIGTERM and SIGINT: the exit, without questions.
    void TerminateWithoutQuestions();
    // What ending the program does (tests record it); by default the process ends at once.
    void setEndProgram(std::function<void()> end);
    // The splash the program's entry shows is this window's about window while it is open. It
    // closes when this window is shown.
    void AdoptAboutBox(cuebird::AboutBox *splash);
    // The status the program ends with (0, or 1 when the exit could not save the settings).
    int exitStatus() const { return m_exitStatus; }
    bool ended() const { return m_ended; }
    // Shows a condition in the message window, placed on the main window.
    void ShowMessage(const QString &text);
    // Closes the message window when it still shows `text` (a condition that has passed).
    void WithdrawMessage(const QString &text);
    // Shows `text` (and what the user can do about it) in a message window of its own, modal
    // over every window of the console, with one button, "Ok", pressed by Enter or a click
    // (it takes no letter from the main window's menus), whose closing ends the program at
    // once, without the exit (a user without any studio group). Packets and timers go on
    // meanwhile; the exit does not run while it shows (a SIGTERM ends the program as its
    // closing does). The message window goes on showing whatever comes later (the link's
    // reconnect prompt among them), and answering that ends nothing.
    void ShowEndingMessage(const QString &text);
    MyMsgbox *endingMessageBox() const { return m_endingBox; }
    bool endingMessageUp() const { return m_endingBox && m_endingBox->loaded(); }
    // The link watchdog's question, with "&Cancel" and "&Reconnect".
    void ShowReconnectPrompt();
    MyMsgbox *messageBox() const { return m_messageBox; }
    void MessageTimer_Timer();

    // ---- Server link: the TCP socket, the receiver and the one sender (console/link)
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void CheckWinsPort();
    void WinsTimer_Timer();
    // True once the socket is connected, false after the connect wait's five seconds.
    bool ConnectWait();
    // Sends one command packet: pending input first, then the packet, then its debug record.
    // Throws PlatformError (SocketNotConnected when the socket is not connected).
    void SendCommandPacket(const CommandPacket &packet);
    // Closes the socket and connects anew to its remote host and port: a new connection starts
    // with an empty receive buffer.
    void ConnectAnew();

    // ---- Server link: choosing TCP, the logins and the registration burst
    void WinsockMenu_Click();
    int PasswordA(bool noCredentials);
    int PasswordB();
    // A login request is waiting for its reply: OK, Connect and Reconnect do nothing meanwhile.
    bool loginInProgress() const
    {
        return m_loginInProgress || m_loginRequest != LoginRequestKind::None;
    }
    // The run of a login button (OK, Connect, Reconnect): false, and nothing marked, while a
    // login is in progress.
    bool startLoginRun();
    void endLoginRun() { m_loginInProgress = false; }
    QString ReturnStudioGroupName() const;
    void SockConnecter(int ConnectMode);
    // The caption while the console works for a studio group.
    void StudioCaption();
    // Limits of the login waits (tests shorten them): normal and in debug mode.
    void setLoginWaitLimits(int ms, int debugMs);
    // What the server sent and the link has not handled yet.
    const ReceiveBuffer &receiveBuffer() const { return m_receiveBuffer; }
    // True when `step`, which waits for a packet of the server, was asked for inside a packet
    // turn: it is kept and runs once the turn is over; false when the caller goes on now.
    bool StartsAfterTurn(std::function<void()> step);

    // ---- Server link: the login window, the address window and reconnection
    void LoginTimer_Timer();
    void MyMsgbox_ReconnectButton_Click();
    // The message window that is the current one was closed.
    void MyMsgbox_Unloaded(MyMsgbox *box);
    // The windows, loaded on first use.
    LoginForm &loginForm();
    LoginForm *loginFormIfLoaded() const;
    WinsockOptions &winsockOptions();
    WinsockOptions *winsockOptionsIfLoaded() const;
    // F7: the login window, to change the user.
    void ChangeUser();

    // ---- Server link: watchdog and time synchronisation
    void SyncTimeTimer_Timer();
    // Whether a link that went (or stopped answering) is to be asked about; it is not again.
    bool linkToAskAbout();
    // The clock setter (the system's unless a test puts another in place; not owned) and the
    // clock the link reads (the system clock unless a test sets one; not owned).
    void setClockSetter(ClockSetter *setter);
    ClockSetter &clockSetter();
    void setLinkClock(const ClockSource *clock);
    const ClockSource &linkClock() const;

    // ---- Server link: the callback object of the bus link
    cuebird::CBClientClass &clientCallback() { return *m_clientCallback; }
    // The line times of the studio, read with it or again for the calls kept through a relink,
    // asked at `askedAtMs` (the kept calls' clock).
    void noteLinkTimes(const LineTimes &times, qint64 askedAtMs);
    // Over TCP, when the times reply being handled was asked; -1 outside one.
    qint64 timesReplyAskedMs() const { return m_timesReplyAskedMs; }
    qint64 keptCallsNow() const { return m_keptCalls.now(); }
    // The call on row `row` as the caller-data window knows it: a number that changes whenever
    // the row's call ends or the rows are emptied, and comes back with a call given back.
    // A row's first call has a number of its own, which no call that ends gives a row.
    quint64 rowCall(int row) const
    {
        return m_rowCalls.value(row, (quint64(1) << 62) + quint64(row));
    }
    // The caller-data window's store for call `callNumber` while the relink's rule has not
    // decided it: kept with the call. False when the call is not kept.
    bool storeInKeptCall(quint64 callNumber, const KeptCalls::FieldChanges &changes);

    // ==== Server link: the bus link, access rights, the studio-group change and the phone
    // system's packets (console/link: cuebird_network.cpp, cuebird_rights.cpp,
    // cuebird_groupchange.cpp, cuebird_orbit.cpp) ====
    // "&Network": the link to Linehub on the bus, and its end.
    void NetworkConnectionOption_Click();
    void NetworkDisconnect();
    void RefreshStudioNames();
    // The bus the link reaches Linehub on: the session bus unless a test gives an address.
    void setBusAddress(const QString &address) { m_busAddress = address; }
    // `SerialInputObject`, `CBServerObject` and `ClientCallback` while the bus link holds them,
    // else nullptr. The senders of the other subsystems write through `SerialInputObject`.
    SerialInputProxy *serialInputObject() const { return m_serialInputObject.get(); }
    CBServerProxy *cbServerObject() const { return m_cbServerObject.get(); }
    BusClientClass *busClientCallback() const;
    // `SerialInputObject` for a call that needs it: without it the call fails with "Object
    // variable or With block variable not set".
    SerialInputProxy &serialInput() const;
    // This console's callback registered with `CBServerObject` for studio group `group`, or
    // dropped; False when Linehub refuses. Without the objects the call fails as above.
    bool AddBusRegistration(qint16 group);
    bool DropBusRegistration(qint16 group);
    // The studio's line states, Pod type (and its menus) and line labels read over the bus,
    // each read as one `step` of the caller's error handling.
    void ReadBusStudio(const std::function<void(const std::function<void()> &)> &step);
    // A change of studio group, before the group changes: the rows' calls are the old
    // studio's, kept for the relink's rule (which ends them at the new studio's first pass,
    // each logged once as last seen), and the rows start empty for the new studio.
    void LeaveStudioRows();
    // The bus link is being made: no registration can be dropped or made for a change of group
    // now. A group chosen meanwhile waits for the link, and the user is told; the group the
    // link is made for, chosen again, withdraws the one waiting.
    bool BusLinkBeingMade() const;
    void GroupChosenWhileLinking(int group);
    bool GroupWaitsForLink() const { return m_groupAfterLink != 0; }
    // The Studio Group item of the current group checked, the others not.
    void MarkStudioGroupItems();
    // The menus that depend on the studio's Pod type, as the bus link sets them.
    void SetBusPodTypeMenus();
    // The row labels from the server's line names (`GetLineNumbers`): each row's field when
    // "&Line Names" is checked, else its number.
    void SetBusLineLabels(const QByteArray &names);
    // The access-rights requests (24, 25) and the server's forced change of group.
    void RequestAccessRights(int group);
    void RequestFirstUnblocked();
    void timForceGroupChange_Timer();
    // A studio group chosen in the menu.
    void StudioGr_Click(int Index);
    // The phone system's server: the phone-set list request and the announced shut-down.
    void GetPhones_Timer();
    void ShutDownTimer_Timer();
    QTimer *timForceGroupChange = nullptr;
    QTimer *GetPhones = nullptr;
    QTimer *ShutDownTimer = nullptr;

    // ---- Call control's and the layout's procedures that the link calls
    void UCommand(const QByteArray &text);
    void RedefineScreen();
    void SetEnabledDisabled();

    // ---- Serial links
    void Comm1_OnComm();
    void Com1_Click();
    void Com2_Click();
    void Com3_Click();
    void Com4_Click();
    void PortOn_Click();
    void Off_Click();
    void RemoteCom1_Click();
    void RemoteCom2_Click();
    void RemoteCom3_Click();
    void RemoteCom4_Click();
    void RemoteOn_Click();
    void RemoteOff_Click();
    void Line20Mode_Click();
    void Comm2_OnComm();
    void SwitchConsoleTimer_Timer();
    // The two cadence bytes of lamp position `Index`; empty when the lookup fails.
    QByteArray GetCadence(int Index);
    // The direct link's start-up exchange with the Pod, whole ("&On", a port choice) or step by
    // step (the console's start-up runs each step as one of its statements). An exchange that
    // "O&ff", another port choice or a server link overtook ends at its next wait.
    enum class PodExchangeResult { Linked, NoReply, Overtaken };
    PodExchangeResult PodExchange();
    int BeginPodExchange();
    PodExchangeResult PodExchangeProbe(int run);
    void PodExchangeReopen();
    bool PodExchangePasses(int run);
    void PodExchangeQueries();
    // `DirectRxBuffer`, the direct link's receive buffer.
    const QByteArray &DirectRxBuffer() const;
    // The switch console's port and its lamp timer (250 ms).
    CommControl *Comm2 = nullptr;
    QTimer *SwitchConsoleTimer = nullptr;
    // The dial pad's key `Button` pressed from the switch console (call control's dial window).
    void DialPadKey(int Button);

    // ---- Console call control: modes, phones, rights
    void StudioMode_Click();
    void ScreenerMode_Click();
    void PassiveMode_Click();
    void CheckPassiveState();
    void RemoteNext_Click();
    void MitelPhone1_Click();
    void MitelPhone2_Click();
    void SetRights();
    QString GetPhoneText() const;
    // The main window's hot keys (key code and shift state as the platform gives them).
    void Form_KeyDown(int KeyCode, int Shift);
    // Bit n (1 to 8) of the one character given; False, traced, for anything else.
    bool GetBit(const QByteArray &character, int n) const;
    // Whether the rights in force allow a control of the rights table (all until rights come).
    bool RightsAllow(RightsItem item) const { return m_rightsGate.allows(item); }
    const RightsGate &rightsGate() const { return m_rightsGate; }
    // A phone set of the Orbit phone system chosen in "&Orbit Phones".
    void OrbitPhone_Click(int Index);
    // The dial pad while it is open.
    DialForm *dialForm() const;

    // ---- Clocks: the "&Time Clocks" menu, the show data entries, the warning looks
    void Clock_Click();
    void SyncTimeMenu_Click();
    void TimeOffsetMenu_Click();
    void EventClockMenu_Click();
    void TimeClockMenuItem_Click();
    void DigiClock_Click();
    void WarningTime1Menu_Click();
    void WarningTime2Menu_Click();
    void ShowData_Click();
    void ServerShowData_Click();
    // The count-down's warning looks, run at every new count-down text.
    void CountDownTime_Change();
    void Timer2_Timer();
    // The blink of the event clock, every 500 ms while on.
    QTimer *Timer2 = nullptr;
    // The set-time window and the schedule editor while they are open.
    Form3 *form3() const;
    Form2 *form2() const;

    // ---- Screen layout: columns and layout timers
    void CreateCollection();
    void NewColumnSetup();
    void SetDisplayOptions(bool keepLineChecks);
    void RefreshColumnOrder();
    void TextGrowToggle_Click();
    void PodLineNumMenu_Click();
    void StudioLinNumMenu_Click();
    void ArmSetStateTimer();
    void StartLabelMoveTimer();
    // The row labels of display item k + 1 (k = 1 time ... 11 user field).
    const ControlArray<Label> &ColumnLabels(int k) const;
    // The column model: the marks after a resize.
    void MarkerPointTimer_Timer();
    // Each shown column's header over its labels on the first shown row (the last step of
    // the column arrangement; the screen rebuild's close runs it too).
    void PlaceColumnHeaders();
    // The header labels in design order, and those of the shown columns in display order.
    QList<Label *> ColumnHeaders;
    QList<Label *> DisplayedHeaders;
    QTimer *MarkerPointTimer = nullptr;
    // Line names as a line-names reply gives them: the column's width, alignment, header and
    // each row's caption (the caller arranges the columns).
    void SetLineNameColumn(const QByteArray &names);
    // The display-options window: its menu action and the width boxes kept current.
    void DisplayDataOptionsMenu_Click();
    void timResize_Timer();
    void Form_Resize();
    QTimer *timResize = nullptr;

    // ---- Screen layout: the screen rebuild, the shown rows and the window size
    // (console/layout: cuebird_rebuild*.cpp, cuebird_visiblerows.cpp, cuebird_windowsize.cpp)
    void RefreshVisibleRows();
    void SetPictureAutoOn();
    void SetPictureAutoOff();
    void SetToRoot(qint16 Rows);
    void ResetCuebirdSize_Click();
    void SetStateTimer_Timer();
    void LabelMoveTimer_Timer();
    void GreyScreenOption_Click();
    void SetLabels();
    void CheckTopSize();
    // The column model's widths of every row's labels (the columns' subsystem).
    void SetFieldWidths();
    // The wait window shown while the main window is hidden for a re-layout.
    Standby &standby();

    // ---- Caller data and flash messages (console/data)
    void AutoDataEntry_Click();
    // Opens the caller log named by the data control; a missing file, or one that holds no
    // caller log, throws FileNotFound. A log that is there but cannot be read now (another
    // program holds it locked, its disk is full, an I/O error) keeps its name: the user is told
    // why, once, and calls that end meanwhile go to it as to any caller log.
    void Data1_Refresh();
    void LogDataForm_UserCheck_Caption(const QString &title);
    void CreateDatabase(const QString &path);
    void DatabasePathMenuItem_Click();
    void LogDataOptionsMenu_Click();
    void ShowDatabaseMenuItem_Click();
    // The caller log's file for a database name, matched without regard to case.
    QString CallerLogPath(const QString &name) const;
    // The windows of caller data: the caller-data window and the viewer while open, the log
    // options (loaded on first use), the flash-message window (loaded once per run).
    Form4 *form4() const;
    DatabaseViewer *databaseViewer() const;
    LogDataForm &logDataForm();
    LogDataForm *logDataFormIfLoaded() const;
    FlashMessA &flashMessA();
    FlashMessA *flashMessAIfLoaded() const;
    // The studio message line and its input line.
    void Text1_DblClick();
    void Text1_KeyPress(int &KeyAscii);
    void Text2_KeyPress(int &KeyAscii);
    void Text2_LostFocus();
    // Sends one flash message over the links whose marks are set, with the retries of a press;
    // an unconnected socket shows its message.
    enum class FlashSendResult { Sent, NotConnected, Failed };
    FlashSendResult SendFlashMessage(const QByteArray &senderName, const QByteArray &displayText,
                                     qint32 backColor, qint32 foreColor, const char *where);
    // The flash-message window's own message on this console's message line, at once.
    void EchoFlashMessage(const QString &text, qint32 backColor, qint32 foreColor);
    void MessageLineCaretToEnd();
    // A text box's text with its line breaks as CR LF, as messages carry them.
    static QByteArray WireLineBreaks(const QString &text);

    // ---- Controls of the platform on the main window
    CommControl *Comm1 = nullptr;
    Winsock *Winsock1 = nullptr;
    QTimer *MessageTimer = nullptr;
    QTimer *UserProfileTimer = nullptr;
    QTimer *LoginTimer = nullptr;
    QTimer *WinsTimer = nullptr;
    QTimer *SyncTimeTimer = nullptr;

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
    // The one way out for a line command: over the link whose mark is set when it is called
    // (the bus, the TCP socket, or the direct Pod port when open). `hybrid`: 0 main, 1
    // conference, 255 none. A failure left after the retries goes to the caller.
    void PhoneCommand(const QByteArray &cmd, int hybrid);
    void NextBarDisable_Click();
    void RemoteNextTimer_Timer();
    // The command the call buttons hand to PhoneCommand.
    QByteArray PendingCommand;
    // Repeats "X" every 30 s while remote next is on.
    QTimer *RemoteNextTimer = nullptr;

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
    // The link's sender and server object (not owned); nullptr puts back the window's own:
    // its socket, and no server object on the bus.
    void setLineLink(LineLink *link);
    // The display pass: armed by the link after the line state changed.
    void Timer4_Timer();
    void WriteCallerLogEntry(int Index);
    // The caller log entry of `record` (name, city and comments as given), written to the chosen
    // log; the record's date is set and, once written, `LoggedAs`.
    void WriteCallerRecord(CallerRecordData &record, const QByteArray &name, const QByteArray &city,
                           const QByteArray &comments);
    // ---- The caller log's writer (console/data)
    // Writes the row of a call that ended into the caller log at `path`. A log that cannot take
    // it, for whatever reason, keeps the row (the user is told how many calls wait and why)
    // and `CallerLogRetry` writes it when the log can take it. True: only the user gives a call
    // up.
    bool LogCallerEntry(const QString &path, const CallerLogEntry &entry);
    // Starts a pass over the kept rows unless one is under way.
    void CallerLogRetry_Timer();
    // One turn of the pass: rows are written, one connection per log for the whole pass,
    // until the turn's time is used; the next turn runs after the events waiting.
    void CallerLogPass_Turn();
    // At the exit: one last try, then the rows still unwritten are kept in the console's
    // folder for the next start, traced and, unless the exit runs for a signal, told before
    // the window goes. True (and the exit status 1) when calls stay unwritten.
    bool TellUnwrittenCallerLog();
    // At the end: every connection of the console to a caller log writes its write-ahead log
    // into the file and closes, so the log file alone holds every call.
    void CloseCallerLogs();
    // At the start: this console's file of kept calls is taken, and the calls kept by earlier
    // runs (its own file's and those of files no console holds) are written first, in order,
    // once each, behind the window; a call of this run waits behind them.
    void TakeUpBacklogFiles();
    // The user chose the caller log at `path`: calls kept for a log that is gone or refuses
    // them for good go to it.
    void CallerLogChosen(const QString &path);
    // Rows of calls kept for a caller log that could not take them.
    const CallerLogBacklog &callerLogBacklog() const { return m_callerLogBacklog; }
    // This console's file of kept calls.
    const BacklogFile &backlogFile() const { return m_backlogFile; }
    QTimer *CallerLogRetry = nullptr;
    QTimer *CallerLogPass = nullptr;
    void Timer5_Timer();
    void SetStatusText(int Index);
    void DrawMark(int Index);
    void KappaPictureSet(int Index, int Icon1, int Icon2);
    // A row is shown while its keys are. Its caller icons go with it: hidden with the row, those
    // the display had shown come back with it, and the display shows none on a hidden row.
    bool rowShown(int Index) const;
    void hideRowIcons(int Index);
    void showRowIcons(int Index);
    // The icon is hidden only because its row is.
    bool iconHeldBack(const ImageControl *icon) const;
    // The thirteen row-field arrays in design order.
    QList<ControlArray<Label> *> ColumnLabelSets();
    // The field arrays of the shown columns in display order (the column model keeps it; all
    // thirteen in design order until it does).
    QList<ControlArray<Label> *> DisplayedColumns;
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
    QTimer *Timer1 = nullptr;
    // The hands: lines on the real-time face, and the counter hand on the event face with its
    // copy on the red face.
    LineControl *SecondHand = nullptr;
    LineControl *MinuteHand = nullptr;
    LineControl *HourHand = nullptr;
    LineControl *CounterHand = nullptr;
    LineControl *RedHand = nullptr;

    // ==== Procedures of call control and caller data that the tick and the rows call ====
    // Call control's next-caller choice, run at the end of every tick.
    void FindNext();
    // The caller-data window: the opener has set DataEntryLine; sets its caption and shows it.
    void ShowForm4(const QString &Caption);

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // ---- Call control: modes, passive mode, rights, hot keys
    void setUpModesAndKeys();
    void connectOrbitPhone(int index);
    void SendModeNotice(bool producer);
    // "R" to the Pod, the mark off and the 30 s repeat stopped, when remote next is on.
    void SwitchRemoteNextOff();
    void setCentreButton(PictureBox *button, bool enabled);
    void setDropHold(PictureBox *button, bool enabled, bool large);
    void setRowKeys(ControlArray<ImageControl> &keys, bool enabled);
    void setDropHoldWidths(double width);
    int CallerIconKind(const ImageControl *icon) const;
    void ApplyRight(const RightsRow &row, bool bit);
    void ToggleTypingBox();
    void ShowRowCallerData(int row);
    RightsGate m_rightsGate;
    HotKeyFilter *m_hotKeys = nullptr;
    QPointer<DialForm> m_dialForm;
    void connectShellEvents();
    void connectLinkEvents();
    QString StartupCaption(bool talent) const;
    SettingsRecord SettingsDefaults() const;
    SettingsRecord CurrentSettingsRecord(bool forExit) const;
    void WriteSettingsRecord(bool forExit);
    SettingsFile &settingsFile();
    QString settingsPath() const;
    QString noNameSchedulePath() const;
    void FallBackToNoNameSchedule();
    void OpenProfileSchedule(const QByteArray &field);
    void PlaceInOrderList(int position, const QString &caption);
    void SetOrderListEntry(int position, const QString &text);
    QString KeyringServer() const;
    void LoadConsolePassword();
    void MoveFilePassword(SettingsFile &file, const SettingsFile::Read &read);
    void StorePasswordInKeyring(bool wait);
    bool ExitStep(const std::function<void()> &step, QString *why = nullptr);
    void EndProgram();
    MyMsgbox *LoadMessageBox();
    // The start-up's word about a file it cannot use, once, naming the file and the reason.
    void TellStartupProblem(const QString &text);
    // Opens the schedule file at start-up; one that cannot be used is told and NoName.txt
    // taken instead (`saved`: the settings named it), or none at all when NoName.txt fails too.
    void OpenStartupSchedule(const QString &path, bool saved);
    // Traces, as `where`, a schedule file that is not 42 whole records (an empty one is new).
    void TraceScheduleShape(const char *where) const;
    // ---- Server link: the handlers of the packets the server sends
    // Reads what arrived, as far as the receive buffer has room; false when nothing was read.
    // Throws PlatformError when bytes without an end mark passed the cap and were dropped.
    bool TakeArrivedBytes();
    // One turn of the receiver: what has room is read and the packets then held are handled;
    // while a backlog lasts, the next turn follows once other events have run.
    void ReceiveTurn();
    QTimer *m_receiveMore = nullptr;
    AfterTurn m_afterTurn;
    QTimer *m_afterTurnTimer = nullptr;
    void DispatchPacket(const CommandPacket &packet);
    void PasswordAReply(const CommandPacket &packet);
    void PasswordBReply(const CommandPacket &packet);
    void LoginReplyRights(const QByteArray &buffer, bool replyIsB);
    bool GroupStepWillAsk(bool replyIsB) const;
    int LoginRequest(bool passwordA, bool noCredentials);
    void LineStatusTableReply(const CommandPacket &packet);
    void StudioNamesReply(const CommandPacket &packet);
    void StudioStatusReply(const CommandPacket &packet);
    void TimesReply(const CommandPacket &packet);
    void PodTypeReply(const CommandPacket &packet);
    // The menus that follow the studio's Pod type, for both links: `MitelOption` or the phone
    // system's menu, and no remote next call on types 2 and 4.
    void fitPodTypeMenus();
    void stopRemoteNext();
    void LineNumbersReply(const CommandPacket &packet);
    void CallerDataPush(const CommandPacket &packet);
    void LineStatusPush(const CommandPacket &packet);
    void FlashMessagePush(const CommandPacket &packet);
    void NextCallPush(const CommandPacket &packet);
    void TimeSyncReply(const CommandPacket &packet);
    void AccessRightsReply(const CommandPacket &packet);
    void FirstUnblockedReply(const CommandPacket &packet);
    void AllowedGroupsReply(const CommandPacket &packet);
    void OrbitPhoneList(const CommandPacket &packet);
    void ServerNotice(const CommandPacket &packet);
    void ShutdownNotice(const CommandPacket &packet);
    void ShowDataPush(const CommandPacket &packet);
    void connectStudioGr(MenuItem *item, int index);
    void connectBusLinkEvents();
    // Lets the bus link's objects go (the callback object once its handlers have returned).
    void ReleaseBusObjects(bool serialInput, bool serverAndCallback);
    // The bus link watches Linehub's name on its connection: its leaving is told, its return
    // registers the console again.
    void WatchLinehub(const QDBusConnection &connection);
    void StopWatchingLinehub();
    void Linehub_Left();
    void Linehub_Back();
    // The name passed from one of Linehub's connections to another in one step (Linehub
    // replaced its bus connection): a leave followed by a return.
    void Linehub_OwnerChanged(const QString &service, const QString &oldOwner,
                              const QString &newOwner);
    // Linehub applied its configuration: every registration is gone, this console's too.
    void Linehub_Applied();
    // Linehub gave this console's registration up (its word, or the link's check).
    void Linehub_Dropped();
    // The bus link holds no registration now: the rows let the studio go, the lamp turns red
    // and `word`, unless empty, is told.
    void BusLinkLost(const QString &word);
    // While linked by "&Network", the link asks Linehub every few seconds, without waiting,
    // whether it still holds the registration, as the TCP link's watchdog checks its link.
    void connectBusCheck();
    void BusCheck_Timer();
    static constexpr int BusCheckIntervalMs = 5000;
    QTimer *BusCheckTimer = nullptr;
    QPointer<QDBusServiceWatcher> m_linehubWatcher;
    // "&Network" made by the user (or the start-up), or by the link itself while "&Network" is
    // the chosen link and the console is not registered (`again`): that one never starts
    // Linehub, never clears the mark and tells the user nothing but once.
    void LinkOnTheBus(bool again);
    // While "&Network" is the chosen link and no registration holds, the link tries again
    // every few seconds; once one holds, the word of the trouble is withdrawn.
    void BusLinkSettled();
    void BusRelink_Timer();
    void TellBusLinkDown(const QString &text);
    void BusLinkFailed();
    void TellLinehubLost();
    // The studio's next call pushed by Linehub (a row, or -1 for none), by either link: while
    // the link has not read the studio's line states yet it is held and marked once they are
    // known (on stale states it would look free); true when held so.
    bool HoldPushedNextCall(int row);
    // A registration was asked for, by either link: the console's own choice of a next caller
    // waits for the studio's.
    NextCallWait m_nextCallWait;
    void connectBusRelink();
    static constexpr int BusRelinkIntervalMs = 3000;
    QTimer *BusRelinkTimer = nullptr;
    // The bus link's state: its registration, its work, the word told.
    BusLinkState m_busLink;
    // The calls on the rows when a server link was lost and is made again (an apply, Linehub
    // giving the console up or leaving the bus, a TCP link made again); the first pass of the
    // studio read anew, and the first caller data after it, give each back to the row where it
    // is the same call (`KeptCalls`): the call goes on, and is logged with them at its end. A
    // call not found again is logged as it stood when the console last saw it. Where Linehub
    // may have lost its caller data (`dataMayBeLost`), a call found on its own row while Linehub
    // has none for the line gets its data back from this console, as the caller-data window's
    // "&Exit" sends them.
    KeptCalls m_keptCalls;
    // The studio the kept calls are of, as they know it.
    QString keptCallsStudio() const;
    void keepCallsForRelink(bool dataMayBeLost);
    void giveKeptCallsBack();
    void giveKeptCallBack(int row, const KeptCalls::Call &call);
    // The row holding call `callNumber` holds it no more.
    void endRowsOfCall(quint64 callNumber);
    void logEndedKeptCalls();
    // A later pass looks for the calls kept late (Linehub may not have read its Pods yet).
    void giveLateKeptCallsBack();
    // The rows whose caller data go back to Linehub (with the data sent), after the event that
    // found them.
    QList<std::pair<int, QByteArray>> m_callerDataToGiveBack;
    void GiveCallerDataBack();
    // The caller fields given back per row, until Linehub's push of them comes back. Given back
    // as the line went free, Linehub stored them after the free emptied the line's data: they
    // belong to no call and are cleared there again (`ClearGivenBackOnAFreeLine`).
    // Each with the moment the rule decided the call was the row's: a line whose state changed
    // since holds another call, or the same call moved on, as far as the console can tell.
    struct GivenBack {
        std::array<QByteArray, 10> fields;
        qint64 decidedMs = -1;
    };
    QHash<int, GivenBack> m_givenBack;
    // The moment each row's give-back waiting in `m_callerDataToGiveBack` was decided.
    QHash<int, qint64> m_giveBackDecidedMs;
    void ClearGivenBackOnAFreeLine(int row, const std::array<QByteArray, 10> &fields);
    // The row's line changed state after the given-back call was decided: the data are not
    // the line's call's. They are withdrawn at Linehub (`posted`) and the call ends, logged
    // once with them.
    void WithdrawGivenBack(int row, const std::array<QByteArray, 10> &fields, bool posted);
    bool lineChangedSince(int row, qint64 ms) const;
    qint64 m_timesReplyAskedMs = -1;
    // The moment the newest line states the rows show were handled (a push, a reply, or the
    // moment the bus read was asked): a pass shows the calls as they were then.
    KeptCalls::Moment m_statesMoment;
    // Takes `states` as the line-status string, noting each line whose state changed.
    void TakeLineStates(const QByteArray &states);
    void noteLineState(int row, char letter);
    // A kept call's times read over the bus, without waiting: the answer is handled when it
    // comes, in its turn. The link it was asked on (`m_busTimesLink`) must still be the link.
    // The studio group chosen while the bus link was being made (0: none): the try takes it
    // before it registers, or the change is made once the link holds.
    int m_groupAfterLink = 0;
    QString GroupWaitText(int group) const;
    void TakeGroupChosenWhileLinking();
    void ChangeToGroupChosenWhileLinking();
    quint64 m_busTimesLink = 0;
    bool m_busTimesOpen = false;
    void BusTimesAnswered(const QDBusMessage &reply, quint64 link, qint64 askedAtMs, qint16 group);
    // Posts caller data `text` for `row` to Linehub over the links in use, failures traced
    // under `where`.
    void PostRowCallerData(int row, const QByteArray &text, const char *where);
    // The caller fields a row shows (Linehub's caller data for its line), and their labels in
    // caller-field order.
    KeptCalls::Fields ShownCallerFields(int row) const;
    // The line-status string is the link's own: its line states have come (a TCP link starts
    // from the string it had) and a bus link holds its registration.
    bool LinkStatesIn() const;
    std::array<Label *, 10> CallerLabels(int row) const;
    // The moment the console saw its rows' calls through a live link, for the kept calls: a
    // display pass, or the moment a time request or registration check was asked whose answer
    // came (an answer handled late tells nothing of what happened after it was given).
    using LinkMoment = KeptCalls::Moment;
    LinkMoment linkMomentNow() const;
    void noteLinkSeen(const LinkMoment &at);
    // A kept call waits while Linehub reads its line: the times are read again.
    void ReadTimesForKeptCalls();
    // Each row's call number for the caller-data window, and the last one given.
    QHash<int, quint64> m_rowCalls;
    quint64 m_lastCallNumber = 0;
    void rowCallEnded(int row) { m_rowCalls[row] = ++m_lastCallNumber; }
    // The rows whose held line of a 30-line Pod shows ready only by its caller data: made so by
    // the caller data's push, or by the last pass.
    QSet<int> m_readyByData;
    // The studio the rows were last read for (its group and name). When an apply has put
    // another studio at the group, the rows' calls are not its lines' calls: the first pass of
    // the new studio compares its states with none of them (no ring put off, no call ended or
    // logged, no choice of a next call made on them).
    qint16 m_rowsGroup = 0;
    QString m_rowsStudio;
    void forgetAnotherStudiosCalls();
    // The line states are in: a next call held while they were unread is marked now, by the
    // rule for pushed marks.
    void MarkHeldNextCall();
    void LampGreen();
    void SetLamp(const QColor &colour);
    // Every row emptied of its call, as a console that has no studio yet shows them: no letter,
    // times, caller data, marks or icons, no next call. No call ends by it (nothing is logged
    // or sent): the link, not the line, went.
    void EmptyRows();
    void ClockSet(const ClockSetResult &result);
    // Shared by the TCP pushes and the callback object.
    friend class cuebird::CBClientClass;
    bool IsRow(int row) const;
    void ShowCallerData(int row, const QByteArray &data);
    void ClearCallerLabels(int row);
    // A line state handled for `row` that no pass has drawn yet (another letter, or a free
    // and a new state since the row's last pass).
    bool RowStateDue(int row) const;
    // Caller data came for `row`: a pass due for its row runs first.
    void DrawStateBeforeData(int row);
    // Line states pushed by Linehub (the whole string): a line they show free or in a call is
    // noted, so the next pass ends the row's call even when it saw neither the call nor its end.
    void TakePushedLineStates(const QByteArray &states);
    void MarkNextCall(int row);
    // Linehub says the studio has no next call: the marked row gets its own look back.
    void ClearPushedNextCall();
    void ShowFlashMessage(const QString &text, qint32 backColor, qint32 foreColor, bool caretToEnd);
    // ---- Serial links
    void setUpSerialLinks();
    bool PodExchangeOvertaken(int run) const;
    void ActOnDirectReport(int row, char letter);
    void PressSwitchKey(const SwitchKey &key);
    void OpenSwitchConsolePort();
    void ComN_Click(int n);
    void RemoteComN_Click(int n);
    int m_podExchangeRun = 0;
    DirectReportScanner m_directRx;
    // A receive event inside a scan (a row's action let events run) leaves its bytes to it.
    bool m_directScanRunning = false;
    bool m_directScanAgain = false;

    // ---- Line display and clock tick
    void setUpLineDisplay();
    void setUpClockTick();
    void displayRow(int i);
    // Rows whose line a push showed free since the row's last pass, and those a push showed
    // in a call (its letter).
    QSet<int> m_freedUnshown;
    QHash<int, char> m_takenUnshown;
    // Rows whose shown caller data another sender pushed while their line was busy: Linehub
    // empties a line's data when it goes free, and pushes nothing for that.
    QSet<int> m_pushedWhileBusy;
    // Rows whose caller data came before the link's first line states (the string the link
    // started from is no state of Linehub's), and the rows whose line the link's times, asked
    // after those data, read busy: a line that such times read busy and the first states show
    // free went free after the data came, and Linehub emptied them with the free.
    QSet<int> m_pushedBeforeStates;
    QSet<int> m_busyByTimes;
    // Marks the row's letter in pushed line states for the row's next pass.
    void notePushedLetter(int row, char letter);
    void passStep(const std::function<void()> &step);
    void closeCall(int i, const QByteArray &previous, const char *airLetters);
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
    std::unique_ptr<WindowLineLink> m_windowLineLink;

    // ---- Call control
    void setUpCallControl();
    LineLink &lineLink();
    // PhoneCommand with the packet that goes over TCP in place of the command's own.
    void SendLineCommand(const QByteArray &cmd, int hybrid,
                         const std::optional<CommandPacket> &tcpPacket);
    // CheckWinsPort, then the bytes in one send on the socket, then their dump in debug mode;
    // each step under `retry` when one is given.
    void SendCallPacket(const QByteArray &wire, NetCallRetry *retry);
    // Gives a row that loses the next-call mark its own look: on-air band or white, its state
    // text and its marks. A row the screen does not have is left alone.
    void RemoveNextCallLook(int row);
    bool IsCallRow(int row) const;
    // The row's line is free, by its RowLineLetter: it cannot be the next call.
    bool RowLineIsFree(int row) const;
    // The row's line rings by its RowLineLetter while the row still shows the hold or the
    // ready state the ring followed (the display pass has put the ring off, or not run since).
    bool RowRingsUnshown(int row) const;
    // The row's state letter: on a server link from the server's line-status string where it
    // has the row's slot, else the row's own; '\0' for no letter or no such row.
    char RowLineLetter(int row) const;
    CallMode CurrentCallMode() const;
    QStringList RunningTimeCells() const;
    void SendOrbitCallAction(int action);
    void NextToHybrid(char letter, int selector);
    void DropOrHold(int button, const char *where);
    void ProducerDrop2(const QByteArray &command, int selector);
    void MarkNextCallByHand(int row);
    bool m_passRunning = false;
    bool m_passArmedWhileRunning = false;
    int m_passErrors = 0;
    const ClockSource *m_clock = nullptr;
    SystemClock m_systemClock;
    FailureLatch m_eventClockLatch;
    FailureLatch m_tickLatch;
    FailureLatch m_blinkLatch;
    void blinkIcons(int i, char letter, bool shortPhase);
    // The row whose caller icon the mouse was pressed on and not yet released there; -1 none.
    int m_iconHeldByMouse = -1;

    void connectLayoutEvents();
    void setUpColumns();
    std::optional<std::pair<double, double>> m_markerSeenSize;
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

    // ---- Caller data and flash messages
    void connectDataEvents();
    void connectMessageLineEvents();
    QPointer<Form4> m_form4;
    QPointer<FlashMessA> m_flashMessA;
    // The pace at which received messages reach the message line.
    PacedUpdate *m_messageLinePace = nullptr;
    QPointer<LogDataForm> m_logDataForm;
    QPointer<DatabaseViewer> m_databaseViewer;

    // ---- Clocks
    void connectClockEvents();
    // "&Start" of the set-time window: today at `timeOfDay`.
    void SetClockTime(int timeOfDay);
    void ClockSetter_Finished(const ClockSetResult &result);
    void ClockNotSet(const QString &why);
    QPointer<Form3> m_form3;
    QPointer<Form2> m_form2;
    // The times asked of the setter for the set-time window, until it answers.
    QList<QDateTime> m_clockSetsAsked;

    // ---- Screen layout: the rebuild's stages
    void rebuildScreen();
    void rebuildRows();
    void createRow(int i);
    void destroyRow(int i);
    void putUpStandby(bool letEventsPass);
    void endStandby();
    void loadSkins(int rows, bool lowerOnly);
    ImageControl *loadSkin(ImageControl *holder, const QString &fileName);
    void placeLowerPanel();
    void earlyEnd();
    void tenRowLayout();
    void twentyRowLayout();
    void placeMessageLine();
    // `skinReloaded`: this run loaded a skin (whole or the lower panel's) for its layout.
    void closeRebuild(bool skinReloaded);
    void applySavedSize();
    void showAfterStandby();
    int rowLimit() const;
    QPointer<Standby> m_standby;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;

    ConsoleState m_state;
    std::unique_ptr<DisplayOptionForm> m_displayOptions;

    ShowSchedule m_schedule;
    std::unique_ptr<SettingsFile> m_settingsFile;
    Keyring *m_keyring = nullptr;
    std::unique_ptr<Keyring> m_ownKeyring;
    bool m_passwordFromFile = false;
    QPointer<MyMsgbox> m_messageBox;
    QPointer<cuebird::AboutBox> m_aboutBox;
    // The start-up's splash until the main window first shows.
    QPointer<cuebird::AboutBox> m_splash;
    ReceiveBuffer m_receiveBuffer;
    // Set by the windows' login buttons for their whole run.
    bool m_loginInProgress = false;
    enum class LoginRequestKind { None, PasswordA, PasswordAWithout, PasswordB };
    LoginRequestKind m_loginRequest = LoginRequestKind::None;
    QPointer<LoginForm> m_loginForm;
    QPointer<WinsockOptions> m_winsockOptions;
    ClockSetter *m_clockSetter = nullptr;
    // The system's setter, made when first needed, a child of the window.
    ClockSetter *m_systemClockSetter = nullptr;
    QList<QDateTime> m_clockRequests;
    std::unique_ptr<cuebird::CBClientClass> m_clientCallback;
    // The bus link.
    QString m_busAddress;
    std::unique_ptr<SerialInputProxy> m_serialInputObject;
    std::unique_ptr<CBServerProxy> m_cbServerObject;
    QPointer<BusClientClass> m_busCallback;
    std::function<void()> m_endProgram;
    bool m_startupDone = false;
    bool m_unloading = false;
    bool m_ended = false;
    // The program's status at its end: 1 when the exit could not save the settings or left
    // calls unlogged.
    int m_exitStatus = 0;
    // The exit runs for SIGTERM or SIGINT: nothing is asked or shown.
    bool m_terminating = false;
    // The window whose closing ends the program (a user without any studio group).
    QPointer<MyMsgbox> m_endingBox;
    CallerLogBacklog m_callerLogBacklog;
    // The caller logs that took a row in this run: their connections are closed whole at the
    // end.
    QSet<QString> m_callerLogsTook;
    // The connections of the pass under way over the kept rows, one per log.
    QHash<QString, std::shared_ptr<CallerLog::Connection>> m_passLogs;
    bool m_passUnderWay = false;
    int m_passWritten = 0;
    // This console's file of kept calls, and why the kept calls could not be written to it
    // (empty when they could).
    BacklogFile m_backlogFile;
    QString m_backlogFileFailure;
    // Writes the kept calls to this console's file (removed when none).
    void SaveBacklogFile();
    // Makes the timers of the kept rows' passes.
    void MakeCallerLogTimers();
    // The word that calls wait for their caller log, as last told (empty when none is due),
    // and the logs and reasons it told.
    QString m_callerLogWaitTold;
    QStringList m_callerLogWaitCauses;
    // A row went into a caller log: the marks of trouble already told are cleared.
    void CallerLogTookRows();
    // The log and reason last told by TellCallerLogUnreadable; empty once the log was read.
    QString m_callerLogUnreadTold;
    // Traces that the caller log at `path` cannot be read now and tells the user why, once per
    // log and reason, unless calls already wait for it (their own word tells it).
    void TellCallerLogUnreadable(const char *context, const QString &path,
                                 CallerLog::Failure failure, const QString &error);
    // Tells, brings up to date or withdraws the word that calls wait, from the backlog.
    void TellCallerLogWaiting();
    int m_connectWaitMs = 5000;
    int m_probeWaitMs = 3000;
    int m_loginWaitMs = 20000;
    int m_debugLoginWaitMs = 2000 * 1000;
};
