#pragma once

#include <QTableWidget>

// One grid of the show schedule editor: rows 1 to 20 under a heading row 0, columns 0 (the
// segment's start, fixed: the user can neither select nor type into it), 1 (its end) and 2
// (its text). There is no cell editor: the window's masks write into the current cell.
//
// Row and Col name the current cell as the editor counts them (row 1 is the first segment).
// Every move of the current cell raises selChange, except moves the editor makes quietly.
class ScheduleGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Rows = 20;
    static constexpr int Cols = 3;

    ScheduleGrid(const QString &name, QWidget *parent);

    int Row() const;
    int Col() const;
    // Moves the current cell (column 0 included) and selects it alone.
    void setCell(int row, int col);
    void setRow(int row) { setCell(row, Col()); }
    void setCol(int col) { setCell(Row(), col); }

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The current cell's text.
    QString Text() const { return TextMatrix(Row(), Col()); }
    void setText(const QString &text) { setTextMatrix(Row(), Col(), text); }

    // Width of column `col` in twips.
    void setColWidth(int col, double width);

    // Moves made while a QuietMoves lives raise no selChange.
    class QuietMoves {
    public:
        explicit QuietMoves(ScheduleGrid &grid) : m_grid(grid) { ++m_grid.m_quiet; }
        ~QuietMoves() { --m_grid.m_quiet; }
        QuietMoves(const QuietMoves &) = delete;
        QuietMoves &operator=(const QuietMoves &) = delete;

    private:
        ScheduleGrid &m_grid;
    };

Q_SIGNALS:
    void selChange();

private:
    QTableWidgetItem *cell(int row, int col) const;

    int m_quiet = 0;
};
