/*
 * Input helpers for the administration windows: a list box that passes mouse events on as
 * callbacks, a grid delegate that limits what can be typed, and functions that pick combo entries,
 * ask for a name and move entries between lists. The pieces work independently of one another.
 * MaxNameLength bounds names both in the grid and in the prompt.
 */
#include "server/admin/configure_widgets.h"

#include "server/admin/configure_entries.h"

#include "platform/prompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

// The bits add up: left and middle held together give 1 | 4 = 5. Buttons outside these three add
// nothing, so the result can be 0.
int MouseReportingList::buttonMask(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

void MouseReportingList::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    // A press or release reports the one button that caused it; a move has no such button, so
    // mouseMoveEvent passes on the whole set held down.
    if (onMouseDown)
        onMouseDown(buttonMask(event->button()));
}

void MouseReportingList::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
    if (onMouseMove)
        onMouseMove(buttonMask(event->buttons()));
}

void MouseReportingList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    if (onMouseUp)
        onMouseUp(buttonMask(event->button()));
}

QWidget *LineGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The base class picks the editor by the cell's data type; the casts give null for another
    // kind, which then stays unlimited.
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setRange(-32768, 32767);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(MaxNameLength);
    return editor;
}

void selectComboText(QComboBox *combo, const QString &text)
{
    // Without a match findText gives -1, the index that stands for no current entry.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

bool selectComboData(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index);
    return index >= 0;
}

std::optional<QString> askName(QWidget *parent, const QString &prompt)
{
    // Cancel and an empty answer become the same empty string, so one test covers both.
    const QString answer = Prompter::instance().input(parent, prompt).value_or(QString());
    if (answer.isEmpty())
        return std::nullopt;
    if (answer.size() > MaxNameLength) {
        Prompter::instance().message(
            parent, QStringLiteral("A name may have at most %1 characters.").arg(MaxNameLength));
        return std::nullopt;
    }
    return answer;
}

void moveSelectedEntries(QListWidget *from, QListWidget *to, int limit)
{
    // The selection is taken first: taking an entry out may select the one that follows.
    QList<QListWidgetItem *> chosen;
    for (int i = 0; i < from->count(); ++i) {
        if (from->item(i)->isSelected())
            chosen << from->item(i);
    }
    for (QListWidgetItem *item : chosen) {
        // Tested before each move: with a limit of 5, 3 entries in the target and 4 chosen, two
        // move and two stay.
        if (to->count() >= limit)
            break;
        to->addItem(item->text());
        // takeItem hands the item over to the caller, so it must be deleted here; only its text
        // lives on in the other list.
        delete from->takeItem(from->row(item));
    }
}
