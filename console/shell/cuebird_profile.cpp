// The user profile: built from what the console shows, sent to the server, and applied when a
// login brings it back.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/columnentry.h"
#include "console/shell/userprofile.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/numbers.h"
#include "platform/pathcase.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {

// Packs the console's menu marks, window size, paths, warning times, columns and font into a
// profile for the server, and applies such a profile to the console. PrepareUserData builds the
// bytes and SendUserProfile wraps them in a save packet; the exit builds its own packet from the
// same bytes. On the way back UserProfileTimer_Timer hands m_state.ProfileTail to SetUserProfile,
// which applies the flags, then the fields, then, for a complete profile only, the columns and the
// font. Both directions must agree on the flag and column numbering.
QStringList listEntries(const ListBox *list)
{
    QStringList entries;
    for (int i = 0; i < list->listCount(); ++i)
        entries.append(list->list(i));
    return entries;
}

} // namespace

QByteArray Cuebird::ReturnByte(bool value) const
{
    return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

// Only the exact text "1" counts as true; "0", "-1", "1 " and an empty value are all false.
bool Cuebird::NumToBool(const QByteArray &text) const
{
    return text == "1";
}

// The result is assigned in the last step inside the traced block, so a step that fails before it
// leaves the array empty, not half filled.
QByteArray Cuebird::PrepareUserData(const QByteArray &name)
{
    QByteArray profile;
    RunTraced("Cuebird_PrepareUserData", [&] {
        // Height, width and state are read from the window further down, so a minimized window is
        // restored first. Building a profile can therefore change what the user sees.
        if (formState() == Form::Minimized)
            setFormState(Form::Normal);
        UserProfileValues v;
        // A new menu mark needs a row here and its own handling in SetUserProfile. The local port
        // and link marks are sent as well, but SetUserProfile does not act on them.
        const std::pair<ProfileFlag, MenuItem *> marks[] = {
            {ProfileFlag::Com1, Com1},
            {ProfileFlag::Com2, Com2},
            {ProfileFlag::Com3, Com3},
            {ProfileFlag::Com4, Com4},
            {ProfileFlag::NetworkConnectionOption, NetworkConnectionOption},
            {ProfileFlag::WinsockMenu, WinsockMenu},
            {ProfileFlag::PortOn, PortOn},
            {ProfileFlag::Off, Off},
            {ProfileFlag::RemoteCom1, RemoteCom1},
            {ProfileFlag::RemoteCom2, RemoteCom2},
            {ProfileFlag::RemoteCom3, RemoteCom3},
            {ProfileFlag::RemoteCom4, RemoteCom4},
            {ProfileFlag::RemoteOn, RemoteOn},
            {ProfileFlag::RemoteOff, RemoteOff},
            {ProfileFlag::PassiveMode, PassiveMode},
            {ProfileFlag::StudioMode, StudioMode},
            {ProfileFlag::ScreenerMode, ScreenerMode},
            {ProfileFlag::RemoteNext, RemoteNext},
            {ProfileFlag::EventClockMenu, EventClockMenu},
            {ProfileFlag::TimeClockMenuItem, TimeClockMenuItem},
            {ProfileFlag::AutoDataEntry, AutoDataEntry},
            {ProfileFlag::MitelPhone1, MitelPhone1},
            {ProfileFlag::MitelPhone2, MitelPhone2},
            {ProfileFlag::PodLineNumMenu, PodLineNumMenu},
            {ProfileFlag::StudioLinNumMenu, StudioLinNumMenu},
            {ProfileFlag::SyncTimeMenu, SyncTimeMenu},
            {ProfileFlag::DigiClock, DigiClock},
            {ProfileFlag::Line20Mode, Line20Mode},
            {ProfileFlag::TextGrowToggle, TextGrowToggle},
            {ProfileFlag::ServerShowData, ServerShowData},
            {ProfileFlag::NextBarDisable, NextBarDisable},
        };
        for (const auto &[flag, item] : marks)
            v.setFlag(flag, item->isChecked());
        for (int k = 1; k <= 10; ++k)
            v.setLogField(k, m_state.LogFieldFlags[k]);
        const FontSpec &font = Text1->font();
        v.setFlag(ProfileFlag::FontBold, font.bold);
        v.setFlag(ProfileFlag::FontItalic, font.italic);

        // The value depends on whether Options shows, because SetUserProfile adds 285 to the
        // height when Options is visible on the console that receives it.
        v.FormHeight = formHeightValue(formHeight(), Options->isVisible());
        v.FormWidth = float(formWidth());
        v.StudioGroup = m_state.CurrentStudioGroup;
        v.WindowState = qint16(formState());
        v.SchedulePath = ToAnsi(m_schedule.ScheduleFilePath());
        v.LogDatabasePath = ToAnsi(m_state.Data1DatabaseName);
        v.Identity = ToAnsi(m_state.ClientIdentity);
        v.Group = m_state.CurrentStudioGroup;
        v.Warning1 = m_state.WarningTime1;
        v.Warning2 = m_state.WarningTime2;
        v.HotListPath = m_state.HotListPath;
        const DisplayOptionForm &options = *m_displayOptions;
        const QStringList order = listEntries(options.List1);
        // Three numberings meet here: column k uses the controls numbered k + 1 and array slot k -
        // 1. Column 1 is CheckItem(2) and columns[0]; column 11 is CheckItem(12) and columns[10].
        for (int k = 1; k <= 11; ++k) {
            const std::optional<ColumnEntry> entry = columnEntry(
                options.CheckItem(k + 1)->value() == 1, options.WidthText(k + 1)->text(), order,
                options.CheckItem(k + 1)->caption());
            // One column without a usable entry gives up the whole profile.
            if (!entry)
                throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
            v.columns[k - 1] = *entry;
        }
        v.FontName = ToAnsi(font.name);
        v.FontSize = font.size;
        v.ClockOffset = m_state.ClockOffset;
        // An empty name stands for the console's own user; both the exit and "&Save Settings" pass
        // it empty.
        const QByteArray user = name.isEmpty() ? m_state.ConsoleUserName : name;
        profile = buildUserProfile(TrimBlanks(user), v, m_state.VisibleRows);
    });
    return profile;
}

void Cuebird::SendUserProfile(const QByteArray &name)
{
    RunTraced("Cuebird_SendUserProfile", [&] {
        // Pod type 4 sends no profile; Form_Unload keeps the same rule for the packet it sends
        // itself.
        if (m_state.StudioPodType == 4)
            return;
        SendCommandPacket(userProfileSavePacket(quint8(m_state.CurrentStudioGroup),
                                                quint8(m_state.ConsoleNumber),
                                                PrepareUserData(name)));
        // Other handlers can run during this pass, so m_state may have changed when it returns.
        letEventsRun();
    });
}

void Cuebird::UserProfileTimer_Timer()
{
    // Stopped before the work, so that the timer does not apply the same profile again.
    UserProfileTimer->stop();
    RunTraced("Cuebird_UserProfileTimer_Timer", [&] {
        // A tail of 30 bytes or fewer is ignored; 31 bytes is the shortest that is applied.
        if (m_state.ProfileTail.size() > 30)
            SetUserProfile(m_state.ProfileTail);
    });
}

void Cuebird::OpenProfileSchedule(const QByteArray &field)
{
    // The name is upper-cased and then looked up without regard to case: "/data/show.sch" becomes
    // "/DATA/SHOW.SCH", and the lookup returns the spelling on disk.
    const QString path = FromAnsi(TrimBlanks(field)).toUpper();
    const QString found = findPathIgnoringCase(path);
    const QFileInfo info(found);
    // A path from the server opens only a schedule that is there as a plain file; anything
    // else is treated as a folder that does not exist.
    if (!info.exists() || !info.isFile()) {
        TraceError("Cuebird_SetUserProfile",
                   QStringLiteral("The profile's schedule file %1 was not found").arg(path));
        FallBackToNoNameSchedule();
        return;
    }
    try {
        // The file is opened under the name found on disk, and only then is the path set to the
        // profile's upper-case spelling, which would not open on a file system that tells case
        // apart.
        m_schedule.OpenScheduleFile(found);
        m_schedule.setScheduleFilePath(path);
        m_schedule.LoadScheduleRecords();
    } catch (const PlatformError &failure) {
        // A file that vanished after the check above still falls back. Any other failure goes up
        // to SetUserProfile and ends it there, with the later fields not applied.
        if (failure.code() != ErrorCode::PathNotFound)
            throw;
        FallBackToNoNameSchedule();
    }
}

void Cuebird::SetUserProfile(const QByteArray &profile)
{
    // Cleared before the two early returns, so it is false even when the profile is not applied.
    m_state.SettingsLoaded = false;
    // The mark works once: this profile is dropped and the next one is applied.
    if (m_state.SkipProfileOnce) {
        m_state.SkipProfileOnce = false;
        return;
    }
    // The column steps at the end work through this form, so a profile that arrives while the user
    // has it open is dropped, not kept for later.
    if (m_displayOptions->isVisible())
        return;
    RunTraced("Cuebird_SetUserProfile", [&] {
        const ParsedUserProfile p = parseUserProfile(profile);
        const auto flag = [&](ProfileFlag f) { return p.flag(f); };

        // ---- Flags, each handled completely before the next.
        if (flag(ProfileFlag::RemoteCom1))
            RemoteCom1_Click();
        if (flag(ProfileFlag::RemoteCom2))
            RemoteCom2_Click();
        if (flag(ProfileFlag::RemoteCom3))
            RemoteCom3_Click();
        if (flag(ProfileFlag::RemoteCom4))
            RemoteCom4_Click();
        if (flag(ProfileFlag::RemoteOn))
            RemoteOn_Click();
        if (flag(ProfileFlag::RemoteOff))
            RemoteOff_Click();
        // The index is one below the flag's number: k = 1 reads place LogField1 - 1 and k = 10
        // reads LogField1 + 8.
        for (int k = 1; k <= 10; ++k)
            m_state.LogFieldFlags[k] = p.flags[int(ProfileFlag::LogField1) - 2 + k];
        // The rights may hold passive mode on, or keep remote next off.
        if (flag(ProfileFlag::PassiveMode) != PassiveMode->isChecked() &&
            (flag(ProfileFlag::PassiveMode) || m_rightsGate.allowsLeavingPassive()))
            PassiveMode_Click();
        CheckPassiveState();
        // Studio and screener mode are only ever switched on from here; a clear flag leaves the
        // present mode alone.
        if (flag(ProfileFlag::StudioMode) && !StudioMode->isChecked())
            StudioMode_Click();
        if (flag(ProfileFlag::ScreenerMode) && !ScreenerMode->isChecked())
            ScreenerMode_Click();
        // The reverse of passive mode: switching remote next on needs the right, switching it off
        // does not.
        if (flag(ProfileFlag::RemoteNext) != RemoteNext->isChecked() &&
            (!flag(ProfileFlag::RemoteNext) || RightsAllow(RightsItem::RemoteNext)))
            RemoteNext_Click();
        // The click handlers flip their item, so they run only where mark and flag differ; a click
        // on a matching item would undo it.
        if (flag(ProfileFlag::EventClockMenu) != EventClockMenu->isChecked())
            EventClockMenu_Click();
        if (flag(ProfileFlag::TimeClockMenuItem) != TimeClockMenuItem->isChecked())
            TimeClockMenuItem_Click();
        AutoDataEntry->setChecked(flag(ProfileFlag::AutoDataEntry));
        // Flags 32 and 33 (the screener phone) change nothing.
        if (flag(ProfileFlag::PodLineNumMenu) != PodLineNumMenu->isChecked())
            PodLineNumMenu_Click();
        if (flag(ProfileFlag::StudioLinNumMenu) != StudioLinNumMenu->isChecked())
            StudioLinNumMenu_Click();
        SyncTimeMenu->setChecked(flag(ProfileFlag::SyncTimeMenu));
        // With 11 or more visible rows the flag is ignored and the digital clock stays as it is.
        if (m_state.VisibleRows < 11 && flag(ProfileFlag::DigiClock) != DigiClock->isChecked())
            DigiClock_Click();
        Line20Mode->setChecked(flag(ProfileFlag::Line20Mode));
        if (flag(ProfileFlag::TextGrowToggle) != TextGrowToggle->isChecked())
            TextGrowToggle_Click();
        ServerShowData->setChecked(flag(ProfileFlag::ServerShowData));
        NextBarDisable->setChecked(flag(ProfileFlag::NextBarDisable));

        // ---- Fields, in order; a field without a value is skipped.
        qint16 H = 0;
        qint16 W = 0;
        // Stays 0 when the profile names no group, so the comparison below then fails for a
        // console in another group and its size is kept.
        qint16 G = 0;
        // With Options visible 6000 becomes 6285, while 32700 would become 32985 and is held at
        // 32767 to fit 16 bits.
        if (p.FormHeight)
            H = qint16(std::min(32767, *p.FormHeight + (Options->isVisible() ? 285 : 0)));
        if (p.FormWidth)
            W = *p.FormWidth;
        if (p.StudioGroup)
            G = *p.StudioGroup;
        if (p.WindowState) {
            if (isVisible()) {
                // The state is set before the size, because the test below reads it back: a size
                // is applied only to a normal window, and only when the profile's group is the
                // console's current one.
                setFormState(*p.WindowState);
                if (m_state.CurrentStudioGroup == G && formState() == Form::Normal &&
                    profileResizesWindow(qRound(formHeight()), qRound(formWidth()), H, W)) {
                    setFormHeight(H);
                    setFormWidth(W);
                }
            } else {
                // A hidden window is not touched; the values wait in m_state for the timer armed
                // below.
                m_state.PendingWindowState = *p.WindowState;
                m_state.PendingHeight = H;
                m_state.PendingWidth = W;
                m_state.PendingGroup = G;
                ArmSetStateTimer();
            }
        }
        if (p.SchedulePath) {
            OpenProfileSchedule(*p.SchedulePath);
            // The countdown and the red clock belong to the former schedule, so they are reset
            // even when the fallback schedule was taken.
            CountDownTime->setCaption(QString());
            RedClock->setVisible(false);
        }
        if (p.LogDatabasePath) {
            m_state.Data1DatabaseName = FromAnsi(*p.LogDatabasePath);
            if (!m_state.Data1DatabaseName.isEmpty()) {
                try {
                    // Works on the name just put into m_state, which is why that is assigned
                    // first.
                    Data1_Refresh();
                } catch (const PlatformError &failure) {
                    if (failure.code() != ErrorCode::FileNotFound)
                        throw;
                    ShowMessage(QStringLiteral("The Selected Database File for logging caller "
                                               "information cannot be found!"));
                    // Without this the missing file's name would go into the next profile and
                    // settings record.
                    m_state.Data1DatabaseName.clear();
                }
            }
        }
        if (p.Warning1)
            m_state.WarningTime1 = *p.Warning1;
        if (p.Warning2)
            m_state.WarningTime2 = *p.Warning2;
        if (p.HotListPath)
            m_state.HotListPath = *p.HotListPath;
        // These widths are taken even from a profile that breaks off later. The state counts
        // columns from 1, the profile from 0.
        for (int k = 1; k <= 11; ++k) {
            if (p.columnWidths[k - 1])
                m_state.ColumnWidths[k] = *p.columnWidths[k - 1];
        }
        if (p.FontName)
            Text1->setFontName(FromAnsi(*p.FontName));
        if (p.FontSize)
            Text1->setFontSize(*p.FontSize);
        if (p.ClockOffset)
            m_state.ClockOffset = *p.ClockOffset;
        // A profile cut short keeps the flags and fields applied so far, but leaves labels and
        // column order alone.
        if (!p.complete())
            return;

        // ---- Columns, only for a profile read to its end.
        const bool wasOn = resizer().isOn();
        // The resizer is kept off while widths are set by hand, and gets its former state back at
        // the end.
        resizer().setOn(false);
        for (int i = 0; i < m_state.NumLines; ++i) {
            for (int k = 1; k <= 11; ++k) {
                Label *label = ColumnLabels(k)(i);
                label->setVisible(p.columns[k - 1].shown);
                label->setWidth(p.columns[k - 1].width);
            }
        }
        SetDisplayOptions(true);
        for (int k = 1; k <= 11; ++k) {
            // The order is stored by caption, as PrepareUserData looks it up: column 3 with order
            // 1 places the caption of CheckItem(4) at 1. A column that is not shown gets no place.
            const qint16 order = p.columns[k - 1].order;
            if (order != ColumnEntry::NotShown)
                PlaceInOrderList(order, TrimBlanks(m_displayOptions->CheckItem(k + 1)->caption()));
        }
        RefreshColumnOrder();
        resizer().setOn(wasOn);

        // ---- Font
        const FontSpec &font = Text1->font();
        // Name and size were put on Text1 above; bold and italic are those Text1 already has. A
        // size that does not fit 16 bits is passed as 0.
        FontChange(font.name, font.bold, toInt16(font.size).value_or(0), font.italic);
    });
}
