#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// The console's module-level values, under their own names. Each Cuebird window owns one, so
// consoles running side by side in one process share nothing. Values start as the console's
// design leaves them; the start-up and the server link set most of them again.
struct ConsoleState {
    // The studio's line count: the design's ten rows until a studio status says otherwise.
    qint16 NumLines = 10;

    // Shown rows (the visible-rows pass writes these).
    qint16 VisibleRows = 0;
    qint16 LastShownLine = 0;
    // Design Top, in twips, of each row place, filled by the layouts.
    QList<qint16> RowTop = QList<qint16>(10, 0);

    // Screen rebuild: kept between runs.
    qint16 LaidOutRows = 0;
    bool KeepWindowSize = false;
    bool SavedSizeApplied = false;
    // Screen rebuild: shared by the stages of one run.
    qint16 OldRowCount = 0;
    qint16 EntryHeight = 0;
    qint16 EntryWidth = 0;
    qint16 EntryWindowState = 0;
    qint16 RootHeight = 0;
    qint16 RootWidth = 0;
    bool SkinChanged = false;
    bool StandbyShown = false;

    // Hybrids in use: both at every start, never saved.
    bool Kappa1InUse = true;
    bool Kappa2InUse = true;

    // Display-options window.
    bool DisplayOptionsLoading = false;
    qint16 DragListIndex = 0;

    // Window size and state from the settings record, and those a user profile asks for.
    qint16 SavedFormHeight = 0;
    qint16 SavedFormWidth = 0;
    qint16 SavedWindowState = 0;
    qint16 PendingWindowState = 0;
    qint16 PendingHeight = 0;
    qint16 PendingWidth = 0;
    qint16 PendingGroup = 0;

    // The default font, taken once by the start-up from the design font of the rows.
    QString DefaultFontName;
    bool DefaultFontBold = false;
    qint16 DefaultFontSize = 0;
    bool DefaultFontItalic = false;

    // The directory that was current when the console started.
    QString StartDirectory;
    // The studio group the console works for (1-based, 0 = none yet) and the Pod type.
    qint16 CurrentStudioGroup = 0;
    qint16 StudioPodType = 0;

    // ---- Start-up and shell
    // Command line "E": commands may act on lines in use elsewhere.
    bool AllowElsewhereLines = false;
    // Made at every start; the first field of the caller data this console sends.
    QString ClientIdentity;
    qint16 LineNumberColumnWidth = 350;
    // Tops of the caller-data window's fields, indexed 1 to 9.
    std::array<qint16, 10> EntryFieldTops{};
    qint16 ScheduleRecordLen = 31;
    // Second, minute and hour hand of the analog clock.
    std::array<qint16, 3> ClockHandLength{};
    // A settings record was read at start; a user profile clears it.
    bool SettingsLoaded = false;
    // Set by a change of studio group: the next user profile is not applied.
    bool SkipProfileOnce = false;
    // The message window is open.
    bool MessageBoxUp = false;
    bool DataEntryAllowed = true;
    bool FlashMessageAllowed = true;

    // ---- Kept in the settings record and the user profile
    QByteArray ConsoleUserName; // without its padding blanks
    QByteArray ConsolePassword; // held for the run only, never written to a file
    QByteArray FlashSenderName;
    QByteArray HotListPath;
    // Which caller fields the caller log keeps, indexed 1 to 10.
    std::array<bool, 11> LogFieldFlags{};
    // Widths of display items 2 to 12, indexed 1 to 11.
    std::array<qint16, 12> ColumnWidths{};
    qint16 WarningTime1 = 30;
    qint16 WarningTime2 = 10;
    qint16 ClockOffset = 0;
    // The caller-log data control's database name and record source.
    QString Data1DatabaseName;
    QString Data1RecordSource;

    // ---- Server link
    qint16 ConsoleNumber = 0;
    QByteArray LineStatusString;
    QByteArray CurrentRights;
    QByteArray ProfileTail;
    int LastReplyCode = 0;

    // ---- Server link: the link's own values
    // A reply confirmed the link since the last registration; the reconnect prompt comes only
    // while it is set.
    bool LinkConfirmed = false;
    // Time requests sent since the last answer.
    qint16 SyncMissCount = 0;
    // Raised on every connection and registration: the next display pass keeps the caller
    // records and start times just fetched.
    bool FirstRefreshPending = false;
    // The row marked as next call (-1 none) and whether it came from outside.
    qint16 NextCallLine = -1;
    bool NextCallFixed = false;

    // ---- Direct Pod link
    // Raised while the start-up probe waits for the Pod's first character.
    bool WaitingForMonitor = false;

    // ---- Per-line state, indexed by the 0-based row
    QList<QString> HoldStart;
    QList<QString> LineStart;
    QByteArray LineStatusChar;
    QList<qint16> LineTimerOn;
    // The caller record of each row.
    struct CallerFields {
        QByteArray Name, Street, City, State, ZipCode, PhoneNumber;
        QByteArray Station; // 10 characters
        QByteArray Gender;  // 6 characters
        QByteArray Comments;
        QByteArray User; // 100 characters
        QByteArray Date, Time_On_Hold, Time_Placed_On_Air, Time_On_Air;
    };
    QList<CallerFields> CallerRecord;

    // Sizes the per-line arrays to rows 0 to n - 1, keeping what they hold.
    void resizeLineArrays(int n)
    {
        HoldStart.resize(n);
        RowTop.resize(n);
        LineStatusChar.resize(n, ' ');
        LineStart.resize(n);
        LineTimerOn.resize(n);
        CallerRecord.resize(n);
    }
};
