// The settings record Writ.inf: filling it from what the console shows, "&Save Settings", the
// re-read of its font and window size, and the keyring that holds the password instead of it.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/columnentry.h"
#include "console/shell/hotlistpath.h"
#include "console/shell/oldpassword.h"
#include "console/shell/settingsfile.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/keyring.h"
#include "platform/qtkeyring.h"

#include <QDir>

namespace {

// Gathers the console's present state into the record saved as Writ.inf, reads the font and window
// size back from it, and keeps the password in the keyring. "&Save Settings" and the exit share
// WriteSettingsRecord and StorePasswordInKeyring, but only the exit waits for the keyring. For
// loading, MoveFilePassword must run before LoadConsolePassword: it sets m_passwordFromFile, which
// makes the latter keep the password the file supplied. Keyring entries are found by user name and
// server, so both must be set before a password is read or stored.
QStringList listEntries(const ListBox *list)
{
    QStringList entries;
    for (int i = 0; i < list->listCount(); ++i)
        entries.append(list->list(i));
    return entries;
}

} // namespace

// The object is reused while settingsPath() stays the same and replaced when it changes, so a
// reference must not be kept across a change of path.
SettingsFile &Cuebird::settingsFile()
{
    if (!m_settingsFile || m_settingsFile->path() != settingsPath())
        m_settingsFile = std::make_unique<SettingsFile>(settingsPath());
    return *m_settingsFile;
}

// Made on first use unless setKeyring supplied one. m_ownKeyring owns only the one made here.
Keyring &Cuebird::keyring()
{
    if (!m_keyring) {
        m_ownKeyring = std::make_unique<QtKeyring>(QStringLiteral("Cuebird"));
        m_keyring = m_ownKeyring.get();
    }
    return *m_keyring;
}

// The caller keeps ownership and must keep the object alive while the console uses it. After a
// null pointer the next keyring() call makes its own.
void Cuebird::setKeyring(Keyring *keyring)
{
    m_keyring = keyring;
}

// Host and port are read at the time of the call, so changing either leads to a different keyring
// entry.
QString Cuebird::KeyringServer() const
{
    return keyringServer(ToAnsi(Winsock1->RemoteHost), Winsock1->RemotePort);
}

void Cuebird::MoveFilePassword(SettingsFile &file, const SettingsFile::Read &read)
{
    bool finished = false;
    OldPasswordMove outcome;
    // The answer comes through a callback that fills the two locals above, so this function has to
    // stay until it has run.
    moveOldPassword(file, read, keyring(), [&](const OldPasswordMove &move) {
        outcome = move;
        finished = true;
    });
    // The keyring answers within its time-out; the margin only covers the event passes.
    waitUntil([&] { return finished; }, keyring().timeout() + 1000);
    // Password and error are handled apart: a move that reports an error may still carry a
    // password, and without one the present password is left as it is.
    if (outcome.password)
        m_state.ConsolePassword = *outcome.password;
    m_passwordFromFile = outcome.password.has_value();
    if (!outcome.error.isEmpty())
        TraceError("Cuebird_Form_Load", outcome.error);
}

void Cuebird::LoadConsolePassword()
{
    // A password taken from the settings file stands; the keyring is not asked.
    if (m_passwordFromFile)
        return;
    // Cleared before the lookup, so an empty user name or a failed read leaves no password of an
    // earlier user behind.
    m_state.ConsolePassword.clear();
    const QByteArray user = TrimBlanks(m_state.ConsoleUserName);
    if (user.isEmpty())
        return;
    const KeyringResult found = keyring().readPasswordAndWait(FromAnsi(user), KeyringServer());
    // An entry that does not exist is an ordinary case and leaves the password empty without a
    // trace; other failures are traced.
    if (found.ok())
        m_state.ConsolePassword = ToAnsi(found.password);
    else if (found.status != KeyringResult::Status::NotFound)
        TraceError(
            "Cuebird_Form_Load",
            QStringLiteral("The password could not be read from the keyring: %1").arg(found.error));
}

