#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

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
};
