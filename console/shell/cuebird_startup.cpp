// The console start-up: the main window's load, from its fixed geometry and defaults through
// the settings record, the identity, the show schedule and the saved connection to the mode and
// the remaining options.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/hotlistpath.h"
#include "console/shell/identity.h"
#include "console/shell/oldpassword.h"
#include "console/shell/settingsfile.h"
#include "console/shell/startuprun.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/keyring.h"
#include "platform/numbers.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

#include <cmath>

namespace {

// The same length, so the studio number stands at one place in both modes.
const QString TalentCaption = QStringLiteral("Cuebird - Talent        Studio #");
const QString ProducerCaption = QStringLiteral("Cuebird - Producer      Studio #");

// Serial-port failures that move the start-up on to the next port.
bool isPortFallbackError(ErrorCode code)
{
    // PortNotAvailable is not in this list: the start-up handler treats it apart and ends the run
    // instead of trying another port.
    switch (code) {
    case ErrorCode::DeviceUnavailable:
    case ErrorCode::InvalidPortNumber:
    case ErrorCode::PortAlreadyOpen:
    case ErrorCode::InvalidDeviceId:
    case ErrorCode::HardwareNotAvailable:
    case ErrorCode::DeviceAlreadyOpen:
        return true;
    default:
        return false;
    }
}

// A PlatformError carries its own description; another exception has just the bytes of what(),
// which are read in the local 8-bit encoding.
QString describe(const std::exception &failure)
{
    if (const auto *platform = dynamic_cast<const PlatformError *>(&failure))
        return platform->description();
    return QString::fromLocal8Bit(failure.what());
}

// Where toInt16 gives no value, the result is the qint16 limit on the side of the sign, so a size
// too large for the field, such as 40000, becomes 32767 and does not wrap to a negative number.
qint16 wholeTwips(double value)
{
    return toInt16(value).value_or(value < 0 ? qint16(-32768) : qint16(32767));
}

} // namespace

// Uses the studio group held at the moment of the call. Step 14 calls it before a saved group has
// been read, so steps 25.5 and 26.1 call StudioCaption once the group is settled.
QString Cuebird::StartupCaption(bool talent) const
{
    return (talent ? TalentCaption : ProducerCaption) +
           QString::number(m_state.CurrentStudioGroup).trimmed() + QStringLiteral(" - ") +
           ReturnStudioGroupName() + QStringLiteral("      ") + GetPhoneText();
}

// Groups count from 1 and the menu items from 0: group 3 checks item 2 and clears the others. A
// group with no item of its own, such as 0, leaves them all unchecked.
void Cuebird::MarkStudioGroupItems()
{
    for (int i = 0; i < StudioGr.size(); ++i)
        StudioGr[i]->setChecked(i == m_state.CurrentStudioGroup - 1);
}

// The defaults a damaged settings file falls back on for the fields it cannot give: those of
// a console without saved settings, with this window's design size and font.
SettingsRecord Cuebird::SettingsDefaults() const
{
    // Takes the size and font that steps 2 and 3 of Form_Load have stored, so it must not be
    // called before them.
    SettingsRecord d;
    d.FormHeight = m_state.SavedFormHeight;
    d.FormWidth = m_state.SavedFormWidth;
    d.WindowState = 0;
    d.FontName = ToAnsi(m_state.DefaultFontName);
    d.FontBold = m_state.DefaultFontBold ? -1 : 0;
    d.FontSize = m_state.DefaultFontSize;
    d.FontItalic = m_state.DefaultFontItalic ? -1 : 0;
    // Still the designed host and port when step 24 calls this, since step 26.15 puts the saved
    // ones into Winsock1 later.
    d.ServerHost = ToAnsi(Winsock1->RemoteHost);
    d.ServerPort = Winsock1->RemotePort;
    // In these flags -1 stands for on and 0 for off. Form_Load calls the click procedure for the
    // first three only on 0, so -1 keeps them as designed.
    d.AutoEntryOn = -1;
    d.EventClockOn = -1;
    d.TimeClockOn = -1;
    d.LineNamesOn = -1;
    // The mode stays as designed; no screener phone, as without settings.
    d.Mode = 0;
    d.ScreenerPhone = 0;
    // The default columns: line time, caller name, city and comments.
    d.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});
    return d;
}

