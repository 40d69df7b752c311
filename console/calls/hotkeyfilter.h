#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class Cuebird;
class QWindow;

// The key code the main window's hot keys read for a key as the platform reports it: F1 to F12
// give 112 to 123, the letters their capital's code whatever the Shift state, the digits of the
// main keyboard 48 to 57 (with Shift held the key's shifted character on a US keyboard is read
// as its digit). The numeric keypad and every other key give none.
std::optional<int> HotKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// Shift 1, Ctrl 2, Alt 4.
int HotKeyShift(Qt::KeyboardModifiers modifiers);

// The main window sees every key before the control that has the focus: this filter sits on
// the window's platform window, where each key arrives once, hands the key to the window's
// key-down handler and lets it go on to the focused control unchanged.
class HotKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit HotKeyFilter(Cuebird &main);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    Cuebird &m_main;
    QPointer<QWindow> m_window;
};
