#pragma once

#include "console/forms/form.h"

#include <QByteArray>

class Cuebird;
class CommandButton;
class ComboBox;
class Label;
class TextBox;

// The login window ("Login"): a login name and a password, and "&OK", which logs in with them
// (PasswordB) on the open connection, or on a new one when the window was opened to change the
// user (F7). It is loaded on first use and stays loaded, keeping what was typed, until a login
// is accepted or it finds no connection; unloading only hides it, and the next use loads it
// again.
class LoginForm : public Form {
    Q_OBJECT
public:
    explicit LoginForm(Cuebird &main);

    // Set from outside: the window was opened to change the user.
    bool ReLogin = false;
    // The user being replaced: the trimmed login name when the window loaded.
    QByteArray PreviousLogin;

    Label *Label1 = nullptr;
    ComboBox *LoginCombo = nullptr;
    Label *Label2 = nullptr;
    TextBox *PasswordTextBox = nullptr;
    CommandButton *ConnectButton = nullptr;

    bool isLoaded() const { return m_loaded; }
    // Runs Form_Load when the window is not loaded.
    void ensureLoaded();
    void Form_Load();
    void Form_Unload();
    void Form_KeyDown(int KeyCode, int Shift);
    void LoginCombo_Change();
    void PasswordTextBox_Change();
    void PasswordTextBox_KeyPress(int KeyAscii);
    void ConnectButton_Click();

    // The login box's text (it is a combo box used as a text field).
    QString loginText() const;
    void setLoginText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    Cuebird &m_main;
    bool m_loaded = false;
};
