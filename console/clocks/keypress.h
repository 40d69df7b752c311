#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// The classic KeyPress of the clock windows' entry masks: a key that types a character reaches
// the handler as its character code first (8 Backspace, 13 Enter, 9 Tab), and the handler
// drops it by setting the code to 0; keys that type nothing (arrows, Delete, function keys)
// never reach it.

// The character code of a key event; nullopt for a key that types nothing. Tab counts only
// where `tabIsKey` (a grid); in a text box it moves the focus as usual.
std::optional<int> keyAscii(const QKeyEvent *event, bool tabIsKey = false);

// Watches one widget's key presses (and, for the grids, its focus) for a window. `keyDown`
// sees every key first, as a window with key preview does; then `keyPress` gets the character
// code, and a code set to 0 drops the key.
class KeyPressWatcher : public QObject {
public:
    using KeyDown = std::function<void(int key)>;
    using KeyPress = std::function<void(int &keyAscii)>;
    using Focus = std::function<void(bool gained)>;

    KeyPressWatcher(QWidget *widget, KeyPress keyPress, bool tabIsKey = false);
    void setKeyDown(KeyDown keyDown) { m_keyDown = std::move(keyDown); }
    // Focus gained or lost by the user's moves; a menu opening or another window coming to the
    // front are not focus changes of the window's controls.
    void setFocus(Focus focus) { m_focus = std::move(focus); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyPress m_keyPress;
    KeyDown m_keyDown;
    Focus m_focus;
    bool m_tabIsKey;
};
