#pragma once

#include "platform/recordset.h"

#include <QWidget>

#include <memory>

class Configure;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The remove dialog of the configuration editor's "Lines" frame: one line, a range of lines,
// or all lines but one. Modeless; the editor stays usable while it is open.
class RemoveForm : public QWidget {
    Q_OBJECT
public:
    explicit RemoveForm(Configure *editor);
    ~RemoveForm() override;

    // Proposes the editor's SelectedLine and reads the line numbers for the first combo.
    void Form_Load();
    void SingleLine_Click();
    void MultLine_Click();
    void RemoveAll_Click();
    void DBCombo1_Click();
    void DBCombo2_Click();
    // Carries out the chosen removal through the editor and closes the dialog.
    void RemoveExit_Click();
    void RemoveCancel_Click();

    QRadioButton *SingleLine = nullptr;
    QRadioButton *MultLine = nullptr;
    QRadioButton *RemoveAll = nullptr;
    QComboBox *DBCombo1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *DBCombo2 = nullptr;
    QPushButton *RemoveExit = nullptr;
    QPushButton *RemoveCancel = nullptr;

    // The dialog's own data control on the Lines table.
    std::unique_ptr<Recordset> Data1;

private:
    void enableRange(bool on);

    Configure *editor_;
};
