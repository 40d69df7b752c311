// The console's exit, its About box and the schedule-time refresh on activation.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/requestpackets.h"
#include "console/shell/aboutbox.h"
#include "console/shell/userprofile.h"

#include "common/commandpacket.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QCloseEvent>

#include <unistd.h>

namespace {

// Sent bytes get this long to leave before the program ends.
constexpr int ExitFlushMs = 2000;

} // namespace

void Cuebird::AboutCuebird_Click()
{
    if (!m_aboutBox)
        m_aboutBox = new cuebird::AboutBox();
    m_aboutBox->showModeless();
}

void Cuebird::ExitMenu_Click()
{
    Form_Unload();
    if (!m_ended)
        EndProgram();
}

void Cuebird::TerminateWithoutQuestions()
{
    // SIGTERM or SIGINT: the exit as the menu runs it; it asks nothing.
    ExitMenu_Click();
}

void Cuebird::setEndProgram(std::function<void()> end)
{
    m_endProgram = std::move(end);
}

void Cuebird::EndProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    CloseDebugLog();
    if (m_endProgram) {
        m_endProgram();
        return;
    }
    ::_exit(0);
}

// One step of the exit: a send on a socket that is no longer connected is skipped; any other
// failure is traced and the step run once more. Once a step has been run again, the next
// failure of any step ends the exit: the program still ends, without the remaining steps.
bool Cuebird::ExitStep(const std::function<void()> &step)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            if (m_exitRetried)
                return false;
            m_exitRetried = true;
        }
        try {
            step();
            return true;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected)
                return true;
            TraceError("Cuebird_Form_Unload", failure.description());
        } catch (const std::exception &failure) {
            TraceError("Cuebird_Form_Unload", QString::fromLocal8Bit(failure.what()));
        }
    }
    return false;
}

void Cuebird::Form_Unload()
{
    if (m_unloading || m_ended)
        return;
    m_unloading = true;
    const auto finish = [this] {
        // What was sent gets a bounded time to leave; then every file is closed and the program
        // ends.
        Winsock1->flush(ExitFlushMs);
        EndProgram();
    };
    if (!ExitStep([&] {
            if (formState() == Form::Minimized)
                setFormState(Form::Normal);
        }))
        return finish();
    // The schedule file is held by its path: nothing stays open to close.

    if (Shape1->fillColor() != QColor(0, 255, 0)) {
        // A D-Bus registration is dropped whatever the lamp shows: the server would go on
        // calling a console that is gone.
        if (NetworkConnectionOption->isChecked())
            ExitStep([&] { NetworkDisconnect(); });
        return finish();
    }
    if (!ExitStep([&] { WriteSettingsRecord(true); }))
        return finish();
    if (!ExitStep([&] { StorePasswordInKeyring(true); }))
        return finish();
    if (NetworkConnectionOption->isChecked() && !ExitStep([&] { NetworkDisconnect(); }))
        return finish();
    if (WinsockMenu->isChecked()) {
        if (!ExitStep([&] {
                SendCommandPacket(
                    StudioUnregisterPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber));
            }))
            return finish();
        letEventsRun();
        if (m_state.StudioPodType != 4) {
            if (!ExitStep([&] {
                    SendCommandPacket(userProfileSavePacket(quint8(m_state.CurrentStudioGroup),
                                                            quint8(m_state.ConsoleNumber),
                                                            PrepareUserData(QByteArray())));
                }))
                return finish();
            letEventsRun();
        }
    }
    finish();
}

void Cuebird::closeEvent(QCloseEvent *e)
{
    // Closing the window by its frame unloads it: the exit runs and ends the program.
    Form_Unload();
    if (m_ended)
        e->accept();
    else
        e->ignore();
}

void Cuebird::Form_GotFocus()
{
    RunTraced("Cuebird_Form_GotFocus", [&] { m_schedule.ReloadScheduleTimes(); });
}
