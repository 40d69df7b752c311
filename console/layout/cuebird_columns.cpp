// The column model: which caller fields the rows show, in which order, how wide, where each
// column starts inside its row band, where the header labels stand, and where the thin marks
// between neighbouring columns are drawn.
#include "console/shell/cuebird.h"

#include "console/layout/columnrules.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

#include "common/trace.h"
#include "platform/timerarm.h"

#include <QTimer>

using columnrules::Checked16;
using columnrules::PixelEdge;

namespace {

// The status column's room: the step between the first two marks.
constexpr int StatusColumnWidth = 735;

// The defaults of a console without settings: data column, width.
constexpr std::pair<int, qint16> DefaultColumns[] = {{2, 835}, {3, 1700}, {5, 1200}, {11, 2500}};

} // namespace

void Cuebird::setUpColumns()
{
    // Off in the design; the first column arrangement switches it on for good.
    MarkerPointTimer = new QTimer(this);
    MarkerPointTimer->setObjectName(QStringLiteral("MarkerPointTimer"));
    MarkerPointTimer->setInterval(500);
    connect(MarkerPointTimer, &QTimer::timeout, this, &Cuebird::MarkerPointTimer_Timer);

    // On in the design; it repeats for the life of the program.
    timResize = new QTimer(this);
    timResize->setObjectName(QStringLiteral("timResize"));
    timResize->setInterval(500);
    connect(timResize, &QTimer::timeout, this, &Cuebird::timResize_Timer);
    timResize->start();

    connect(this, &Form::formResize, this, &Cuebird::Form_Resize);
    connect(DisplayDataOptionsMenu, &MenuItem::click, this, &Cuebird::DisplayDataOptionsMenu_Click);
}

void Cuebird::CreateCollection()
{
    RunTraced("Cuebird_CreateCollection", [&] {
        ColumnHeaders.clear();
        for (int k = 0; k <= 12; ++k)
            ColumnHeaders.append(CaptionLabel(k));
        // ColumnLabelSets is the fixed list of the thirteen row-label arrays; the start
        // arrangement stands until the first column arrangement replaces it.
        DisplayedColumns = {&LineNumb, &LineStatus, &LineTime, &LineName, &LineCity, &LineComments};
    });
}

void Cuebird::NewColumnSetup()
{
    RunTraced("Cuebird_NewColumnSetup", [&] {
        DisplayOptionForm &options = displayOptionForm();
        for (const auto &[k, width] : DefaultColumns) {
            // Ticking raises the box's Click: the caption goes to the end of the order list.
            options.CheckItem(k)->setValue(1);
            options.WidthText(k)->setText(QString::number(width));
            // Kept as the user's widths too, so the first full rebuild gives the labels these
            // widths and not 0.
            m_state.ColumnWidths[std::size_t(k - 1)] = width;
        }
    });
}

void Cuebird::SetFieldWidths()
{
    RunTraced("Cuebird_SetFieldWidths", [&] {
        const bool wasOn = resizer().isOn();
        resizer().setOn(false);
        for (int i = 0; i < m_state.NumLines; ++i) {
            for (int k = 2; k <= 12; ++k) {
                // Rows the screen has not made have no labels to size.
                if (Label *label = ColumnLabelSets()[k]->get(i))
                    label->setWidth(m_state.ColumnWidths[std::size_t(k - 1)]);
            }
        }
        if (wasOn)
            resizer().setOn(true);
    });
}

namespace {

// Rows 0 to NumLines - 1 that the screen has made.
QList<int> madeRows(const Cuebird &w)
{
    QList<int> rows;
    for (int i = 0; i < w.state().NumLines && w.DataRow.exists(i); ++i)
        rows.append(i);
    return rows;
}

// Headers follow the first shown row, each 30 twips left of its column's labels (the band's
// own offset added, as the headers lie outside the bands); with no row shown they stay as they
// are.
void placeHeaders(Cuebird &w)
{
    int reference = -1;
    for (int i : madeRows(w)) {
        if (w.OnKappa1(i)->isVisible()) {
            reference = i;
            break;
        }
    }
    if (reference < 0)
        return;
    const QList<ControlArray<Label> *> sets = w.ColumnLabelSets();
    const double bandLeft = w.DataRow(0)->left();
    for (int k = 0; k <= 12; ++k) {
        const Label *label = (*sets[k])(reference);
        Label *header = w.CaptionLabel(k);
        if (!label->isVisible()) {
            header->setVisible(false);
            continue;
        }
        header->setVisible(true);
        header->setLeft(label->left() + bandLeft - 30);
        header->setWidth(label->width());
    }
}

} // namespace

