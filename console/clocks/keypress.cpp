/*
 * Turns Qt key presses into character codes for a callback that runs ahead of the watched widget.
 * The event filter maps each press through keyAscii and stops the event when the callback sets the
 * code to 0. It also reports focus changes to a second, optional callback.
 */
#include "console/clocks/keypress.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

std::optional<int> keyAscii(const QKeyEvent *event, bool tabIsKey)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
        return tabIsKey ? std::optional<int>(9) : std::nullopt;
    case Qt::Key_Backtab:
        return std::nullopt;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return std::nullopt;
    const int code = text.at(0).unicode();
    // Delete types a character on some keyboards; it is an editing key here.
    if (code == 127)
        return std::nullopt;
    return code;
}

// The watcher is a child of the widget and is deleted with it, so its creator need not keep it.
KeyPressWatcher::KeyPressWatcher(QWidget *widget, KeyPress keyPress, bool tabIsKey)
    : QObject(widget), m_keyPress(std::move(keyPress)), m_tabIsKey(tabIsKey)
{
    widget->installEventFilter(this);
}

bool KeyPressWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Called even for keys without a character code, such as the arrows.
        if (m_keyDown)
            m_keyDown(key->key());
        const std::optional<int> code = keyAscii(key, m_tabIsKey);
        if (!code)
            break;
        int ascii = *code;
        m_keyPress(ascii);
        // Only 0 has an effect; after any other change the widget still gets the original event.
        if (ascii == 0)
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // Tab in a grid is the mask's key, not the focus chain's.
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_tabIsKey && key->key() == Qt::Key_Tab) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // An opened menu or a switch of windows is not reported as a focus change.
        if (m_focus && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_focus(event->type() == QEvent::FocusIn);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
