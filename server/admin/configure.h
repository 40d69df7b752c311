#pragma once

#include "platform/database.h"
#include "platform/recordset.h"

#include <QWidget>

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTimer;
class RemoveForm;
class RunTimeModel;

// The studio configuration editor. Besides editing StudioConfig.mdb it is the server's
// reader of the configuration: the apply walks its data controls.
class Configure : public QWidget {
    Q_OBJECT
public:
    explicit Configure(QWidget *parent = nullptr);
    ~Configure() override;

    // Opens the data controls, creating StudioConfig.mdb when it is missing or has no
    // studio group, and draws interface 1 and studio 1.
    void Form_Load();
    // "&Configure": shows the editor on the configuration as StudioConfig.mdb holds it now. When
    // the file cannot be read the editor is not shown (an empty configuration would look lost,
    // and anything typed there taken for it): a box over `parent` says why, what to do and that
    // Linehub still runs the configuration it has, and the window goes. While a configuration
    // runs, a file that is missing or holds no studio gets such a box too, and no set-up.
    static void OpenForOperator(QWidget *parent);
    // "E&xit": applies the configuration to the running server. It reads StudioConfig.mdb
    // afresh, as the file is now, and changes the running model only when the whole
    // configuration could be read and every studio has a line: a refused or failed apply
    // leaves the previous configuration serving exactly as it was.
    void ExitButton_Click();
    // Builds one studio from the current row of `studios`, moving `pods` to its Pod, and
    // appends it to the StudioCollection of `model`; false when it has no Pod port.
    bool AddStudioGroup(const Recordset &studios, Recordset &pods, RunTimeModel &model);
    // Makes a new StudioConfig.mdb with the operator's counts and default rows, built beside
    // and put in place whole. Throws when the operator cancels a Pod's name.
    void CreateDatabase();
    void timShow_Timer();

    // The path of StudioConfig.mdb: in the directory current at server start.
    static QString databasePath();

    // "Interfaces": the current interface is the current row of Data2. The data combo
    // handlers act only on Area 2, a choice in the drop-down list.
    void PodLineRefresh();
    void AvailableLineRefresh();
    void PodDataRefresh();
    void DBCombo1_Click(int Area);
    void DBCombo2_Click(int Area);
    void DBCombo3_Click(int Area);
    void DBCombo7_Click(int Area);
    void DBCombo7_LostFocus();
    void PodEdit_Click();
    void AddPod_Click();
    void RemovePod_Click();
    void LinesTo_Click();
    void LinesFrom_Click();
    // Buttons as a mask: 1 left, 2 right, 4 middle.
    void PodLinesList_MouseDown(int Button);
    void PodLinesList_MouseMove(int Button);
    void PodLinesList_MouseUp(int Button);

    // "Lines": the grid is bound to Data1.
    void AddLines_Click();
    void RemoveLines_Click();
    void LineGrid_LostFocus();
    // Removes lines as RemoveMode, RemoveFromLine and RemoveToLine say; the remove dialog
    // calls it.
    void RemoveLinesRoutine();
    // Numbers the lines 1..n in table order; the Pods' ports follow their lines.
    void RecountLines();

    // "Studio Definition": the current studio is the current row of Data4, its Pod the
    // current row of Data5.
    void LineKappaRefresh();
    void AvailLineKappaRefresh();
    void StudioLineDataRefresh();
    void DBCombo4_Click(int Area);
    void DBCombo5_Click(int Area);
    void DBCombo6_Click(int Area);
    void KappaCheck_Click(int Index);
    void MitelOption_Click(int Index);
    void AddStudio_Click();
    void RemoveStudio_Click();
    void StudioEdit_Click();
    void StudioLinesTo_Click();
    void StudioLinesFrom_Click();

    // The remove dialog while it is open, else nullptr.
    RemoveForm *removeForm() const;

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

    // The grid's rows, one per Lines row; column 0 carries the row's bookmark.
    QStandardItemModel *LineGridModel = nullptr;

    bool StudioPanelLoading = false;
    bool SwitchingInterface = false;
    int DragIndex = -1;

