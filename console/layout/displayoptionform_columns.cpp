// The display-options window's column and line handlers: showing and hiding columns, typed
// widths, the order list's drag, and the lines-shown boxes.
#include "console/layout/displayoptionform.h"

#include "console/layout/columnrules.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/numbers.h"

#include <QListWidget>

void DisplayOptionForm::CheckItem_Click(int Index)
{
    RunTraced("DisplayOptionForm_CheckItem_Click", [&] {
        const int k = Index;
        ControlArray<Label> &labels = *m_main.ColumnLabelSets()[k];
        Label *header = m_main.CaptionLabel(k);
        const QString caption = CheckItem(k)->caption();
        const int lines = state().NumLines;
        if (CheckItem(k)->value() == 1) {
            WidthText(k)->setEnabled(true);
            WidthText(k)->setText(QString::number(header->width(), 'g', 15));
            // A newly shown column stands right-most.
            List1->addItem(caption);
            header->setVisible(true);
            const std::optional<double> width = columnrules::TypedWidth(WidthText(k)->text());
            // Every row gets the label, shown or not: a hidden band hides it, and a row shown
            // later must not lack it.
            for (int i = 0; i < lines; ++i) {
                if (Label *label = labels.get(i)) {
                    label->setVisible(true);
                    if (width)
                        label->setWidth(*width);
                }
            }
        } else {
            for (int n = List1->listCount() - 1; n >= 0; --n) {
                if (List1->list(n) == caption)
                    List1->removeItem(n);
            }
            WidthText(k)->setEnabled(false);
            header->setVisible(false);
            for (int i = 0; i < lines; ++i) {
                if (Label *label = labels.get(i))
                    label->setVisible(false);
            }
        }
        m_main.RefreshColumnOrder();
    });
}

void DisplayOptionForm::WidthText_LostFocus(int Index)
{
    if (state().DisplayOptionsLoading)
        return;
    RunTraced("DisplayOptionForm_WidthText_LostFocus", [&] {
        const int k = Index;
        // A width outside 0 to 32767 twips changes nothing.
        const std::optional<double> width = columnrules::TypedWidth(WidthText(k)->text());
        if (!width)
            return;
        m_main.CaptionLabel(k)->setWidth(*width);
        ControlArray<Label> &labels = *m_main.ColumnLabelSets()[k];
        for (int i = 0; i < state().NumLines; ++i) {
            if (Label *label = labels.get(i))
                label->setWidth(*width);
        }
        if (k >= 2)
            state().ColumnWidths[std::size_t(k - 1)] = *toInt16(*width);
        m_main.RefreshColumnOrder();
    });
}

void DisplayOptionForm::List1_MouseDown(int Button, int, double X, double Y)
{
    RunTraced("DisplayOptionForm_List1_MouseDown", [&] {
        m_dragging = false;
        if (Button != 1)
            return;
        // Only a press on an entry starts a drag; a press beside the entries leaves the old
        // selection standing, which must not be dragged.
        const auto *list = qobject_cast<const QListWidget *>(List1->widget());
        const QPoint at(qRound(X / 15), qRound(Y / 15));
        if (!list || !list->itemAt(at) || List1->listIndex() == -1)
            return;
        state().DragListIndex = qint16(List1->listIndex());
        m_dragging = true;
    });
}

void DisplayOptionForm::List1_MouseMove(int Button, int, double, double)
{
    RunTraced("DisplayOptionForm_List1_MouseMove", [&] {
        if (!(Button & 1) || !m_dragging)
            return;
        const int to = List1->listIndex();
        const int from = state().DragListIndex;
        const int count = List1->listCount();
        if (to == from || to < 0 || to >= count || from < 0 || from >= count)
            return;
        // The dragged caption and the one under the pointer change places.
        const QString moving = List1->list(from);
        const QString other = List1->list(to);
        List1->removeItem(from);
        List1->addItem(other, from);
        List1->removeItem(to);
        List1->addItem(moving, to);
        List1->setListIndex(to);
        state().DragListIndex = qint16(to);
    });
}

void DisplayOptionForm::List1_MouseUp(int, int, double, double)
{
    m_dragging = false;
    // The main window takes the new order when the button is released.
    m_main.RefreshColumnOrder();
}

void DisplayOptionForm::LineCheck_Click(int Index)
{
    if (state().DisplayOptionsLoading)
        return;
    RunTraced("DisplayOptionForm_linecheck_Click", [&] {
        const int i = Index;
        const qint16 before = state().VisibleRows;
        const bool shown = LineCheck(i)->value() == 1;
        m_main.OnKappa1(i)->setVisible(shown);
        m_main.OnKappa2(i)->setVisible(shown);
        m_main.DataRow(i)->setVisible(shown);
        m_main.RefreshVisibleRows();
        // Across ten shown rows the screen changes its layout.
        if (before > 10 || state().VisibleRows > 10)
            m_main.RedefineScreen();
    });
}
