#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// A list box that reports its mouse buttons after it has handled them itself, so that the
// handlers see the selection the press or the move has just made. Buttons are reported as
// the platform's mask: 1 left, 2 right, 4 middle.
class MouseReportingList : public QListWidget {
public:
    using QListWidget::QListWidget;

    std::function<void(int button)> onMouseDown;
    std::function<void(int buttons)> onMouseMove;
    std::function<void(int button)> onMouseUp;

    static int buttonMask(Qt::MouseButtons buttons);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Editors of the line grid that accept only what the fields can hold: a 16-bit number and a
// name of at most 40 characters.
class LineGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

class QComboBox;

// Shows the entry with this text (the first such), or no entry when none has it.
void selectComboText(QComboBox *combo, const QString &text);
// Shows the entry carrying this value; false (and no entry shown) when none carries it.
bool selectComboData(QComboBox *combo, const QVariant &value);

class QWidget;

// Asks for a name in an input box. An empty answer or Cancel gives nullopt; so does a name
// longer than a name field holds, after telling the operator so.
std::optional<QString> askName(QWidget *parent, const QString &prompt);

class QListWidget;

// Moves the selected entries of `from`, top to bottom, to the end of `to` while `to` holds
// fewer than `limit` entries; the others stay where they are, still selected.
void moveSelectedEntries(QListWidget *from, QListWidget *to, int limit);
