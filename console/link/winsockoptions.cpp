/*
 * Shows the server address and port for editing and, on the button, drops the current link,
 * connects to the typed address and logs in. Loading fills the text boxes from the main window's
 * socket, and the button writes them back to it. The click works in a fixed order: claim the login
 * run, check the port, close, connect, wait, log in, unload.
 */
#include "console/link/winsockoptions.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/link/loginform.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/eventwait.h"

#include <QCloseEvent>
#include <QPointer>

WinsockOptions::WinsockOptions(Cuebird &main) : m_main(main)
{
    setObjectName(QStringLiteral("WinsockOptions"));
    setWindowTitle(QStringLiteral("Winsock Setup"));
    // Positions and sizes leave equal margins: Text1 and SockConnect both end at 4215, 120 short
    // of the 4335 left inside the frame.
    setFormSize(4335 + twips::FrameWidth, 2220 + twips::FrameHeight);

    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(120, 120, 4095, 255);
    Label1->setCaption(QStringLiteral("Remote Server IP Address"));
    Text1 = new TextBox(this, QStringLiteral("Text1"));
    Text1->move(120, 420, 4095, 315);
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->move(120, 840, 4095, 255);
    Label2->setCaption(QStringLiteral("Remote Server Socket"));
    Text2 = new TextBox(this, QStringLiteral("Text2"));
    Text2->move(120, 1140, 1455, 315);
    SockConnect = new CommandButton(this, QStringLiteral("SockConnect"));
    SockConnect->move(2760, 1560, 1455, 435);
    SockConnect->setCaption(QStringLiteral("&Connect"));
    connect(SockConnect, &Control::click, this, &WinsockOptions::SockConnect_Click);
}

void WinsockOptions::ensureLoaded()
{
    // A form still loaded keeps what the user has typed; only an unloaded one is read afresh from
    // the socket.
    if (!m_loaded)
        Form_Load();
}

void WinsockOptions::Form_Load()
{
    m_loaded = true;
    Text1->setText(m_main.Winsock1->RemoteHost);
    Text2->setText(QString::number(m_main.Winsock1->RemotePort));
}

void WinsockOptions::Form_Unload()
{
    m_loaded = false;
    hide();
}

void WinsockOptions::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

void WinsockOptions::SockConnect_Click()
{
    // The login waits for its answer: not inside a packet turn, which would hold it back.
    if (m_main.StartsAfterTurn([form = QPointer<WinsockOptions>(this)] {
            // The guarded pointer turns null when the form is destroyed, so a click put off until
            // after the turn then does nothing.
            if (form)
                form->SockConnect_Click();
        }))
        return;
    if (!m_main.startLoginRun())
        return;
    // Declared after the run was granted, so a refused click ends nothing; the destructor ends the
    // run on each way out below.
    struct End {
        Cuebird &main;
        ~End() { main.endLoginRun(); }
    } end{m_main};

    RunTraced("WinsockOptions_SockConnect_Click", [&] {
        // The port is checked before anything is closed: a typing slip keeps the link there is.
        bool isNumber = false;
        // Blank text or letters clear isNumber, while 70000 parses and is caught by the range
        // check.
        const int port = Text2->text().trimmed().toInt(&isNumber);
        if (!isNumber || port < 1 || port > 65535) {
            m_main.ShowMessage(
                QStringLiteral("The server socket must be a number from 1 to 65535."));
            return;
        }
        ConsoleState &s = m_main.state();
        Winsock &socket = *m_main.Winsock1;
        s.KeepWindowSize = true;
        // Winsock::Connect ignores a socket that is not unconnected, so the old link must go
        // first; this also clears a failed state.
        socket.CloseIfOpen();
        letEventsRun();
        m_main.setCursor(Qt::WaitCursor);
        socket.RemoteHost = Text1->text().trimmed();
        socket.RemotePort = port;
        m_main.ConnectAnew();
        s.LineStatusString = FreeLinesStatus;
        m_main.WinsockMenu->setChecked(true);
        // This return skips Form_Unload, so the typed address stays for another try.
        if (!m_main.ConnectWait()) {
            m_main.ShowMessage(
                QStringLiteral("Error communicating remote socket! No Server Available!"));
            m_main.unsetCursor();
            show();
            return;
        }
        switch (m_main.PasswordA(false)) {
        case 0:
            m_main.SockConnecter(0);
            break;
        case 1:
            m_main.unsetCursor();
            m_main.loginForm().show();
            break;
        default:
            m_main.unsetCursor();
            m_main.ShowMessage(QStringLiteral("Password Response Not Received!"));
            break;
        }
        Form_Unload();
    });
}