    // Shared with the remove dialog: the line proposed when "&Remove" was pressed, and what
    // the dialog chose (0 one line, 1 a range, 2 all lines but one).
    int SelectedLine = 0;
    int RemoveMode = 0;
    int RemoveFromLine = 0;
    int RemoveToLine = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrames();
    void connectFrames();
    // Opens the data controls on StudioConfig.mdb. The file is opened as found and switched to
    // write-ahead logging (with `journal` Wal) only once its tables have opened: a file of
    // another program is never written.
    void openDataControls(Database::Journal journal = Database::Journal::Wal);
    void closeDataControls();
    // Opens the data controls and draws interface 1 and studio 1.
    void loadDataControls();
    // True when StudioConfig.mdb is missing or holds no studio group.
    bool needsSetUp();
    // What StudioConfig.mdb is when it is missing or holds no studio; nothing otherwise (also
    // when it cannot be read: the load tells that).
    static std::optional<QString> noConfiguration();
    // The refusal of a studio without a line: the editor shows that studio again.
    void refusal(Recordset::Bookmark refused);
    // StudioConfig.mdb opened for an apply; throws, traced, with the reason it has now.
    Database openForApply() const;

    // Filling the lists of the data combos and the grid from their tables.
    void fillPodCombos();
    void fillStudioCombos();
    void fillPortCombo();
    void fillTypeCombo();
    void fillLineGrid();
    void showStudioPod();
    void lineGridEdited(QStandardItem *item);
    void lineGridRowChosen(int row);

    // A choice in one of the two combos that list the same rows ("INT Number:" and "INT
    // Name:", "Studio Number:" and "Studio Name:"); `where` names the handler for its trace.
    void chooseInterface(const char *where, QComboBox *chosen, QComboBox *other);
    void chooseStudio(const char *where, QComboBox *chosen, QComboBox *other);
    // True when the studio frame shows the Pod that is the current interface.
    bool sameInterface();
    // Puts Data4 back on the studio the frame shows; the apply may have moved it.
    void syncShownStudio();
    // Runs `body` in one transaction. When it fails, everything it wrote is rolled back, the
    // data controls are read afresh and the failure goes on to the caller.
    void runBatch(const std::function<void()> &body);
    void recoverAfterRollback();
    // Runs an edit that writes StudioConfig.mdb; false when it failed. An edit the file refuses
    // (another program's lock, a read-only file or disk, a full disk, a file gone or unreadable)
    // is told in a box that names the file, the reason and what to do, and the editor first
    // reads afresh what the file holds (with `reread` false the caller puts back what it
    // shows); any other failure is traced.
    // An edit finds StudioConfig.mdb replaced (another program has renamed or copied another file
    // over it since the editor opened it) before it writes anything: it writes nothing, to
    // neither file.
    bool runEdit(const char *where, const std::function<void()> &body, bool reread = true);
    // The file the editor opened is no longer at its path: drops the connection to it and shows
    // the file now there, looked at as found, telling the operator that `notDone`; true then.
    // A file there that cannot be shown is told too and hides the window when `unshowable`
    // says so; otherwise it is left untold (false) for the caller to tell.
    bool showFileNowThere(const QString &notDone, bool unshowable = true);
    // "E&xit" pressed: a file replaced since the editor opened it is shown, not applied.
    void exitClicked();
    // The renumbering of the lines and of the ports that carry them, without redrawing.
    void renumberLines();
    // Redraws what shows lines after they were renumbered.
    void linesRenumbered();

    std::optional<Database> db_;
    // Why the last load could not open the data controls, of what kind, and what the operator
    // can do about it (empty when the set-up ended without a file); empty when it did.
    QString loadFailure_;
    ErrorCode loadFailureCode_ = ErrorCode::Generic;
    QString loadRemedy_;
    // Why the set-up of a missing StudioConfig.mdb ended without a file; the apply tells it
    // when it finds no file.
    QString setUpEnded_;
    std::optional<Recordset::Bookmark> shownStudio_;
    int shownPodType_ = 0;
    bool fillingGrid_ = false;
    // While the editor reads the file afresh after a refused edit, a refusal is traced only.
    bool recovering_ = false;
    QPointer<RemoveForm> removeForm_;
};