// Start-up is a list of small named steps, registered with run.add and started by run.run() near
// the end. The handler given to StartupRun decides for a failed step whether to repeat it, go on
// with the next or end the run. The steps share the local variables below by reference, so these
// must live until run.run() has returned.
void Cuebird::Form_Load(const QString &commandLine)
{
    SettingsRecord record;
    // Set by step 24. It separates the 25.x steps, for a console without saved settings, from the
    // 26.x steps, which apply the record.
    bool recordPresent = false;
    // Set by step 29.5 and used by step 37, so that the login timer starts after the mode of step
    // 36 has been applied.
    bool loginNeeded = false;
    // Both counters run over the whole start-up and are not set back for a new step: retries spent
    // on one step are gone for the later ones.
    int retries = 0;
    int portTries = 0;
    // True until step 11 clears it. While it is true, a failure ends the start-up whatever its
    // code, without retry or message window.
    bool preparing = true;

    const auto restorePointer = [this] { unsetCursor(); };

    // The order of the tests matters: the preparation check comes first, then the codes with a
    // reaction of their own, and last the general retry, which takes whatever is left.
    StartupRun run([&](const StartupStatement &, const std::exception &failure) {
        const QString description = describe(failure);
        if (preparing) {
            TraceError("Cuebird_Form_Load", description);
            return StartupReaction::End;
        }
        // An exception that is not a PlatformError counts as Generic, so once preparation is over
        // it reaches the general retry at the end.
        const auto *platform = dynamic_cast<const PlatformError *>(&failure);
        const ErrorCode code = platform ? platform->code() : ErrorCode::Generic;
        if (code == ErrorCode::FileNotFound) {
            TraceError("Cuebird_Form_Load", description);
            ShowMessage(
                QStringLiteral("The Selected Database File for logging caller information cannot "
                               "be found!"));
            // Drops the path that step 26.23 stored, so the name of a database that was not found
            // does not stay behind.
            m_state.Data1DatabaseName.clear();
            return StartupReaction::Continue;
        }
        if (code == ErrorCode::PathNotFound) {
            // The saved schedule's folder is gone: the default schedule, a word to the user,
            // and the rest of the saved settings still apply.
            const QString missing = m_schedule.ScheduleFilePath().trimmed();
            // This replaces the schedule path with NoName.TXT, which is why the name for the
            // message is taken before it.
            FallBackToNoNameSchedule();
            ShowMessage(QStringLiteral("The show schedule file %1cannot be found!  Cuebird uses "
                                       "NoName.txt instead.")
                            .arg(missing.isEmpty() ? QString() : missing + QLatin1Char(' ')));
            return StartupReaction::Continue;
        }
        if (isPortFallbackError(code)) {
            // The search starts at port 1 whichever port failed: the first failure selects port 1,
            // the next ones 2, 3 and 4, and a fifth gives up with the message. Retry repeats the
            // failed step, which then works with the newly selected port.
            if (portTries < 4) {
                ++portTries;
                // The port is closed before its number is changed.
                Comm1->setPortOpen(false);
                Comm1->setCommPort(portTries);
                MenuItem *coms[] = {Com1, Com2, Com3, Com4};
                // Keeps the check marks in step with the port now being tried; with portTries at
                // 2, Com2 is checked and the other three are cleared.
                for (int n = 1; n <= 4; ++n)
                    coms[n - 1]->setChecked(n == portTries);
                return StartupReaction::Retry;
            }
            // No port at all: the console goes on as with a closed port.
            ShowMessage(QStringLiteral("No Com Port is available on this Computer!!"));
            return StartupReaction::Continue;
        }
        if (code == ErrorCode::PortNotAvailable) {
            ShowMessage(QStringLiteral("This Com Port is not available at this time!"));
            restorePointer();
            return StartupReaction::End;
        }
        if (code == ErrorCode::SocketNotConnected) {
            ShowMessage(QStringLiteral("Cuebird is not currently connected to a server."));
            return StartupReaction::Continue;
        }
        // Allows 21 repeats in all, with waiting events handled before each one. The 22nd such
        // failure is traced and ends the run.
        if (retries < 21) {
            ++retries;
            letEventsRunRandomly();
            return StartupReaction::Retry;
        }
        TraceError("Cuebird_Form_Load", description);
        restorePointer();
        return StartupReaction::End;
    });

    // ---- Preparation
    run.add(QStringLiteral("1"), [&] { m_state.LineNumberColumnWidth = 350; });
    // The designed size is kept here for two uses: as the default for a damaged settings file, and
    // as the saved size when step 26.13 leaves it alone.
    run.add(QStringLiteral("2"), [&] {
        m_state.SavedFormHeight = wholeTwips(formHeight());
        m_state.SavedFormWidth = wholeTwips(formWidth());
        m_state.SavedWindowState = 0;
    });
    // The font of the first comment line stands for the default font. A size that toInt16 cannot
    // give is stored as 0.
    run.add(QStringLiteral("3"), [&] {
        const FontSpec &font = LineComments(1)->font();
        m_state.DefaultFontName = font.name;
        m_state.DefaultFontBold = font.bold;
        m_state.DefaultFontSize = toInt16(font.size).value_or(0);
        m_state.DefaultFontItalic = font.italic;
    });
    run.add(QStringLiteral("4"), [&] { m_state.resizeLineArrays(10); });
    run.add(QStringLiteral("5"), [&] { resizer().setTextMode(0); });
    run.add(QStringLiteral("6"), [&] {
        m_state.DataEntryAllowed = true;
        m_state.FlashMessageAllowed = true;
    });
    run.add(QStringLiteral("7"), [&] {
        // The settings file, NoName.txt and the debug log are looked up below this directory, and
        // a stored hot list path is resolved against it, so it has to be known before those steps.
        m_state.StartDirectory = QDir::currentPath();
        // Calls an earlier run kept for their caller log go first, before any call of this one.
        TakeUpBacklogFiles();
    });
    run.add(QStringLiteral("8"), [&] {
        // The comparison is exact: "e" or "E " falls through to the last branch, like an empty
        // command line.
        if (commandLine == QLatin1String("E")) {
            m_state.AllowElsewhereLines = true;
        } else if (commandLine == QLatin1String("D")) {
            m_state.AllowElsewhereLines = false;
            SetDebugMode(true);
            QString why;
            // Preparation is still going on here, so a debug log that cannot be opened ends the
            // start-up instead of being retried.
            if (!OpenDebugLog(QDir(m_state.StartDirectory).filePath(QStringLiteral("CUDebug.txt")),
                              &why))
                throw PlatformError(ErrorCode::Generic, why);
            // The new interval is one minute. The timer is started again only if it was running,
            // so this step does not switch on a timer that was off.
            const bool running = SyncTimeTimer->isActive();
            SyncTimeTimer->stop();
            SyncTimeTimer->setInterval(60000);
            if (running)
                SyncTimeTimer->start();
        } else {
            m_state.AllowElsewhereLines = false;
        }
    });
    // The row loops of steps 23 and 44 run up to this number.
    run.add(QStringLiteral("9"), [&] { m_state.NumLines = 10; });
    run.add(QStringLiteral("10"), [&] {
        // Takes the vertical distance between the ends of the hand, which is its full length only
        // while the hand stands upright. A hand from y1 = 1000 up to y2 = 400 gives 600; one drawn
        // the other way round would give a negative length.
        const LineControl *hands[] = {SecondHand, MinuteHand, HourHand};
        for (int h = 0; h < 3; ++h)
            m_state.ClockHandLength[h] = wholeTwips(hands[h]->y1() - hands[h]->y2());
    });
    run.add(QStringLiteral("11"), [&] {
        m_state.Kappa1InUse = true;
        m_state.Kappa2InUse = true;
        // From the next step on, failures are sorted by their code instead of ending the start-up
        // at once.
        preparing = false;
    });

    // ---- First screen
    run.add(QStringLiteral("12"), [&] { setCursor(Qt::WaitCursor); });
    // These are the five menus that OptionsButton_Click shows and hides together. It goes by the
    // visibility of Options alone, so they must start out in the same state.
    run.add(QStringLiteral("13"), [&] {
        for (MenuItem *menu : {Options, Port, RemotePort, TimeClockMenu2, ConfigurationMenuItem})
            menu->setVisible(false);
    });
    run.add(QStringLiteral("14"), [&] { setWindowTitle(StartupCaption(StudioMode->isChecked())); });
    run.add(QStringLiteral("15"), [&] {
        // Rows are 315 apart: 440, 755, 1070 and so on to 3275 for row 9.
        m_state.RowTop[0] = 440;
        for (int i = 1; i <= 9; ++i)
            m_state.RowTop[i] = qint16(m_state.RowTop[i - 1] + 315);
    });
    run.add(QStringLiteral("16"), [&] {
        // Indexed from 1, unlike RowTop: field 1 lies at 110, field 2 at 590 and field 10 at 4430.
        for (int k = 1; k <= 10; ++k)
            m_state.EntryFieldTops[k] = qint16(110 + 480 * (k - 1));
    });
    // Set before a schedule is opened in step 25.2 or 26.12. TraceScheduleShape also measures the
    // file by it.
    run.add(QStringLiteral("17"), [&] { m_state.ScheduleRecordLen = 31; });
    run.add(QStringLiteral("18"), [&] {
        for (int i = 0; i <= 9; ++i)
            m_state.LineTimerOn[i] = 0;
    });
    run.add(QStringLiteral("19"), [&] {
        // These hold for a console without saved settings; step 26.10 replaces them with the
        // values of the record.
        m_state.WarningTime1 = 30;
        m_state.WarningTime2 = 10;
    });
    run.add(QStringLiteral("20"), [&] { CreateCollection(); });
    run.add(QStringLiteral("21"), [&] {
        // One reading serves both displays, so they cannot start a second apart.
        const QString now = QTime::currentTime().toString(QStringLiteral("h:mm:ss AP"));
        RealTime->setCaption(now);
        RealTime2->setText(now);
    });
    run.add(QStringLiteral("22"), [&] {
        letEventsRun();
        show();
    });
    run.add(QStringLiteral("23"), [&] {
        for (int i = 0; i < m_state.NumLines; ++i) {
            DataRow(i)->setPicture(DataRowWhite->picture());
            DrawMark(i);
        }
    });
    run.add(QStringLiteral("24"), [&] {
        // Three results are possible. A file that cannot be used, or one without a record, leaves
        // recordPresent false and the defaults apply. A damaged record is still used, with
        // SettingsDefaults filling the fields it cannot give.
        SettingsFile &file = settingsFile();
        SettingsFile::Read read;
        try {
            read = file.load(SettingsDefaults());
        } catch (const PlatformError &failure) {
            // A settings file that cannot be used (a directory, a device, no right to read it,
            // a folder where it cannot be made) is a missing one, and the user hears of it.
            TellStartupProblem(QStringLiteral("The settings file cannot be used (%1).  Cuebird "
                                              "starts with its default settings.")
                                   .arg(failure.description()));
            recordPresent = false;
            return;
        }
        recordPresent = read.decode.present;
        if (!recordPresent)
            return;
        record = read.decode.record;
        // Damage is reported but does not stop the load: recordPresent stays true and the 26.x
        // steps run with the repaired record.
        if (read.decode.damaged()) {
            const QString told =
                settingsFaultMessage(QStringLiteral("Writ.inf"), read.decode.faults);
            WriteTrace(QStringLiteral("Cuebird_Form_Load Error - ") + told);
            ShowMessage(told);
        }
        // A password an older console kept in the file moves to the keyring.
        if (!read.decode.record.Password.trimmed().isEmpty())
            MoveFilePassword(file, read);
    });

    // ---- No settings record
    run.add(QStringLiteral("25.2"), [&] {
        if (recordPresent)
            return;
        // Only the bare name is kept as the schedule path; the file itself is opened by its full
        // path below the start directory.
        m_schedule.setScheduleFilePath(QStringLiteral("NoName.TXT"));
        OpenStartupSchedule(noNameSchedulePath(), false);
    });
    // If opening fails with a port fallback error, the handler selects another port and this step
    // runs again. That is why it asks for the state of the port each time.
    run.add(QStringLiteral("25.3"), [&] {
        if (!recordPresent && !Comm1->portOpen())
            Comm1->setPortOpen(true);
    });
    run.add(QStringLiteral("25.4"), [&] {
        if (!recordPresent)
            RemoteOff_Click();
    });
    run.add(QStringLiteral("25.5"), [&] {
        if (recordPresent)
            return;
        // Must come before MarkStudioGroupItems, which checks the item of the current group.
        m_state.CurrentStudioGroup = 1;
        MarkStudioGroupItems();
        StudioCaption();
        NewColumnSetup();
    });

    // ---- Settings record present
    run.add(QStringLiteral("26.1"), [&] {
        if (!recordPresent)
            return;
        // Tells step 44 that ColumnWidths holds saved widths that may be applied to the rows.
        m_state.SettingsLoaded = true;
        m_state.ConsoleUserName = TrimBlanks(record.UserName);
        if (record.AutoEntryOn == 0)
            AutoDataEntry_Click();
        if (record.EventClockOn == 0)
            EventClockMenu_Click();
        if (record.TimeClockOn == 0)
            TimeClockMenuItem_Click();
        // The two menu items exclude each other: -1 checks the first, and any other value, not
        // just 0, checks the second.
        const bool names = record.LineNamesOn == -1;
        PodLineNumMenu->setChecked(names);
        StudioLinNumMenu->setChecked(!names);
        // A stored 0 means no group was saved. Groups count from 1, so it becomes 1; otherwise no
        // group item would be checked.
        m_state.CurrentStudioGroup = record.StudioGroup == 0 ? qint16(1) : record.StudioGroup;
        MarkStudioGroupItems();
        StudioCaption();
    });
    run.add(QStringLiteral("26.7"), [&] {
        if (!recordPresent)
            return;
        // Values 1 to 4 select a serial port. The others pass through here: step 30 acts on 99,
        // and the 29.x steps act on 100.
        switch (record.LinkChoice) {
        case 1:
            Com1_Click();
            break;
        case 2:
            Com2_Click();
            break;
        case 3:
            Com3_Click();
            break;
        case 4:
            Com4_Click();
            break;
        default:
            break;
        }
    });
    run.add(QStringLiteral("26.8"), [&] {
        if (!recordPresent)
            return;
        // The choices 99 and 100 do not use the serial port, so it is switched off whatever
        // PortOnFlag says. For the rest the flag decides, and a value other than 0 or 1 changes
        // nothing.
        if (record.LinkChoice > 98)
            Off_Click();
        else if (record.PortOnFlag == 0)
            Off_Click();
        else if (record.PortOnFlag == 1)
            PortOn_Click();
    });
    run.add(QStringLiteral("26.9"), [&] {
        if (!recordPresent)
            return;
        switch (record.RemotePort) {
        case 1:
            RemoteCom1_Click();
            break;
        case 2:
            RemoteCom2_Click();
            break;
        case 3:
            RemoteCom3_Click();
            break;
        case 4:
            RemoteCom4_Click();
            break;
        default:
            break;
        }
        // Comes after the port has been selected. A flag other than 0 or 1 leaves the remote port
        // as it is.
        if (record.RemoteOnFlag == 0)
            RemoteOff_Click();
        else if (record.RemoteOnFlag == 1)
            RemoteOn_Click();
    });
    run.add(QStringLiteral("26.10"), [&] {
        if (!recordPresent)
            return;
        m_state.WarningTime1 = record.Warning1;
        m_state.WarningTime2 = record.Warning2;
        // A hot list below the start directory is stored relative to it.
        m_state.HotListPath =
            HotListRecordPath::Resolved(record.HotListPath, m_state.StartDirectory);
    });
    run.add(QStringLiteral("26.12"), [&] {
        if (!recordPresent)
            return;
        // Saved paths are upper-cased; the file is found whatever the case of its folders and
        // name. The padding blanks of the field are not part of the name.
        const QString path = FromAnsi(record.SchedulePath).toUpper();
        // Stored before anything below can fail, because the handler for PathNotFound reads it
        // back to name the file. A blank path is trimmed to nothing there, and the message then
        // leaves the name out.
        m_schedule.setScheduleFilePath(path);
        // No console saves a blank path: one found here names no folder, like a folder that
        // is gone.
        if (path.trimmed().isEmpty())
            throw PlatformError(ErrorCode::PathNotFound,
                                QStringLiteral("Writ.inf names no show schedule file"));
        // The true lets a PathNotFound through to the handler, which falls back to NoName.txt;
        // other platform errors are dealt with inside OpenStartupSchedule.
        OpenStartupSchedule(findPathIgnoringCase(path), true);
    });
    run.add(QStringLiteral("26.13"), [&] {
        if (!recordPresent)
            return;
        // With link choice 100 and a saved user name, the designed size from step 2 is kept. Step
        // 26.19 leaves the font alone under the same condition, so the two belong together.
        if (!(record.LinkChoice == 100 && !TrimBlanks(record.UserName).isEmpty())) {
            m_state.SavedFormHeight = record.FormHeight;
            m_state.SavedFormWidth = record.FormWidth;
            m_state.SavedWindowState = record.WindowState;
        }
    });
    run.add(QStringLiteral("26.14"), [&] {
        if (!recordPresent)
            return;
        // Columns count from 1 and the arrays of the record from 0, so column 1 reads entry 0.
        // Only row 0 is set here; step 44 gives the widths to the other rows.
        for (int k = 1; k <= 11; ++k) {
            Label *label = ColumnLabels(k)(0);
            label->setVisible(record.ColumnShown[k - 1] != 0);
            label->setWidth(record.ColumnWidth[k - 1]);
        }
        for (int k = 1; k <= 11; ++k)
            m_state.ColumnWidths[k] = record.ColumnWidth[k - 1];
    });
    run.add(QStringLiteral("26.15"), [&] {
        if (!recordPresent)
            return;
        // Host and port have to be in place before step 29.1 connects.
        Winsock1->RemoteHost = FromAnsi(TrimBlanks(record.ServerHost));
        Winsock1->RemotePort = record.ServerPort;
        if (record.Line20On == -1)
            Line20Mode->setChecked(true);
        // The captions are numbered one higher than the columns: caption 2 takes the width of
        // column 1 (entry 0) and caption 12 that of column 11 (entry 10). A stored width of 0
        // leaves the caption as wide as it was.
        for (int v = 2; v <= 12; ++v) {
            if (record.ColumnWidth[v - 2] != 0)
                CaptionLabel(v)->setWidth(record.ColumnWidth[v - 2]);
        }
    });
    run.add(QStringLiteral("26.18"), [&] {
        if (!recordPresent)
            return;
        m_state.FlashSenderName = TrimBlanks(record.SenderName);
        // The console user's name wins over the saved sender name. The label is changed only when
        // that name is not blank and differs from the sender name.
        const QByteArray user = TrimBlanks(m_state.ConsoleUserName);
        if (!user.isEmpty() && user != m_state.FlashSenderName) {
            m_state.FlashSenderName = user;
            Label1->setCaption(FromAnsi(user));
        }
    });
    run.add(QStringLiteral("26.19"), [&] {
        if (!recordPresent)
            return;
        if (!(record.LinkChoice == 100 && !TrimBlanks(record.UserName).isEmpty()))
            FontChange(FromAnsi(TrimBlanks(record.FontName)), record.FontBold != 0, record.FontSize,
                       record.FontItalic != 0);
    });
    run.add(QStringLiteral("26.20"), [&] {
        if (recordPresent)
            LoadConsolePassword();
    });
    run.add(QStringLiteral("26.21"), [&] {
        if (!recordPresent)
            return;
        SetDisplayOptions(false);
        DisplayOptionForm &options = displayOptionForm();
        for (int k = 1; k <= 11; ++k) {
            // An order of 99 marks a column without a place in the list. The check items are
            // numbered one higher than the columns, so column 1 takes the caption of item 2. The
            // columns may come in any order, since PlaceInOrderList fills the gaps.
            const qint16 order = record.ColumnOrder[k - 1];
            if (order != 99)
                PlaceInOrderList(order, TrimBlanks(options.CheckItem(k + 1)->caption()));
        }
        RefreshColumnOrder();
    });
    run.add(QStringLiteral("26.23"), [&] {
        if (!recordPresent)
            return;
        const QByteArray path = TrimBlanks(record.LogDatabasePath);
        if (path.isEmpty())
            return;
        // Name and source are set before the refresh that uses them. If the refresh fails with
        // FileNotFound, the handler clears the name and the start-up goes on.
        m_state.Data1DatabaseName = FromAnsi(path);
        m_state.Data1RecordSource = QStringLiteral("Caller Records");
        Data1_Refresh();
    });
    run.add(QStringLiteral("26.24"), [&] {
        if (!recordPresent)
            return;
        // The flags are used from index 1 and the record from 0: flag 1 comes from entry 0.
        for (int k = 1; k <= 10; ++k)
            m_state.LogFieldFlags[k] = record.LogFields[k - 1] != 0;
    });

    // ---- Identity and schedule
    run.add(QStringLiteral("27"), [&] { MakeIdentity(); });
    run.add(QStringLiteral("28"), [&] {
        // No schedule file could be opened at all (the user was told): the clocks go on
        // without show times.
        if (m_schedule.openFilePath().isEmpty())
            return;
        m_schedule.LoadScheduleRecords();
        TraceScheduleShape("Cuebird_Form_Load");
    });

    // ---- Saved connection
    const auto tcp = [&] { return recordPresent && record.LinkChoice == 100; };
    // The connection is spread over several steps: this one starts it, 29.4 waits for the result
    // and 29.5 deals with the password. A failure in one of them therefore repeats that step
    // alone.
    run.add(QStringLiteral("29.1"), [&] {
        if (tcp())
            Winsock1->Connect();
    });
    run.add(QStringLiteral("29.2"), [&] {
        if (tcp())
            m_state.LineStatusString = FreeLinesStatus;
    });
    run.add(QStringLiteral("29.3"), [&] {
        if (!tcp())
            return;
        // The 31.x steps that talk over the serial port look at whether it is open, so closing it
        // here keeps them from running on a TCP console.
        if (Comm1->portOpen())
            Comm1->setPortOpen(false);
        for (MenuItem *m : {Com1, Com2, Com3, Com4, NetworkConnectionOption})
            m->setChecked(false);
    });
    run.add(QStringLiteral("29.4"), [&] {
        if (!tcp())
            return;
        // Without a server the run ends here, and the mode and the remaining options are not
        // applied. The lines after run.run() still follow.
        if (!ConnectWait()) {
            ShowMessage(QStringLiteral("Error communicating remote socket! No Server Available!"));
            restorePointer();
            run.end();
        }
    });
    run.add(QStringLiteral("29.5"), [&] {
        if (!tcp())
            return;
        // A result of 0 goes straight on to SockConnecter; any other result is just noted, and
        // step 37 starts the login timer for it.
        if (PasswordA(true) == 0)
            SockConnecter(2);
        else
            loginNeeded = true;
    });
    run.add(QStringLiteral("30"), [&] {
        if (recordPresent && record.LinkChoice == 99)
            NetworkConnectionOption_Click();
    });
    // Evaluated anew by the steps that call it, so it sees the check marks as step 30 has left
    // them.
    const auto direct = [&] {
        return !NetworkConnectionOption->isChecked() && !WinsockMenu->isChecked();
    };
    run.add(QStringLiteral("31.1"), [&] {
        if (!direct())
            return;
        ComboBox *selector = displayOptionForm().MessageGroupSelector;
        for (int g = 1; g <= 10; ++g)
            selector->addItem(QStringLiteral("Group %1").arg(g));
        // List entries count from 0, so group 3 selects entry 2.
        selector->setListIndex(m_state.CurrentStudioGroup - 1);
    });
    // The probe, the reopening and the queries belong to an open Pod port; a closed port (no
    // port could be opened, or the direct link is off) is left alone.
    bool probed = false;
    // Step 31.2 obtains this number for the probe and step 31.4 passes it on, so it is kept
    // outside both, like probed.
    int podRun = 0;
    run.add(QStringLiteral("31.2"), [&] {
        if (!direct() || !Comm1->portOpen())
            return;
        podRun = BeginPodExchange();
        const PodExchangeResult probe = PodExchangeProbe(podRun);
        // No reply ends the start-up with a message. A result that is neither NoReply nor Linked
        // leaves probed false, which skips steps 31.3 to 31.5 and lets the start-up go on.
        if (probe == PodExchangeResult::NoReply) {
            ShowMessage(QStringLiteral(
                "Error communicating with Korval Interface Box!  Check cables and settings!"));
            restorePointer();
            run.end();
            return;
        }
        probed = probe == PodExchangeResult::Linked;
    });
    run.add(QStringLiteral("31.3"), [&] {
        if (probed)
            PodExchangeReopen();
    });
    run.add(QStringLiteral("31.4"), [&] {
        // The result replaces probed, so the queries of step 31.5 run only if the passes succeeded
        // as well.
        if (probed)
            probed = PodExchangePasses(podRun);
    });
    run.add(QStringLiteral("31.5"), [&] {
        if (probed)
            PodExchangeQueries();
    });

    // ---- Mode and remaining options
    run.add(QStringLiteral("32"), [&] {
        if (record.RemoteNextOn == -1 && recordPresent && RightsAllow(RightsItem::RemoteNext))
            RemoteNext_Click();
    });
    run.add(QStringLiteral("33"), [&] {
        // Without a record the value is 0, which clears both marks. A stored value other than 0, 1
        // or 2 leaves them as they are.
        const qint16 phone = recordPresent ? record.ScreenerPhone : qint16(0);
        if (phone == 1) {
            MitelPhone1_Click();
        } else if (phone == 2) {
            MitelPhone2_Click();
        } else if (phone == 0) {
            MitelPhone1->setChecked(false);
            MitelPhone2->setChecked(false);
        }
    });
    run.add(QStringLiteral("34"), [&] {
        DisplayOptionForm &options = displayOptionForm();
        // The order list holds captions, so the entry for this item can be found only by its old
        // text. It has to be read before the new title is set, and step 26.21 must have filled the
        // list by then.
        const QString remembered = options.CheckItem(12)->caption();
        QString title = recordPresent ? FromAnsi(TrimBlanks(record.UserFieldTitle)) : QString();
        if (title.isEmpty())
            title = QStringLiteral("User");
        options.CheckItem(12)->setCaption(title);
        CaptionLabel(12)->setCaption(title);
        LogDataForm_UserCheck_Caption(title);
        for (int i = 0; i < options.List1->listCount(); ++i) {
            // SetOrderListEntry removes one entry and inserts one at the same place, so the count
            // and the index of this loop stay valid.
            if (options.List1->list(i) == remembered)
                SetOrderListEntry(i, title);
        }
    });
    run.add(QStringLiteral("35"), [&] { restorePointer(); });
    run.add(QStringLiteral("36"), [&] {
        switch (recordPresent ? record.Mode : 0) {
        case 1:
            StudioMode_Click();
            break;
        case 2:
            ScreenerMode_Click();
            break;
        case 3:
            PassiveMode_Click();
            break;
        default:
            break;
        }
    });
    run.add(QStringLiteral("37"), [&] {
        if (loginNeeded)
            LoginTimer->start();
    });
    run.add(QStringLiteral("38"), [&] {
        if (recordPresent)
            m_state.ClockOffset = record.ClockOffset;
    });
    run.add(QStringLiteral("39"), [&] {
        if (!recordPresent)
            return;
        if (record.SyncTimeOn == -1)
            SyncTimeMenu_Click();
        if (record.DigiClockOn == -1)
            DigiClock_Click();
    });
    // Comes after the steps that set the saved widths and the font. Step 44 switches the resizer
    // off again while it sets the widths of the rows.
    run.add(QStringLiteral("40"), [&] { resizer().setOn(true); });
    run.add(QStringLiteral("41"), [&] {
        if (recordPresent && record.TextGrowOn == -1)
            TextGrowToggle_Click();
    });
    run.add(QStringLiteral("42"), [&] {
        if (!recordPresent)
            return;
        if (record.ServerShowDataOn == -1)
            ServerShowData->setChecked(true);
        if (record.NextBarOff == -1)
            NextBarDisable->setChecked(true);
    });
    run.add(QStringLiteral("43"), [&] { StartLabelMoveTimer(); });
    run.add(QStringLiteral("44"), [&] {
        // Restores the state found here instead of simply switching on, as OptionsButton_Click
        // does too.
        const bool wasOn = resizer().isOn();
        resizer().setOn(false);
        if (m_state.SettingsLoaded) {
            // Step 26.14 set only row 0; this carries the saved widths to the rows up to NumLines.
            // Without a record ColumnWidths is not applied.
            for (int i = 0; i < m_state.NumLines; ++i)
                for (int k = 1; k <= 11; ++k)
                    ColumnLabels(k)(i)->setWidth(m_state.ColumnWidths[k]);
        }
        RefreshColumnOrder();
        resizer().setOn(wasOn);
    });

    // The steps run here, inside this call, while the local variables they refer to still exist.
    run.run();
    // Every run makes its identity, also one that ended early.
    if (m_state.ClientIdentity.isEmpty())
        RunTraced("Cuebird_Form_Load", [&] { MakeIdentity(); });
    // Needed for a run that ended before step 35; after a complete run it does no harm to unset
    // the cursor twice.
    restorePointer();
    // Set for an early end as well: it says that the load is over, not that each step succeeded.
    m_startupDone = true;
}

