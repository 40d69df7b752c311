#pragma once

#include "platform/database.h"
#include "platform/recordset.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

// "Initialize": re-runs the start-up exchange of one Pod's serial port, chosen by name from
// the Pods table as it is now (a change made in the editor and not yet applied shows here).
class InitializeHybrid : public QWidget {
    Q_OBJECT
public:
    explicit InitializeHybrid(QWidget *parent = nullptr);
    ~InitializeHybrid() override;

    // Lists the Pods by name and puts the first one's name in the list's text.
    void Form_Load();
    // "&Initialize": closes and re-opens the chosen Pod's port and shows whether it is open.
    void Initialize_Click();
    // "E&xit": unloads the window.
    void InitializeExit_Click();

    // The port index of the Pod named by the list's text (blanks around it removed): the last
    // such Pod in table order, or 0 when no Pod has that name.
    int chosenPodIndex();

    QComboBox *DBCombo1 = nullptr;
    QPushButton *Initialize = nullptr;
    QPushButton *InitializeExit = nullptr;

private:
    std::optional<Database> db_;
    std::unique_ptr<Recordset> Data1;
    bool initializing_ = false;
};
