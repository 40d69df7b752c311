// The console shell's procedures of the main window: SETUP, the message window and its
// keep-in-front timer.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/mymsgbox.h"

#include "common/trace.h"

#include <QPushButton>
#include <QTimer>

void Cuebird::OptionsButton_Click()
{
    RunTraced("Cuebird_OptionsButton_Click", [&] {
        const bool resizing = resizer().isOn();
        resizer().setOn(false);
        MenuItem *menus[] = {Options, Port, RemotePort, TimeClockMenu2, ConfigurationMenuItem};
        if (!Options->isVisible()) {
            for (MenuItem *menu : menus)
                menu->setVisible(true);
            if (formState() != Form::Maximized)
                setFormHeight(formHeight() + 285);
        } else {
            for (MenuItem *menu : menus)
                menu->setVisible(false);
            if (formState() != Form::Maximized)
                setFormHeight(formHeight() - 285);
        }
        resizer().setOn(resizing);
    });
}

MyMsgbox *Cuebird::LoadMessageBox()
{
    // A window that was closed is on its way out even before it is deleted: the next message
    // makes a new one from the design.
    if (!m_messageBox || !m_messageBox->loaded()) {
        m_messageBox = new MyMsgbox();
        connect(m_messageBox, &MyMsgbox::reconnectClicked, this,
                &Cuebird::MyMsgbox_ReconnectButton_Click);
        // Only the window that is still the current one lowers the flag: an older one, deleted
        // later by the event loop, leaves the newer one's flag alone. The connection ends with
        // this window, so a box that outlives it writes nothing.
        connect(m_messageBox, &MyMsgbox::unloaded, this, &Cuebird::MyMsgbox_Unloaded);
        m_state.MessageBoxUp = true;
    }
    return m_messageBox;
}

void Cuebird::MyMsgbox_Unloaded(MyMsgbox *box)
{
    if (box != m_messageBox)
        return;
    m_state.MessageBoxUp = false;
    m_messageBox = nullptr;
}

void Cuebird::ShowMessage(const QString &text)
{
    MyMsgbox *box = LoadMessageBox();
    box->Label1->setCaption(text);
    box->FitText();
    box->setFormPosition(formLeft() + 1000, formTop() + 2000);
    box->show();
    box->raise();
}

void Cuebird::WithdrawMessage(const QString &text)
{
    if (m_state.MessageBoxUp && m_messageBox && m_messageBox->Label1->caption() == text)
        m_messageBox->OKButton_Click();
}

void Cuebird::ShowEndingMessage(const QString &text)
{
    // Not the message window: a later message there (the link's reconnect prompt) would take
    // its place, and its "&Cancel" or a successful "&Reconnect" would end the program. Modal
    // over every window of the console without a loop of its own: the packet handler that shows
    // it returns, and the link and the timers go on, while no other window can be reached.
    if (!endingMessageUp()) {
        m_endingBox = new MyMsgbox(this);
        m_endingBox->setWindowFlag(Qt::Window);
        m_endingBox->setWindowModality(Qt::ApplicationModal);
        // Enter or a click, never a letter: Alt+O is the main window's "&Options".
        m_endingBox->OKButton->setCaption(QStringLiteral("Ok"));
        if (auto *button = qobject_cast<QPushButton *>(m_endingBox->OKButton->widget()))
            button->setDefault(true);
        connect(m_endingBox, &MyMsgbox::unloaded, this, [this] { EndProgram(); });
    }
    m_endingBox->Label1->setCaption(text);
    m_endingBox->FitText();
    m_endingBox->setFormPosition(formLeft() + 1000, formTop() + 2000);
    m_endingBox->show();
    m_endingBox->raise();
}

void Cuebird::ShowReconnectPrompt()
{
    MyMsgbox *box = LoadMessageBox();
    box->Label1->setCaption(QStringLiteral("Disconnected from Server - Reconnect?"));
    box->FitText();
    box->OKButton->setLeft(2760);
    box->OKButton->setCaption(QStringLiteral("&Cancel"));
    box->ReconnectButton->setVisible(true);
    box->show();
    box->raise();
}

void Cuebird::MessageTimer_Timer()
{
    if (m_state.MessageBoxUp && m_messageBox) {
        m_messageBox->show();
        m_messageBox->raise();
    }
}