void Cuebird::MakeIdentity()
{
    // Asking for winId makes Qt create the native window if there is none yet, so the identity can
    // be made even if the run ended before the window was shown.
    m_state.ClientIdentity = MakeClientIdentity(qint64(winId()));
}

QString Cuebird::settingsPath() const
{
    // Built from the start directory, not the current one, so a later change of the current
    // directory does not move the settings file.
    return QDir(m_state.StartDirectory).filePath(QStringLiteral("Writ.inf"));
}

QString Cuebird::noNameSchedulePath() const
{
    // The name is also written as NoName.TXT in this code; the search ignores case, so either
    // spelling on disk is found.
    return findPathIgnoringCase(
        QDir(m_state.StartDirectory).filePath(QStringLiteral("NoName.txt")));
}

void Cuebird::TellStartupProblem(const QString &text)
{
    // Said once, in a box of its own: the start-up's later messages share the message window
    // and would replace it before the user could read it.
    WriteTrace(QStringLiteral("Cuebird_Form_Load Error - ") + text);
    Prompter::instance().message(this, text);
}

// A saved schedule that cannot be opened is reported and replaced by NoName.txt through a second
// call with saved false. That call reports its own platform error and returns, so the recursion
// goes one level deep at most. If both fail, no schedule is open and step 28 skips the loading.
void Cuebird::OpenStartupSchedule(const QString &path, bool saved)
{
    try {
        m_schedule.OpenScheduleFile(path);
        return;
    } catch (const PlatformError &failure) {
        // A folder that is gone is the start-up's own case (the saved schedule falls back
        // with its message).
        if (failure.code() == ErrorCode::PathNotFound && saved)
            throw;
        if (!saved) {
            TellStartupProblem(QStringLiteral("The show schedule file cannot be used (%1).  "
                                              "Cuebird starts without show times.")
                                   .arg(failure.description()));
            return;
        }
        TellStartupProblem(QStringLiteral("The show schedule file cannot be used (%1).  "
                                          "Cuebird uses NoName.txt instead.")
                               .arg(failure.description()));
    }
    // The bare name set next is relative, so the current directory is first put back to the start
    // directory.
    QDir::setCurrent(m_state.StartDirectory);
    m_schedule.setScheduleFilePath(QStringLiteral("NoName.TXT"));
    OpenStartupSchedule(noNameSchedulePath(), false);
}