void Cuebird::RefreshColumnOrder()
{
    if (m_state.DisplayOptionsLoading)
        return;
    RunTraced("TextWrit_RefreshColumnOrder", [&] {
        const QList<int> rows = madeRows(*this);
        DisplayedColumns.clear();
        DisplayedHeaders.clear();

        m_state.ColumnLeft.fill(0);
        m_state.ColumnLeft[0] = m_state.LineNumberColumnWidth;
        m_state.ColumnLeft[1] = Checked16(double(m_state.ColumnLeft[0]) + StatusColumnWidth);

        const double numberWidth = double(m_state.LineNumberColumnWidth) - 80;
        CaptionLabel(0)->setWidth(numberWidth);
        for (int i : rows)
            LineNumb(i)->setWidth(numberWidth);

        const QList<ControlArray<Label> *> sets = ColumnLabelSets();
        DisplayedColumns << sets[0] << sets[1];
        DisplayedHeaders << CaptionLabel(0) << CaptionLabel(1);
        // The order list alone decides: an entry matching no caption adds nothing, and a
        // ticked column without an entry stays out.
        const DisplayOptionForm &options = displayOptionForm();
        for (const QString &entry : options.List1->items()) {
            for (int k = 2; k <= 12; ++k) {
                if (options.CheckItem(k)->caption() == entry) {
                    DisplayedColumns << sets[k];
                    DisplayedHeaders << CaptionLabel(k);
                    break;
                }
            }
        }

        // Each column starts 10 twips after the right edge of the one before it; a mark
        // follows a column unless its right edge comes within 50 twips of the band's edge.
        const double bandWidth = DataRow(0)->width();
        for (int q = 1; q < DisplayedColumns.size(); ++q) {
            const Label *before = (*DisplayedColumns[q - 1])(0);
            const int right = Checked16(before->left()) + Checked16(before->width());
            if (right + 50 < bandWidth)
                m_state.ColumnLeft[std::size_t(q - 1)] = Checked16(PixelEdge(right + 5));
            const double left = Checked16(double(right) + 10);
            for (int i : rows)
                (*DisplayedColumns[q])(i)->setLeft(left);
        }

        for (int i : rows)
            DrawMark(i);

        placeHeaders(*this);
        armTimer(*MarkerPointTimer);
    });
}

void Cuebird::PlaceColumnHeaders()
{
    RunTraced("Cuebird_PlaceColumnHeaders", [&] { placeHeaders(*this); });
}

void Cuebird::MarkerPointTimer_Timer()
{
    const std::pair<double, double> size{formHeight(), formWidth()};
    if (m_markerSeenSize && *m_markerSeenSize == size)
        return;
    RunTraced("Cuebird_MarkerPointTimer_Timer", [&] {
        for (ImageControl *mark : MyMark.elements())
            mark->zOrder(0);

        // The resizer moved the labels; the marks follow them, nothing else moves.
        m_state.ColumnLeft.fill(0);
        m_state.ColumnLeft[0] = m_state.LineNumberColumnWidth;
        m_state.ColumnLeft[1] = Checked16(double(m_state.ColumnLeft[0]) + StatusColumnWidth);
        const double bandWidth = DataRow(0)->width();
        for (int q = 1; q < DisplayedColumns.size(); ++q) {
            const Label *before = (*DisplayedColumns[q - 1])(0);
            const int right = Checked16(before->left()) + Checked16(before->width());
            if (right + 50 < bandWidth)
                m_state.ColumnLeft[std::size_t(q - 1)] = Checked16(PixelEdge(right + 5));
        }
        for (int i : madeRows(*this))
            DrawMark(i);
        m_markerSeenSize = size;
    });
}