void Cuebird::StorePasswordInKeyring(bool wait)
{
    const QByteArray user = TrimBlanks(m_state.ConsoleUserName);
    const QByteArray password = TrimBlanks(m_state.ConsolePassword);
    // A blank password is not stored, and an entry already in the keyring stays as it was.
    if (user.isEmpty() || password.isEmpty())
        return;
    // Captures nothing, because without waiting it may run after this function has returned.
    const auto report = [](const KeyringResult &result) {
        if (!result.ok())
            TraceError("Cuebird_SaveSettingsMenu_Click",
                       QStringLiteral("The password could not be kept in the keyring: %1")
                           .arg(result.error));
    };
    // The exit waits, since the process ends soon after and a later answer would find nobody.
    // "&Save Settings" does not wait, so the window stays usable.
    if (wait)
        report(keyring().storePasswordAndWait(FromAnsi(user), KeyringServer(), FromAnsi(password)));
    else
        keyring().storePassword(FromAnsi(user), KeyringServer(), FromAnsi(password), report);
}

// Throws when a column entry or the font size has no value that fits the record, so a caller gets
// a full record or none.
SettingsRecord Cuebird::CurrentSettingsRecord(bool forExit) const
{
    SettingsRecord r;
    r.LinkChoice =
        linkChoiceValue({Com1->isChecked(), Com2->isChecked(), Com3->isChecked(), Com4->isChecked(),
                         NetworkConnectionOption->isChecked(), WinsockMenu->isChecked()});
    r.PortOnFlag = onOffFlagValue(PortOn->isChecked(), Off->isChecked());
    r.RemotePort = remotePortValue({RemoteCom1->isChecked(), RemoteCom2->isChecked(),
                                    RemoteCom3->isChecked(), RemoteCom4->isChecked()});
    r.RemoteOnFlag = onOffFlagValue(RemoteOn->isChecked(), RemoteOff->isChecked());
    r.SchedulePath = ToAnsi(m_schedule.ScheduleFilePath());
    r.LogDatabasePath = ToAnsi(m_state.Data1DatabaseName);
    r.Identity = ToAnsi(m_state.ClientIdentity);
    for (int k = 1; k <= 10; ++k)
        r.LogFields[k - 1] = flagValue(m_state.LogFieldFlags[k]);
    r.StudioGroup = m_state.CurrentStudioGroup;
    r.Warning1 = m_state.WarningTime1;
    r.Warning2 = m_state.WarningTime2;
    // Relative to the start directory when the hot list lies below it; a path that does not
    // fit the field is cut by the writer (the user was told at "&Browse").
    r.HotListPath = HotListRecordPath::Stored(FromAnsi(m_state.HotListPath), m_state.StartDirectory)
                        .value_or(m_state.HotListPath);

    const DisplayOptionForm &options = *m_displayOptions;
    const QStringList order = listEntries(options.List1);
    // Column j uses control j + 1 and slot j - 1: column 1 is control 2 and slot 0, column 11 is
    // control 12 and slot 10.
    for (int j = 1; j <= 11; ++j) {
        const int f = j + 1;
        const std::optional<ColumnEntry> entry =
            columnEntry(options.CheckItem(f)->value() == 1, options.WidthText(f)->text(), order,
                        options.CheckItem(f)->caption());
        if (!entry)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
        // The record marks a shown column with -1, not 1; a reader should test for nonzero.
        r.ColumnShown[j - 1] = entry->shown ? qint16(-1) : qint16(0);
        r.ColumnWidth[j - 1] = entry->width;
        r.ColumnOrder[j - 1] = entry->order;
    }

    r.Mode = modeValue(PassiveMode->isChecked(), StudioMode->isChecked());
    r.SenderName = TrimBlanks(m_state.FlashSenderName);
    const FontSpec &font = Text1->font();
    r.FontName = ToAnsi(font.name);
    r.FontBold = flagValue(font.bold);
    const std::optional<qint16> size = fontSizeValue(font.size);
    if (!size)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
    r.FontSize = *size;
    r.FontItalic = flagValue(font.italic);
    r.ServerHost = ToAnsi(Winsock1->RemoteHost);
    r.ServerPort = Winsock1->RemotePort;
    r.RemoteNextOn = flagValue(RemoteNext->isChecked());
    r.EventClockOn = flagValue(EventClockMenu->isChecked());
    r.TimeClockOn = flagValue(TimeClockMenuItem->isChecked());
    r.AutoEntryOn = flagValue(AutoDataEntry->isChecked());
    r.ScreenerPhone = screenerPhoneValue(MitelPhone1->isChecked(), MitelPhone2->isChecked());
    r.LineNamesOn = flagValue(PodLineNumMenu->isChecked());
    r.UserFieldTitle = ToAnsi(TrimBlanks(CaptionLabel(12)->caption()));
    r.UserName = TrimBlanks(m_state.ConsoleUserName);
    r.ClockOffset = m_state.ClockOffset;
    r.SyncTimeOn = flagValue(SyncTimeMenu->isChecked());
    // At exit the 20-row layout stores the digital clock as off, as the profile does.
    r.DigiClockOn =
        forExit && m_state.VisibleRows > 10 ? qint16(0) : flagValue(DigiClock->isChecked());
    r.Line20On = flagValue(Line20Mode->isChecked());
    r.FormHeight = formHeightValue(formHeight(), Options->isVisible());
    r.FormWidth = formWidthValue(formWidth());
    r.WindowState = qint16(formState());
    r.ServerShowDataOn = flagValue(ServerShowData->isChecked());
    r.TextGrowOn = flagValue(TextGrowToggle->isChecked());
    r.NextBarOff = flagValue(NextBarDisable->isChecked());
    r.GreyScreenOn = flagValue(GreyScreenOption->isChecked());
    return r;
}

