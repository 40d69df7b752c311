#pragma once

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <functional>

class QWidget;

// Lets a window see every key press of its controls before they do, so that Enter (code 13)
// anywhere in it runs the window's exit. Editors that appear later (a grid's cell editor, a
// combo box's line) are covered too, because the filter sits on the application.
class EnterKeyPreview : public QObject {
public:
    EnterKeyPreview(QWidget *window, std::function<void()> onEnter);
    ~EnterKeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> onEnter_;
};

// The accounts grid. Leaving the window while a cell is being typed in stores what was typed,
// as the data control stores an edited row when it lets go of it.
class AccountGrid : public QTableView {
public:
    using QTableView::QTableView;
    void commitOpenEditor();
};
