/*
 * Watches key presses across the application to run one window's exit on Enter, and stores a grid
 * cell still being typed in.
 */
#include "server/admin/userwidgets.h"

#include <QApplication>
#include <QKeyEvent>

EnterKeyPreview::EnterKeyPreview(QWidget *window, std::function<void()> onEnter)
    : QObject(window), window_(window), onEnter_(std::move(onEnter))
{
    qApp->installEventFilter(this);
}

EnterKeyPreview::~EnterKeyPreview()
{
    // The application object may already be gone when the window is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EnterKeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !window_)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Message boxes and other windows opened over this one keep their own Enter.
    if (static_cast<QWidget *>(watched)->window() != window_)
        return false;
    onEnter_();
    // True swallows the key, so the focused control never sees this Enter.
    return true;
}

void AccountGrid::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        // Commit comes first: closing the editor does not itself write the text to the model.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
