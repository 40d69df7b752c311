// The server link's ways into the login window, and the message window's reconnect.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/loginform.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/shell/mymsgbox.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/eventwait.h"
#include "platform/prompter.h"

#include <QTimer>

// Claims the single login run: false means another one is under way and the caller must leave. A
// caller that gets true has to call endLoginRun on every way out, or later runs are refused.
bool Cuebird::startLoginRun()
{
    if (loginInProgress())
        return false;
    m_loginInProgress = true;
    return true;
}

// Makes the window on first use and keeps it. ensureLoaded runs on each call, because a window
// that was made earlier may be unloaded by now.
LoginForm &Cuebird::loginForm()
{
    if (!m_loginForm)
        m_loginForm = new LoginForm(*this);
    m_loginForm->ensureLoaded();
    return *m_loginForm;
}

WinsockOptions &Cuebird::winsockOptions()
{
    if (!m_winsockOptions)
        m_winsockOptions = new WinsockOptions(*this);
    m_winsockOptions->ensureLoaded();
    return *m_winsockOptions;
}

// For callers that must not bring the window into being: null when it was never made or is not
// loaded.
LoginForm *Cuebird::loginFormIfLoaded() const
{
    return m_loginForm && m_loginForm->isLoaded() ? m_loginForm.data() : nullptr;
}

WinsockOptions *Cuebird::winsockOptionsIfLoaded() const
{
    return m_winsockOptions && m_winsockOptions->isLoaded() ? m_winsockOptions.data() : nullptr;
}

void Cuebird::LoginTimer_Timer()
{
    // Stopped before the window opens, so that a repeating timer cannot fire again while it is up.
    LoginTimer->stop();
    loginForm().show();
}

void Cuebird::ChangeUser()
{
    // The login window logs the new user in on a new connection.
    LoginForm &form = loginForm();
    // Set before show, so that the window already has it when it opens.
    form.ReLogin = true;
    form.show();
}

void Cuebird::MyMsgbox_ReconnectButton_Click()
{
    // The login waits for its answer: not inside a packet turn, which would hold it back.
    if (StartsAfterTurn([this] { MyMsgbox_ReconnectButton_Click(); }))
        return;
    if (!startLoginRun())
        return;
    // Made only after the run was claimed, so a refused click cannot end someone else's run. Its
    // destructor covers the early returns and exceptions alike.
    struct End {
        Cuebird &main;
        ~End() { main.endLoginRun(); }
    } end{*this};

    RunTraced("MyMsgBox_ReconnectButton_Click", [&] {
        const auto busy = [this](bool on) {
            for (QWidget *w :
                 {static_cast<QWidget *>(this), static_cast<QWidget *>(m_messageBox)}) {
                if (!w)
                    continue;
                if (on)
                    w->setCursor(Qt::WaitCursor);
                else
                    w->unsetCursor();
            }
        };
        // The old socket goes first, and its pending events are handled before the new connection
        // is begun.
        Winsock1->CloseIfOpen();
        letEventsRun();
        busy(true);
        ConnectAnew();
        m_state.LineStatusString = FreeLinesStatus;
        WinsockMenu->setChecked(true);
        if (!ConnectWait()) {
            Prompter::instance().message(
                this, QStringLiteral("Error communicating remote socket! No Server Available!"));
            busy(false);
            return;
        }
        // 0 is accepted, 1 refused, 2 no reply. An accepted login may have moved
        // CurrentStudioGroup to the profile's group, so SockConnecter has to come after it.
        const int result = PasswordB();
        if (result == 0)
            SockConnecter(0);
        m_state.ConsoleUserName = TrimBlanks(m_state.ConsoleUserName);
        m_state.FlashSenderName = m_state.ConsoleUserName;
        Label1->setCaption(FromAnsi(m_state.FlashSenderName));
        busy(false);
        if (result == 0) {
            if (m_messageBox)
                m_messageBox->OKButton_Click();
            return;
        }
        // The failure stays in the message window, which keeps its Reconnect button for
        // another try.
        ShowMessage(result == 1 ? QStringLiteral("Password Rejected!")
                                : QStringLiteral("Password Response Not Received!"));
    });
}
