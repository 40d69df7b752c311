/*
 * Builds the login window and carries a login through. Edits in the two boxes are copied at once
 * into the shared ConsoleState, and the button reads the boxes once more before it uses them. A
 * login for a changed user first saves the old user's profile, closes the socket and connects
 * anew; both kinds then need a connected socket before the password is asked about. ensureLoaded
 * has to run before the window is used after an unload, since Form_Load fills the boxes and
 * remembers the previous login.
 */
#include "console/link/loginform.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/shell/cuebird.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/eventwait.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

constexpr int NameLimit = 20;
constexpr int PasswordLimit = 15;

QComboBox *comboOf(const ComboBox *box)
{
    return qobject_cast<QComboBox *>(box->widget());
}

// The trimmed text, cut to `limit` characters: blanks around it never count against the limit.
QString limited(const QString &text, int limit)
{
    return text.trimmed().left(limit);
}

} // namespace

LoginForm::LoginForm(Cuebird &main) : m_main(main)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Login"));
    setFormSize(3915 + twips::FrameWidth, 1860 + twips::FrameHeight);

    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(120, 180, 1095, 255);
    Label1->setCaption(QStringLiteral("Login:"));
    LoginCombo = new ComboBox(this, QStringLiteral("LoginCombo"));
    LoginCombo->move(1320, 120, 2415, 315);
    comboOf(LoginCombo)->setEditable(true);
    // Pressing Enter in an editable combo box would otherwise add the typed name to its list.
    comboOf(LoginCombo)->setInsertPolicy(QComboBox::NoInsert);
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->move(120, 660, 1095, 255);
    Label2->setCaption(QStringLiteral("Password:"));
    PasswordTextBox = new TextBox(this, QStringLiteral("PasswordTextBox"));
    PasswordTextBox->move(1320, 600, 2415, 315);
    if (auto *line = qobject_cast<QLineEdit *>(PasswordTextBox->widget()))
        line->setEchoMode(QLineEdit::Password);
    ConnectButton = new CommandButton(this, QStringLiteral("ConnectButton"));
    ConnectButton->move(1320, 1200, 1215, 435);
    ConnectButton->setCaption(QStringLiteral("&OK"));

    // Connected before anything is loaded, so the name that Form_Load puts into the box also
    // passes through LoginCombo_Change.
    connect(comboOf(LoginCombo), &QComboBox::editTextChanged, this, &LoginForm::LoginCombo_Change);
    connect(PasswordTextBox, &Control::change, this, &LoginForm::PasswordTextBox_Change);
    connect(PasswordTextBox, &TextBox::keyPressed, this, &LoginForm::PasswordTextBox_KeyPress);
    connect(ConnectButton, &Control::click, this, &LoginForm::ConnectButton_Click);
}

QString LoginForm::loginText() const
{
    return comboOf(LoginCombo)->currentText();
}

void LoginForm::setLoginText(const QString &text)
{
    comboOf(LoginCombo)->setEditText(text);
}

void LoginForm::ensureLoaded()
{
    if (!m_loaded)
        Form_Load();
}

void LoginForm::Form_Load()
{
    m_loaded = true;
    RunTraced("LoginForm_Form_Load", [&] {
        ConsoleState &s = m_main.state();
        s.ConsoleUserName = TrimBlanks(s.ConsoleUserName);
        setLoginText(FromAnsi(s.ConsoleUserName));
        // Taken after the box is filled: when that changes the box's text, LoginCombo_Change has
        // already written the name back, cut to its limit. ConnectButton_Click needs this name
        // later, when ConsoleUserName holds the new user's.
        PreviousLogin = s.ConsoleUserName;
        PasswordTextBox->setText(QString());
    });
}

// Clearing ReLogin matters when a change of user is given up by closing the window: the next login
// then uses the open connection instead of dropping it. With m_loaded false, the next ensureLoaded
// fills the boxes again.
void LoginForm::Form_Unload()
{
    ReLogin = false;
    m_loaded = false;
    hide();
}

void LoginForm::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

void LoginForm::Form_KeyDown(int KeyCode, int)
{
    RunTraced("LoginForm_Form_KeyDown", [&] {
        constexpr int KeyF3 = 114;
        if (KeyCode == KeyF3 && DebugMode())
            ShowDebugWindow();
    });
}

// F3 gives 112 + 2 = 114, the code Form_KeyDown tests for. The event still goes on to the base
// class, so function keys keep their other uses.
void LoginForm::keyPressEvent(QKeyEvent *e)
{
    // The platform's key codes: F1 to F12 are 112 to 123.
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
        Form_KeyDown(112 + (e->key() - Qt::Key_F1), 0);
    Form::keyPressEvent(e);
}

