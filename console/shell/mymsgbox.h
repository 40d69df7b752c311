#pragma once

#include "console/forms/form.h"

class CommandButton;
class Label;

// The console's own message window: one modeless window that shows a condition to the user,
// white on black, with "&Ok" (and, as the reconnect prompt, "&Cancel" and "&Reconnect").
// Closing it discards it; the next message makes it again from its design.
//
// `messageBoxUp` is the main window's flag that the window is open: set while it exists.
class MyMsgbox : public Form {
    Q_OBJECT
public:
    explicit MyMsgbox(bool &messageBoxUp, QWidget *parent = nullptr);
    ~MyMsgbox() override;

    Label *Label1 = nullptr;
    CommandButton *OKButton = nullptr;
    CommandButton *ReconnectButton = nullptr;

    void OKButton_Click();

Q_SIGNALS:
    // "&Reconnect" was pressed; what it does belongs to the server link.
    void reconnectClicked();

protected:
    void showEvent(QShowEvent *e) override;
    // Any closing unloads the window: the flag drops at once, before the window is gone.
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();
    void Form_Unload();

    bool &m_messageBoxUp;
};
