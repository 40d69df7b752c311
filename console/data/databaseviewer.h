#pragma once

#include "console/forms/form.h"

#include <memory>

class Cuebird;
class Database;
class QSqlTableModel;
class QTableView;

// The viewer "Database Viewer": the rows of the chosen caller log in a grid, one column per
// field, whose cells of existing rows the user may change (no row is added or deleted). It
// reads the table when it loads; a change longer than its field's size is refused.
class DatabaseViewer : public Form {
    Q_OBJECT
public:
    explicit DatabaseViewer(Cuebird &main);
    ~DatabaseViewer() override;

    QTableView *DBGrid1 = nullptr;

    // Opens the main window's caller log in the grid; without one the grid stays empty.
    void Form_Load();
    // The viewer's data control: nullptr while nothing is open.
    QSqlTableModel *Data1() const { return m_model; }
    // At the program's end: the grid is emptied and the log closed whole (its write-ahead log
    // written into the file first).
    void closeLog();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    Cuebird &m_main;
    std::unique_ptr<Database> m_db;
    QSqlTableModel *m_model = nullptr;
};
