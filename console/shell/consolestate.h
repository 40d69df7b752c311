#pragma once

#include "console/lines/callerrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// The console's module-level values, under their own names. Each Cuebird window owns one, so
// consoles running side by side in one process share nothing. Values start as the console's
// design leaves them; the start-up and the server link set most of them again.
// `LineStatusString` of ten free lines: what a TCP console holds until the studio's come.
inline const QByteArray FreeLinesStatus = QByteArrayLiteral("F00F01F02F03F04F05F06F07F08F09");

struct ConsoleState {
    // The studio's line count: the design's ten rows until a studio status says otherwise.
    qint16 NumLines = 10;

    // Shown rows (the visible-rows pass writes these): the design's ten until the first pass
    // counts them, so that pass frames the window by the screen the start-up shows.
    qint16 VisibleRows = 10;
    qint16 LastShownLine = 9;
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
    // Tops of the caller-data window's fields, indexed 1 to 10.
    std::array<qint16, 11> EntryFieldTops{};
    qint16 ScheduleRecordLen = 31;
    // A settings record was read at start; a user profile clears it.
    bool SettingsLoaded = false;
    // Set by a change of studio group: the next user profile is not applied.
    bool SkipProfileOnce = false;
    // The message window is open.
    bool MessageBoxUp = false;
    bool DataEntryAllowed = true;
    bool FlashMessageAllowed = true;
    // The studio message line's colours as the platform's values (0x00BBGGRR, or a system
    // colour with the top bit set): what a typed line sends. White and the window text at design.
    qint32 MessageLineBackColor = 0x00FFFFFF;
    qint32 MessageLineForeColor = qint32(0x80000008u);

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
    // The caller-log data control's database name and record source.
    QString Data1DatabaseName;
    QString Data1RecordSource;

    // ---- Server link
    QByteArray CurrentRights;
    QByteArray ProfileTail;
    int LastReplyCode = 0;

    // ---- Server link: the link's own values
    // A reply confirmed the link since the last registration.
    bool LinkConfirmed = false;
    // A registration was sent on the link and no reply has confirmed it yet. The reconnect
    // prompt comes, once, only while this or `LinkConfirmed` is set: a link that goes before
    // Linehub answers its registration is asked about as a confirmed one is.
    bool RegistrationUnanswered = false;
    // Time requests sent since the last answer.
    qint16 SyncMissCount = 0;
    // The 0-based entry of the studio-group list the server chose in its last
    // FirstUnblockedReply; the forced change selects it.
    qint16 ForcedGroupIndex = 0;

    // ---- Direct Pod link
    // Raised while the start-up probe waits for the Pod's first character.
    bool WaitingForMonitor = false;

    // ---- Console line state (the line display keeps it; the link fills it)
    // The studio's line-status string as last received: three bytes per studio line, of which
    // only the first (the state letter) is read. Empty before a connection.
    QByteArray LineStatusString;
    // Row marked as the next caller (-1 none) and whether the mark came from outside this
    // console's own choice.
    qint16 NextCallLine = -1;
    bool NextCallFixed = false;
    // Raised when the studio's state was just (re)loaded from the server; lowered by a display
    // pass that went through every row.
    bool FirstRefreshPending = false;
    // The console's number, sent in the Console byte of its packets.
    qint16 ConsoleNumber = 0;
    // The row the caller-data window edits.
    qint16 DataEntryLine = 0;
    // The dial pad's taken and preset lines (-1 none): the line a "Z" command dials on.
    qint16 DialTakenLine = -1;
    qint16 DialPresetLine = -1;
    // Column boundaries in twips from a band's left edge, ColumnLeft(1) to ColumnLeft(13) at
    // 0 to 12; 0 means the boundary is not drawn.
    std::array<qint16, 13> ColumnLeft{};

    // Per row, 0 to NumLines - 1, always sized together by resizeLineArrays. A fresh row holds
    // the letter code 0 (no letter), empty texts and records and 0 numbers.
    QByteArray LineStatusChar = QByteArray(10, '\0');
    QList<CallerRecordData> CallerRecord = QList<CallerRecordData>(10);
    QList<QByteArray> HoldStart = QList<QByteArray>(10);
    QList<QByteArray> LineStart = QList<QByteArray>(10);
    QList<qint16> LineTimerOn = QList<qint16>(10, 0);
    QList<qint16> RingDeferred = QList<qint16>(10, 0);

    // Sizes the per-row arrays to rows 0 to n - 1, keeping the rows that remain.
    void resizeLineArrays(int n)
    {
        n = qMax(0, n);
        LineStatusChar.resize(n, '\0');
        CallerRecord.resize(n);
        HoldStart.resize(n);
        LineStart.resize(n);
        LineTimerOn.resize(n, 0);
        RingDeferred.resize(n, 0);
        RowTop.resize(n);
    }

    // ---- Clocks
    // Seconds added to the PC clock for both clocks.
    qint16 ClockOffset = 0;
    // Second, minute and hour hand lengths in twips, taken from the design's hands.
    std::array<qint16, 3> ClockHandLength{495, 480, 330};
    // The last show-data push (the phone system's server): start, end and text.
    QByteArray ShowDataStart;
    QByteArray ShowDataEnd;
    QByteArray ShowDataText;
};
