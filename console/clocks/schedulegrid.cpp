/*
 * Builds a fixed table of centred text cells and translates between the editor's row numbers,
 * which start at 1, and the table's, which start at 0. Reading and writing text share the range
 * check in cell, so a position off the grid reads as empty and is ignored on writing. A change of
 * the current cell comes out as selChange unless m_quiet is above zero.
 */
#include "console/clocks/schedulegrid.h"

#include "console/forms/twips.h"

#include <QHeaderView>
#include <QItemSelectionModel>

ScheduleGrid::ScheduleGrid(const QString &name, QWidget *parent) : QTableWidget(Rows, Cols, parent)
{
    setObjectName(name);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(twips::toPixels(240));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (c == 0) {
                // The start column is fixed, drawn like a heading.
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(fixed);
                item->setForeground(palette().brush(QPalette::ButtonText));
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            setItem(r, c, item);
        }
    }
    {
        QuietMoves quiet(*this);
        setCell(1, 1);
    }
    connect(this, &QTableWidget::currentCellChanged, this, [this] {
        // A count, not a flag, so QuietMoves can nest: when the inner of two ends, 2 falls to 1
        // and moves stay quiet until the outer one ends too.
        if (m_quiet == 0)
            Q_EMIT selChange();
    });
}

int ScheduleGrid::Row() const
{
    // With no current cell currentRow() is -1 and this gives 0, a row that setCell and cell both
    // refuse.
    return currentRow() + 1;
}

int ScheduleGrid::Col() const
{
    return currentColumn();
}

void ScheduleGrid::setCell(int row, int col)
{
    // Row 0, the heading, is refused as well: the table holds no item for it, and row - 1 would be
    // -1.
    if (row < 1 || row > Rows || col < 0 || col >= Cols)
        return;
    // Straight to the selection model: the view itself refuses to make the fixed column current.
    const QModelIndex at = model()->index(row - 1, col);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

QTableWidgetItem *ScheduleGrid::cell(int row, int col) const
{
    if (row < 1 || row > Rows || col < 0 || col >= Cols)
        return nullptr;
    return item(row - 1, col);
}

QString ScheduleGrid::TextMatrix(int row, int col) const
{
    const QTableWidgetItem *c = cell(row, col);
    return c ? c->text() : QString();
}

void ScheduleGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (QTableWidgetItem *c = cell(row, col))
        c->setText(text);
}

void ScheduleGrid::setColWidth(int col, double width)
{
    setColumnWidth(col, twips::toPixels(width));
}
