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
#include "platform/prompter.h"

#include <QCloseEvent>

#include <unistd.h>

namespace {

// Sent bytes get this long to leave before the program ends.
constexpr int ExitFlushMs = 2000;

} // namespace

void Cuebird::AdoptAboutBox(cuebird::AboutBox *splash)
{
    // One about window: the start-up's splash is the one the About item brings to the front
    // while it shows.
    if (!m_aboutBox)
        m_aboutBox = splash;
    m_splash = splash;
}

void Cuebird::AboutCuebird_Click()
{
    if (!m_aboutBox)
        m_aboutBox = new cuebird::AboutBox();
    m_aboutBox->showModeless();
}

void Cuebird::ExitMenu_Click()
{
    // While the message that ends the program shows, the program ends by it alone, without the
    // exit; a forced shut-down ends it as its closing would.
    if (endingMessageUp()) {
        if (m_terminating)
            EndProgram();
        return;
    }
    Form_Unload();
    if (!m_ended)
        EndProgram();
}

void Cuebird::TerminateWithoutQuestions()
{
    // SIGTERM or SIGINT: the exit as the menu runs it; it asks nothing and shows nothing (a
    // failed save is traced and ends the program with status 1).
    m_terminating = true;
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
    // The caller log's file alone holds every call, whatever copies it after the show; a log
    // another program's reader keeps from it is traced, so the trace is closed after.
    RunTraced("Cuebird_Form_Unload", [&] { CloseCallerLogs(); });
    CloseDebugLog();
    if (m_endProgram) {
        m_endProgram();
        return;
    }
    ::_exit(m_exitStatus);
}

// One step of the exit: a send on a socket that is no longer connected is skipped; any other
// failure is traced and the step run once more. A step that fails twice is given up and the
// exit goes on with the next one: every step runs whether or not an earlier one failed. The
// last failure's description goes to `why`.
bool Cuebird::ExitStep(const std::function<void()> &step, QString *why)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            step();
            return true;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected)
                return true;
            TraceError("Cuebird_Form_Unload", failure.description());
            if (why)
                *why = failure.description();
        } catch (const std::exception &failure) {
            TraceError("Cuebird_Form_Unload", QString::fromLocal8Bit(failure.what()));
            if (why)
                *why = QString::fromLocal8Bit(failure.what());
        }
    }
    return false;
}

bool Cuebird::LinkLiveAtExit() const
{
    // The lamp is green while either link is live; a bus console also counts while Linehub
    // holds its registration.
    return Shape1->fillColor() == QColor(0, 255, 0) ||
           (NetworkConnectionOption->isChecked() && m_busLink.registered());
}

void Cuebird::Form_Unload()
{
    if (m_unloading || m_ended || endingMessageUp())
        return;
    m_unloading = true;
    QString settingsFailure;
    const auto finish = [&] {
        // Calls that still wait for their caller log are tried once more; those left are told
        // while the window is still there, and the program ends with status 1.
        bool callsLost = false;
        ExitStep([&] { callsLost = TellUnwrittenCallerLog(); });
        if (callsLost)
            m_exitStatus = 1;
        // Settings that could not be saved are told before the window goes, and the program
        // ends with status 1.
        if (!settingsFailure.isEmpty()) {
            m_exitStatus = 1;
            if (!m_terminating)
                RunTraced("Cuebird_Form_Unload", [&] {
                    Prompter::instance().message(
                        this, QStringLiteral("The Cuebird settings could not be saved (%1).")
                                  .arg(settingsFailure));
                });
        }
        // What was sent gets a bounded time to leave; then every file is closed and the program
        // ends.
        Winsock1->flush(ExitFlushMs);
        EndProgram();
    };
    ExitStep([&] {
        if (formState() == Form::Minimized)
            setFormState(Form::Normal);
    });
    // The schedule file is held by its path: nothing stays open to close.

    if (!LinkLiveAtExit()) {
        // A D-Bus registration is dropped whatever the lamp shows: the server would go on
        // calling a console that is gone.
        if (NetworkConnectionOption->isChecked())
            ExitStep([&] { NetworkDisconnect(); });
        return finish();
    }
    if (!ExitStep([&] { WriteSettingsRecord(true); }, &settingsFailure) &&
        settingsFailure.isEmpty())
        settingsFailure = QStringLiteral("Writ.inf");
    ExitStep([&] { StorePasswordInKeyring(true); });
    if (NetworkConnectionOption->isChecked())
        ExitStep([&] { NetworkDisconnect(); });
    if (WinsockMenu->isChecked()) {
        ExitStep([&] {
            SendCommandPacket(
                StudioUnregisterPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber));
        });
        letEventsRun();
        if (m_state.StudioPodType != 4) {
            ExitStep([&] {
                SendCommandPacket(userProfileSavePacket(quint8(m_state.CurrentStudioGroup),
                                                        quint8(m_state.ConsoleNumber),
                                                        PrepareUserData(QByteArray())));
            });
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
    RunTraced("Cuebird_Form_GotFocus", [&] {
        m_schedule.ReloadScheduleTimes();
        TraceScheduleShape("Cuebird_Form_GotFocus");
    });
}
