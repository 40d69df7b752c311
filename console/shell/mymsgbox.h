#pragma once

#include "console/forms/form.h"

class CommandButton;
class Label;

// The console's own message window: one modeless window that shows a condition to the user,
// white on black, with "&Ok" (and, as the reconnect prompt, "&Cancel" and "&Reconnect").
// Closing it discards it; the next message makes it again from its design.
//
// The window keeps no reference into its owner's state: it tells of its unloading by a signal,
// once, at its first closing (or at its deletion when it was never closed), and the owner
// decides whether the window that unloads is still its current one.
class MyMsgbox : public Form {
    Q_OBJECT
public:
    explicit MyMsgbox(QWidget *parent = nullptr);
    ~MyMsgbox() override;

    // True from the creation until the first closing.
    bool loaded() const { return !m_unloaded; }

    Label *Label1 = nullptr;
    CommandButton *OKButton = nullptr;
    CommandButton *ReconnectButton = nullptr;

    void OKButton_Click();
    // Makes the text area tall enough for the whole text (never shorter than the design's),
    // moving the buttons and the window's bottom with it, up to the screen's height.
    void FitText();

Q_SIGNALS:
    // "&Reconnect" was pressed; what it does belongs to the server link.
    void reconnectClicked();
    // The window was closed (OK, Cancel, the close box) or deleted while open.
    void unloaded(MyMsgbox *box);

protected:
    void showEvent(QShowEvent *e) override;
    // Any closing unloads the window: the flag drops at once, before the window is gone.
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Unload();

    bool m_unloaded = false;
};