// Setting the shortened text changes the box and so runs this method again from within itself;
// that inner run finds nothing left to cut, which ends the recursion. The state is written from
// the box, not from `text`, which may still hold the uncut name.
void LoginForm::LoginCombo_Change()
{
    const QString text = loginText();
    if (text.trimmed().size() > NameLimit)
        setLoginText(text.left(NameLimit));
    m_main.state().ConsoleUserName = ToAnsi(loginText().trimmed());
}

void LoginForm::PasswordTextBox_Change()
{
    const QString text = PasswordTextBox->text();
    if (text.trimmed().size() > PasswordLimit)
        PasswordTextBox->setText(text.left(PasswordLimit));
    // The box is read again because `text` may be longer than the limit allows.
    m_main.state().ConsolePassword = ToAnsi(PasswordTextBox->text().trimmed());
}

void LoginForm::PasswordTextBox_KeyPress(int KeyAscii)
{
    if (KeyAscii == Qt::Key_Return || KeyAscii == Qt::Key_Enter)
        ConnectButton_Click();
}

void LoginForm::ConnectButton_Click()
{
    // The login waits for its answer: not inside a packet turn, which would hold it back.
    if (m_main.StartsAfterTurn([form = QPointer<LoginForm>(this)] {
            // The click runs later, when the window may already be destroyed; the QPointer is null
            // then and the click is dropped.
            if (form)
                form->ConnectButton_Click();
        }))
        return;
    // One login at a time: a second press while one waits does nothing.
    if (!m_main.startLoginRun())
        return;
    // Ends the login run on every way out of the method, exceptions included; otherwise later
    // presses would be refused. It is created only after startLoginRun has agreed, so a refused
    // press cannot end the run of the login that still waits.
    struct End {
        Cuebird &main;
        ~End() { main.endLoginRun(); }
    } end{m_main};

    RunTraced("LoginForm_ConnectButton_Click", [&] {
        ConsoleState &s = m_main.state();
        Winsock &socket = *m_main.Winsock1;
        // Trimming comes before cutting, so two blanks followed by a 20-character name keep all 20
        // characters.
        s.ConsoleUserName = ToAnsi(limited(loginText(), NameLimit));
        s.ConsolePassword = ToAnsi(limited(PasswordTextBox->text(), PasswordLimit));

        if (ReLogin) {
            // Cleared before the connection is tried: if that fails, the next press skips this
            // block and does not send the old profile or close the socket a second time.
            ReLogin = false;
            if (socket.state() != Winsock::sckClosed) {
                // The settings go to the server as the previous user's profile, over the old
                // connection, and only when there was a previous user: a console without a
                // login name would store them under the name just typed, over that account's
                // own profile. Closing the connection ends that user's registration.
                if (!TrimBlanks(PreviousLogin).isEmpty())
                    m_main.SendUserProfile(PreviousLogin);
                socket.Close();
            }
            letEventsRun();
            m_main.setCursor(Qt::WaitCursor);
            m_main.ConnectAnew();
            s.LineStatusString = FreeLinesStatus;
            if (!m_main.ConnectWait()) {
                m_main.ShowMessage(
                    QStringLiteral("Error communicating remote socket! No Server Available!"));
                m_main.unsetCursor();
                // The window stays loaded here, so the typed name and password are still there for
                // another press once a server has been chosen.
                m_main.winsockOptions().show();
                return;
            }
        }

        m_main.setCursor(Qt::WaitCursor);
        s.LineStatusString = FreeLinesStatus;
        m_main.WinsockMenu->setChecked(true);
        // A plain login does not connect by itself. Without a connection it shows the connection
        // options and unloads, so the password has to be typed again.
        if (socket.state() != Winsock::sckConnected) {
            m_main.winsockOptions().show();
            Form_Unload();
            return;
        }

        const int result = m_main.PasswordB();
        s.ConsoleUserName = TrimBlanks(s.ConsoleUserName);
        s.FlashSenderName = s.ConsoleUserName;
        m_main.Label1->setCaption(FromAnsi(s.FlashSenderName));
        // 0 is an accepted login, 1 a refused one, and every other value counts as no answer. Only
        // acceptance unloads the window; the other two leave it open for another try.
        switch (result) {
        case 0:
            m_main.SockConnecter(0);
            Form_Unload();
            break;
        case 1:
            m_main.unsetCursor();
            m_main.ShowMessage(QStringLiteral("Password Rejected!"));
            break;
        default:
            m_main.unsetCursor();
            m_main.ShowMessage(QStringLiteral("Password Response Not Received!"));
            break;
        }
    });
}