void Cuebird::TraceScheduleShape(const char *where) const
{
    // Read as it is (what is missing is blank), but not what it claims to be: worth a trace.
    if (m_schedule.openFilePath().isEmpty())
        return;
    const qint64 size = QFileInfo(m_schedule.openFilePath()).size();
    constexpr qint64 Records = 42;
    // A length that is not positive is replaced by 31, which also keeps the remainder below from
    // dividing by zero.
    const qint64 length = m_state.ScheduleRecordLen > 0 ? m_state.ScheduleRecordLen : 31;
    // With 31-byte records the file should have at least 42 * 31 = 1302 bytes. A file of 1300
    // bytes is traced; one of 1333 bytes, 43 whole records, is not, and neither is an empty one.
    if (size > 0 && (size % length != 0 || size < Records * length))
        TraceError(where, QStringLiteral("The show schedule file %1 is %2 bytes, not %3 records "
                                         "of %4 bytes; what is missing reads as blanks")
                              .arg(m_schedule.openFilePath())
                              .arg(size)
                              .arg(Records)
                              .arg(length));
}

void Cuebird::FallBackToNoNameSchedule()
{
    // Makes the start directory current before the relative name is set. Unlike
    // OpenStartupSchedule, this also loads the records at once.
    QDir::setCurrent(m_state.StartDirectory);
    m_schedule.setScheduleFilePath(QStringLiteral("NoName.TXT"));
    m_schedule.OpenScheduleFile(noNameSchedulePath());
    m_schedule.LoadScheduleRecords();
}

// Positions count from 0. A list that is too short is padded with "/": with two entries and
// position 4, fillers go to 2 and 3 and the caption is appended as 4. A later call for position 2
// then replaces its filler.
void Cuebird::PlaceInOrderList(int position, const QString &caption)
{
    ListBox *list = displayOptionForm().List1;
    while (list->listCount() < position)
        list->addItem(QStringLiteral("/"));
    if (position < list->listCount())
        SetOrderListEntry(position, caption);
    else
        list->addItem(caption);
}

// Replaces an entry by removing it and inserting the new text at the same place, so position must
// be that of an existing entry. The selection is read first and set again afterwards, because
// removing the selected entry could lose it.
void Cuebird::SetOrderListEntry(int position, const QString &text)
{
    ListBox *list = displayOptionForm().List1;
    const int selected = list->listIndex();
    list->removeItem(position);
    list->addItem(text, position);
    list->setListIndex(selected);
}
