/*
 * Shows appended text in a read-only box and keeps a running character count that decides when the
 * box is emptied. The policy given at construction sets wrapping, scroll bars and what a close
 * does.
 */
#include "common/debugform.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

DebugForm::DebugForm(DebugWindowPolicy policy, QWidget *parent)
    : QWidget(parent, Qt::Window), m_policy(policy)
{
    setWindowTitle(QStringLiteral("Debug"));
    // Qt deletes the window once a close is accepted, so it must live on the heap and a plain
    // pointer to it dangles afterwards.
    if (m_policy == DebugWindowPolicy::DeleteOnClose)
        setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 400);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The server's box has only a vertical bar and wraps; the console's has both bars.
    if (m_policy == DebugWindowPolicy::DeleteOnClose) {
        Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
        Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text1);
}

void DebugForm::append(const QString &line)
{
    QString text = line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Counted before CR LF is shortened, so a line end inside the text also counts as two. From
    // 9990, 8 characters reach 10000 and stay; 9 empty the box.
    m_textLength += line.size() + 2;
    if (m_textLength > TextLimit) {
        Text1->clear();
        m_textLength = 0;
        return;
    }
    // A document cursor can write although the box is read-only, and does not replace text the
    // user has selected.
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + QLatin1Char('\n'));
    Text1->moveCursor(QTextCursor::End);
    Text1->ensureCursorVisible();
}

void DebugForm::closeEvent(QCloseEvent *event)
{
    if (m_policy == DebugWindowPolicy::HideOnClose) {
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}
