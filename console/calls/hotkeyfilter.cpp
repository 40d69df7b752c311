/*
 * Turns key presses on the main window's platform window into calls of Form_KeyDown. The filter
 * sits on two objects: on the main window it only looks for events that can bring a new platform
 * window, and on that platform window it looks at key presses. A press goes through HotKeyCode
 * first, and a key without a code goes no further here. eventFilter returns false on every path,
 * so it swallows no event.
 */
#include "console/calls/hotkeyfilter.h"

#include "console/shell/cuebird.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

std::optional<int> HotKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    // Keypad digits carry the same Qt::Key_0 to Qt::Key_9 values as the main row, so this test
    // must come before the digit range.
    if (modifiers & Qt::KeypadModifier)
        return std::nullopt;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    if (modifiers & Qt::ShiftModifier) {
        // The shifted digits of a US keyboard, "0" to "9".
        static constexpr int shifted[] = {
            Qt::Key_ParenRight, Qt::Key_Exclam,    Qt::Key_At,          Qt::Key_NumberSign,
            Qt::Key_Dollar,     Qt::Key_Percent,   Qt::Key_AsciiCircum, Qt::Key_Ampersand,
            Qt::Key_Asterisk,   Qt::Key_ParenLeft,
        };
        // The index in the table is the digit: Shift+4 arrives as Qt::Key_Dollar, is found at
        // index 4 and gives 52.
        for (int d = 0; d < 10; ++d) {
            if (qtKey == shifted[d])
                return 48 + d;
        }
    }
    return std::nullopt;
}

int HotKeyShift(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

HotKeyFilter::HotKeyFilter(Cuebird &main) : QObject(&main), m_main(main)
{
    main.installEventFilter(this);
    watchWindow();
}

void HotKeyFilter::watchWindow()
{
    QWindow *window = m_main.windowHandle();
    if (window == m_window)
        return;
    // The QPointer turns null when its window is destroyed, so the filter is taken off only a
    // window that still exists.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool HotKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_main) {
        // The platform window comes with the first show and may be made anew.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchWindow();
        return false;
    }
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (const std::optional<int> code = HotKeyCode(key->key(), key->modifiers()))
            m_main.Form_KeyDown(*code, HotKeyShift(key->modifiers()));
    }
    return false;
}