void Cuebird::WriteSettingsRecord(bool forExit)
{
    // Built before the file is touched, so a value that does not fit leaves the saved settings as
    // they were.
    const SettingsRecord record = CurrentSettingsRecord(forExit);
    // Changes the directory of the whole process and does not put it back.
    QDir::setCurrent(m_state.StartDirectory);
    settingsFile().save(record);
}

void Cuebird::SaveSettingsMenu_Click()
{
    try {
        WriteSettingsRecord(false);
    } catch (const std::exception &failure) {
        // A PlatformError carries its text in description(); other exceptions offer only what().
        const auto *platform = dynamic_cast<const PlatformError *>(&failure);
        const QString why =
            platform ? platform->description() : QString::fromLocal8Bit(failure.what());
        TraceError("Cuebird_SaveSettingsMenu_Click", why);
        ShowMessage(QStringLiteral("The Cuebird settings could not be saved: %1").arg(why));
        return;
    }
    // Reached only after the file was saved. The message below does not depend on the keyring's
    // answer, whose failure is only traced.
    StorePasswordInKeyring(false);
    // The server gets the profile only over the Winsock link, as at the exit.
    if (WinsockMenu->isChecked())
        SendUserProfile(QByteArray());
    ShowMessage(QStringLiteral("The current Cuebird settings have been saved.  They will be "
                               "updated every time Cuebird is exited."));
}

void Cuebird::SetFileSettings()
{
    RunTraced("Cuebird_SetFileSettings", [&] {
        const SettingsFile::Read read = settingsFile().load(SettingsDefaults());
        // Without a file the console keeps its present font and sizes; the defaults passed to load
        // are not applied.
        if (!read.decode.present)
            return;
        const SettingsRecord &r = read.decode.record;
        // The size and state are only noted here; the window itself is not changed. The rest of
        // the record is left unused.
        m_state.SavedFormHeight = r.FormHeight;
        m_state.SavedFormWidth = r.FormWidth;
        m_state.SavedWindowState = r.WindowState;
        // Any nonzero value counts as set.
        FontChange(FromAnsi(TrimBlanks(r.FontName)), r.FontBold != 0, r.FontSize,
                   r.FontItalic != 0);
    });
}
