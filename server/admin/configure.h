#pragma once

#include "platform/database.h"
#include "platform/recordset.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

// The studio configuration editor. Besides editing StudioConfig.mdb it is the server's
// reader of the configuration: the apply walks its data controls.
class Configure : public QWidget {
    Q_OBJECT
public:
    explicit Configure(QWidget *parent = nullptr);
    ~Configure() override;

    // Opens the data controls, creating StudioConfig.mdb when it is missing, and draws
    // interface 1 and studio 1.
    void Form_Load();
    // "E&xit": applies the configuration to the running server.
    void ExitButton_Click();
    // Builds one studio from the current StudioDefs row; false when it has no Pod port.
    bool AddStudioGroup();
    // Makes a new StudioConfig.mdb with the operator's counts and default rows.
    void CreateDatabase();
    void timShow_Timer();

    // The path of StudioConfig.mdb: in the directory current at server start.
    static QString databasePath();

    // Frame drawing and editing; the frames fill these in.
    void DBCombo1_Click(int Area);
    void DBCombo5_Click(int Area);
    void PodLineRefresh();
    void AvailableLineRefresh();

    // Data controls: Lines, Pods (current interface), Ports, StudioDefs, Pods (the current
    // studio's Pod), Pod Types. Empty until the load has opened them.
    std::unique_ptr<Recordset> Data1, Data2, Data3, Data4, Data5, Data6;
    Database *database() { return db_ ? &*db_ : nullptr; }

    // Controls of the three frames.
    QGroupBox *LineFrame = nullptr;
    QGroupBox *PodFrame = nullptr;
    QGroupBox *Frame1 = nullptr;
    QTableView *LineGrid = nullptr;
    QPushButton *AddLines = nullptr;
    QPushButton *RemoveLines = nullptr;
    QComboBox *DBCombo1 = nullptr;
    QComboBox *DBCombo2 = nullptr;
    QComboBox *DBCombo3 = nullptr;
    QComboBox *DBCombo4 = nullptr;
    QComboBox *DBCombo5 = nullptr;
    QComboBox *DBCombo6 = nullptr;
    QComboBox *DBCombo7 = nullptr;
    QPushButton *PodEdit = nullptr;
    QListWidget *PodLinesList = nullptr;
    QListWidget *AvailableLinesList = nullptr;
    QPushButton *LinesTo = nullptr;
    QPushButton *LinesFrom = nullptr;
    QPushButton *AddPod = nullptr;
    QPushButton *RemovePod = nullptr;
    QPushButton *StudioEdit = nullptr;
    std::array<QCheckBox *, 2> KappaCheck{};
    std::array<QCheckBox *, 2> MitelOption{};
    QPushButton *AddStudio = nullptr;
    QPushButton *RemoveStudio = nullptr;
    QListWidget *StudioLineList = nullptr;
    QListWidget *StudioAvailableList = nullptr;
    QPushButton *StudioLinesTo = nullptr;
    QPushButton *StudioLinesFrom = nullptr;
    QPushButton *ExitButton = nullptr;
    QTimer *timShow = nullptr;

    bool StudioPanelLoading = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFrames();
    void openDataControls();
    void refusal();

    std::optional<Database> db_;
};
