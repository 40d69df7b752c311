/*
 * Builds the window that edits lines, interfaces and studios in the configuration database, and
 * governs how it loads, reports failures and closes. Form_Load looks at the file first, has a new
 * one made when it holds no studio, then opens one connection with six recordsets on it and fills
 * the grid and combos. A failed load is not thrown on but kept in the load fields, which
 * OpenForOperator turns into a message. The signals wired in connectFrames carry the operator's
 * actions to the handlers. An open Data4 is the sign shared by these methods that a configuration
 * is loaded.
 */
#include "server/admin/configure.h"

#include "server/admin/configure_widgets.h"
#include "server/admin/forms.h"
#include "server/admin/removeform.h"
#include "server/engine/configdatabase.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

Configure::Configure(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Configure"));
    setWindowTitle(QStringLiteral("Configure"));
    // The frames come first because the connections below and in connectFrames() need the widgets
    // made here. The constructor opens no database; that is left to Form_Load().
    buildFrames();
    timShow = new QTimer(this);
    timShow->setInterval(1000);
    connect(timShow, &QTimer::timeout, this, &Configure::timShow_Timer);
    connect(ExitButton, &QPushButton::clicked, this, &Configure::exitClicked);
    connectFrames();
}

Configure::~Configure() = default;

QString Configure::databasePath()
{
    return ServerFilePath(QStringLiteral("StudioConfig.mdb"));
}

void Configure::buildFrames()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;

    LineFrame = new QGroupBox(QStringLiteral("Lines"), this);
    auto *lines = new QVBoxLayout(LineFrame);
    LineGrid = new QTableView(LineFrame);
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    LineGrid->verticalHeader()->hide();
    LineGridModel = new QStandardItemModel(0, 2, this);
    LineGridModel->setHorizontalHeaderLabels(
        {QStringLiteral("Line Number"), QStringLiteral("Line Name")});
    // The model has to be set before connectFrames() runs: the view's selectionModel(), which is
    // connected there, belongs to the model set here, and a later setModel() would replace it and
    // leave that connection behind.
    LineGrid->setModel(LineGridModel);
    LineGrid->setItemDelegate(new LineGridDelegate(LineGrid));
    LineGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LineGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LineGrid->horizontalHeader()->setStretchLastSection(true);
    lines->addWidget(LineGrid);
    auto *lineButtons = new QHBoxLayout;
    AddLines = new QPushButton(QStringLiteral("&Add"), LineFrame);
    RemoveLines = new QPushButton(QStringLiteral("&Remove"), LineFrame);
    lineButtons->addWidget(AddLines);
    lineButtons->addWidget(RemoveLines);
    lines->addLayout(lineButtons);
    top->addWidget(LineFrame, 1);

    PodFrame = new QGroupBox(QStringLiteral("Interfaces"), this);
    auto *pods = new QGridLayout(PodFrame);
    auto combo = [](QWidget *parent, const char *name) {
        auto *box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    DBCombo1 = combo(PodFrame, "DBCombo1");
    DBCombo2 = combo(PodFrame, "DBCombo2");
    DBCombo3 = combo(PodFrame, "DBCombo3");
    DBCombo7 = combo(PodFrame, "DBCombo7");
    PodEdit = new QPushButton(QStringLiteral("&Edit"), PodFrame);
    pods->addWidget(new QLabel(QStringLiteral("INT Number:"), PodFrame), 0, 0);
    pods->addWidget(DBCombo1, 0, 1);
    pods->addWidget(new QLabel(QStringLiteral("INT Name:"), PodFrame), 1, 0);
    pods->addWidget(DBCombo2, 1, 1);
    pods->addWidget(PodEdit, 1, 2);
    pods->addWidget(new QLabel(QStringLiteral("Comm Port #:"), PodFrame), 2, 0);
    pods->addWidget(DBCombo3, 2, 1);
    pods->addWidget(new QLabel(QStringLiteral("INT Type:"), PodFrame), 3, 0);
    pods->addWidget(DBCombo7, 3, 1);
    auto *portList = new MouseReportingList(PodFrame);
    // Presses, moves and releases reach the window through these three callbacks, not through
    // signals. The list is a descendant of this window, so the captured pointer stays valid as
    // long as the list lives.
    portList->onMouseDown = [this](int button) { PodLinesList_MouseDown(button); };
    portList->onMouseMove = [this](int buttons) { PodLinesList_MouseMove(buttons); };
    portList->onMouseUp = [this](int button) { PodLinesList_MouseUp(button); };
    PodLinesList = portList;
    PodLinesList->setObjectName(QStringLiteral("PodLinesList"));
    PodLinesList->setSelectionMode(QAbstractItemView::SingleSelection);
    AvailableLinesList = new QListWidget(PodFrame);
    AvailableLinesList->setObjectName(QStringLiteral("AvailableLinesList"));
    AvailableLinesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LinesTo = new QPushButton(QStringLiteral("<<"), PodFrame);
    LinesFrom = new QPushButton(QStringLiteral(">>"), PodFrame);
    pods->addWidget(new QLabel(QStringLiteral("Lines Used by Interface"), PodFrame), 4, 0);
    pods->addWidget(new QLabel(QStringLiteral("Available Lines"), PodFrame), 4, 2);
    // The list spans rows 5 and 6, so the two arrow buttons can stand one above the other beside
    // it, each in a row of its own.
    pods->addWidget(PodLinesList, 5, 0, 2, 1);
    pods->addWidget(LinesTo, 5, 1);
    pods->addWidget(LinesFrom, 6, 1);
    pods->addWidget(AvailableLinesList, 5, 2, 2, 1);
    AddPod = new QPushButton(QStringLiteral("Add &Interface"), PodFrame);
    RemovePod = new QPushButton(QStringLiteral("Remo&ve INT"), PodFrame);
    pods->addWidget(AddPod, 7, 0);
    pods->addWidget(RemovePod, 7, 2);
    top->addWidget(PodFrame, 1);
    outer->addLayout(top);

    Frame1 = new QGroupBox(QStringLiteral("Studio Definition"), this);
    auto *studio = new QGridLayout(Frame1);
    DBCombo4 = combo(Frame1, "DBCombo4");
    DBCombo5 = combo(Frame1, "DBCombo5");
    DBCombo6 = combo(Frame1, "DBCombo6");
    StudioEdit = new QPushButton(QStringLiteral("E&dit"), Frame1);
    studio->addWidget(new QLabel(QStringLiteral("Studio Name:"), Frame1), 0, 0);
    studio->addWidget(DBCombo4, 0, 1);
    studio->addWidget(StudioEdit, 0, 2);
    studio->addWidget(new QLabel(QStringLiteral("Studio Number:"), Frame1), 1, 0);
    studio->addWidget(DBCombo5, 1, 1);
    studio->addWidget(new QLabel(QStringLiteral("Int:"), Frame1), 2, 0);
    studio->addWidget(DBCombo6, 2, 1);
    KappaCheck[0] = new QCheckBox(QStringLiteral("Hybrid 1"), Frame1);
    KappaCheck[1] = new QCheckBox(QStringLiteral("Hybrid 2"), Frame1);
    MitelOption[0] = new QCheckBox(QStringLiteral("Mitel 1"), Frame1);
    MitelOption[1] = new QCheckBox(QStringLiteral("Mitel 2"), Frame1);
    studio->addWidget(KappaCheck[0], 3, 0);
    studio->addWidget(KappaCheck[1], 3, 1);
    studio->addWidget(MitelOption[0], 4, 0);
    studio->addWidget(MitelOption[1], 4, 1);
    AddStudio = new QPushButton(QStringLiteral("Add S&tudio"), Frame1);
    RemoveStudio = new QPushButton(QStringLiteral("Remove &Studio"), Frame1);
    studio->addWidget(AddStudio, 5, 0);
    studio->addWidget(RemoveStudio, 5, 1);
    StudioLineList = new QListWidget(Frame1);
    StudioLineList->setObjectName(QStringLiteral("StudioLineList"));
    StudioLineList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StudioAvailableList = new QListWidget(Frame1);
    StudioAvailableList->setObjectName(QStringLiteral("StudioAvailableList"));
    StudioAvailableList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StudioLinesTo = new QPushButton(QStringLiteral("<<"), Frame1);
    StudioLinesFrom = new QPushButton(QStringLiteral(">>"), Frame1);
    studio->addWidget(new QLabel(QStringLiteral("Studio Lines"), Frame1), 0, 3);
    studio->addWidget(new QLabel(QStringLiteral("Available Lines"), Frame1), 0, 5);
    // Both line lists start in row 1 under their labels and span five rows, 1 to 5, so they end
    // level with the Add Studio and Remove Studio buttons in row 5.
    studio->addWidget(StudioLineList, 1, 3, 5, 1);
    studio->addWidget(StudioLinesTo, 2, 4);
    studio->addWidget(StudioLinesFrom, 3, 4);
    studio->addWidget(StudioAvailableList, 1, 5, 5, 1);
    outer->addWidget(Frame1);

    ExitButton = new QPushButton(QStringLiteral("E&xit"), this);
    auto *exitRow = new QHBoxLayout;
    exitRow->addStretch();
    exitRow->addWidget(ExitButton);
    exitRow->addStretch();
    outer->addLayout(exitRow);
    resize(720, 620);
}

// Ends normally whether or not the load worked: exceptions derived from std::exception are caught
// here. A caller has to look at Data4 and the load fields to learn the outcome.
void Configure::Form_Load()
{
    try {
        // A missing configuration, or one without a studio, is made anew. One creation per
        // load: when it left no file, the load ends here.
        if (needsSetUp()) {
            // An earlier load may have left a connection open. It is given up before the new file
            // is made, so this window does not hold the old one meanwhile.
            closeDataControls();
            try {
                CreateDatabase();
            } catch (const std::exception &e) {
                // The words of a failed set-up are kept apart from other failures, then the
                // exception goes on to the outer handler, so that all the load fields are filled
                // in one place.
                setUpEnded_ = QString::fromUtf8(e.what());
                throw;
            }
        }
        loadDataControls();
        loadFailure_.clear();
    } catch (const std::exception &e) {
        const auto *platform = dynamic_cast<const PlatformError *>(&e);
        // A set-up that ended takes precedence over the exception's own kind: its words become the
        // failure, the code becomes Generic and the remedy stays empty. The empty remedy is what
        // OpenForOperator goes by to say that no configuration was made. Without a set-up failure,
        // a PlatformError supplies its description, code and remedy, and another exception gives
        // its what() text with a fixed remedy.
        loadFailure_ = !setUpEnded_.isEmpty() ? setUpEnded_
                       : platform             ? platform->description()
                                              : QString::fromUtf8(e.what());
        loadFailureCode_ =
            platform && setUpEnded_.isEmpty() ? platform->code() : ErrorCode::Generic;
        loadRemedy_ = !setUpEnded_.isEmpty() ? QString()
                      : platform             ? Database::remedy(*platform)
                                 : QStringLiteral("Put the right file back in its place");
        WriteTrace(QStringLiteral("Configure_Form_Load Error - ") + QString::fromUtf8(e.what()));
    }
}

// Gives the reason when the file is missing or holds no studio. An empty result does not mean that
// the file is usable: it is also returned when the look failed in another way, for example on a
// lock, and the load that follows then reports that failure.
std::optional<QString> Configure::noConfiguration()
{
    try {
        // A look only: the file keeps its journal mode, whatever program it is of.
        const Database db = Database::open(databasePath(), 1000, Database::Journal::AsFound);
        if (!HasStudio(db))
            return QStringLiteral("it is a database that holds no studio");
    } catch (const PlatformError &e) {
        if (e.code() == ErrorCode::FileNotFound)
            return e.description();
        // Any other failure is the load's to tell.
    }
    return std::nullopt;
}

void Configure::OpenForOperator(QWidget *parent)
{
    // A window nobody works in (left loaded by a start-up whose apply failed) may hold the file
    // as it was then, or nothing: it is loaded afresh. One the operator has open stays as it is.
    if (Configure *idle = Forms::configureIfLoaded(); idle && idle->isHidden()) {
        // Its connection goes now, not with the window later: the file it holds may have been
        // moved away, and what SQLite keeps beside its old name must be gone before another
        // file under that name is looked at.
        idle->closeDataControls();
        // From here configureIfLoaded() finds no window, so a window that stood idle gets the same
        // noConfiguration() look below as one never loaded. A window the operator has open skips
        // that look.
        Forms::unloadConfigure();
    }
    const bool serving = !Model().StudioCollection.isEmpty();
    // While a configuration runs, a file that holds none is no reason to set up a new station:
    // the set-up would put a blank configuration in the place of the one in force. It belongs
    // to a start without a configuration.
    if (serving && !Forms::configureIfLoaded()) {
        if (const std::optional<QString> none = noConfiguration()) {
            // Chooses the ending of the message: a file that is there but holds no studio would be
            // kept aside by a new set-up, while with no file there is nothing to keep.
            const bool there = QFileInfo::exists(findFileIgnoringCase(databasePath()));
            Prompter::instance().message(
                parent,
                QStringLiteral("There is no configuration to edit in %1: %2. Linehub still runs "
                               "the configuration it has, unchanged, and nothing was written. "
                               "Put the configuration file back in its place and choose "
                               "\"Configure\" again.%3")
                    .arg(databasePath(), *none,
                         there ? QStringLiteral(" To set up a new station instead, end Linehub "
                                                "and start it again: the start asks for the new "
                                                "station and keeps this file aside.")
                               : QStringLiteral(" To set up a new station instead, end Linehub "
                                                "and start it again: the start asks for the new "
                                                "station.")));
            return;
        }
    }
    Configure *editor = Forms::configure();
    // openDataControls() opens all its recordsets or none, so this one pointer tells whether the
    // configuration's tables could be opened.
    if (editor->Data4) {
        editor->show();
        editor->raise();
        editor->activateWindow();
        return;
    }
    // The reason, the remedy and the error code are taken from the editor before
    // unloadConfigure(), because the pointer must not be used after it.
    const QString why =
        editor->loadFailure_.isEmpty() ? QStringLiteral("unknown failure") : editor->loadFailure_;
    const QString remedy = editor->loadRemedy_;
    // Only a lock is a reason to wait; anything else says what the file is.
    const bool locked = editor->loadFailureCode_ == ErrorCode::DatabaseLocked;
    Forms::unloadConfigure();
    const QString runs = serving ? QStringLiteral("Linehub still runs the configuration it has, "
                                                  "unchanged.")
                                 : QStringLiteral("Linehub serves no studio until a "
                                                  "configuration is applied.");
    if (remedy.isEmpty()) {
        // The set-up of a new configuration ended without one; its words say how it goes on.
        Prompter::instance().message(parent, QStringLiteral("No configuration was made in %1: "
                                                            "%2 %3")
                                                 .arg(databasePath(), why, runs));
        return;
    }
    // A lock gives "cannot be read now", another failure "cannot be edited". The remedy is set in
    // the middle of a sentence, before "then choose", so its text has to come without a closing
    // full stop.
    Prompter::instance().message(
        parent,
        QStringLiteral("The configuration in %1 cannot be %2: %3. %4, then choose "
                       "\"Configure\" again. %5")
            .arg(databasePath(), locked ? QStringLiteral("read now") : QStringLiteral("edited"),
                 why, remedy, runs));
}

void Configure::loadDataControls()
{
    openDataControls();
    // Choosing an entry from code does not emit activated(), the signal connectFrames() listens
    // to. So the Click handler is called by hand after each selection, with the same argument the
    // connections pass.
    selectComboText(DBCombo1, QStringLiteral("1"));
    DBCombo1_Click(2);
    selectComboText(DBCombo5, QStringLiteral("1"));
    DBCombo5_Click(2);
    PodLineRefresh();
    AvailableLineRefresh();
}

// True for a missing file and for a database without a studio. Other failures are thrown on: if a
// locked or unreadable file counted as missing, Form_Load would go on to CreateDatabase() although
// a configuration may be there.
bool Configure::needsSetUp()
{
    try {
        // A look only: a file of another program keeps its journal mode.
        const Database db = Database::open(databasePath(), 1000, Database::Journal::AsFound);
        return !HasStudio(db);
    } catch (const PlatformError &e) {
        if (e.code() == ErrorCode::FileNotFound)
            return true;
        throw;
    }
}

void Configure::closeDataControls()
{
    // The recordsets were built on the connection in db_, so they go first and the connection
    // last. Afterwards the null Data4 tells the other methods that nothing is loaded.
    Data1.reset();
    Data2.reset();
    Data3.reset();
    Data4.reset();
    Data5.reset();
    Data6.reset();
    db_.reset();
}

void Configure::openDataControls(Database::Journal journal)
{
    closeDataControls();
    try {
        // Opened as found even when the caller asks for Wal. Write-ahead logging is recorded in
        // the database file itself, so the switch waits until all six recordsets have opened; if
        // one throws, the file keeps its mode.
        db_.emplace(Database::open(databasePath(), 1000, Database::Journal::AsFound));
        Data1 = std::make_unique<Recordset>(*db_, QStringLiteral("Lines"));
        Data2 = std::make_unique<Recordset>(*db_, QStringLiteral("Pods"));
        Data4 = std::make_unique<Recordset>(*db_, QStringLiteral("StudioDefs"));
        // A second recordset on the table Data2 already reads. Each has its own current row, so
        // code that moves one must not expect the other to follow.
        Data5 = std::make_unique<Recordset>(*db_, QStringLiteral("Pods"));
        Data3 = std::make_unique<Recordset>(*db_, QStringLiteral("Ports"));
        Data6 = std::make_unique<Recordset>(*db_, QStringLiteral("Pod Types"));
        // Its tables are there: it is a configuration.
        if (journal == Database::Journal::Wal)
            db_->useWriteAheadLog();
    } catch (...) {
        // All of them or none: the handlers take an open data control for a usable one.
        closeDataControls();
        throw;
    }
    // The bound grid and combos read their rows as their data controls open.
    fillLineGrid();
    fillPodCombos();
    fillPortCombo();
    fillTypeCombo();
    fillStudioCombos();
}

void Configure::connectFrames()
{
    // activated() comes only from a choice the operator makes, unlike currentIndexChanged().
    // Filling a combo or selecting an entry from code therefore does not run these handlers by
    // itself.
    connect(DBCombo1, &QComboBox::activated, this, [this] { DBCombo1_Click(2); });
    connect(DBCombo2, &QComboBox::activated, this, [this] { DBCombo2_Click(2); });
    connect(DBCombo3, &QComboBox::activated, this, [this] { DBCombo3_Click(2); });
    connect(DBCombo7, &QComboBox::activated, this, [this] { DBCombo7_Click(2); });
    connect(DBCombo4, &QComboBox::activated, this, [this] { DBCombo4_Click(2); });
    connect(DBCombo5, &QComboBox::activated, this, [this] { DBCombo5_Click(2); });
    connect(DBCombo6, &QComboBox::activated, this, [this] { DBCombo6_Click(2); });
    connect(PodEdit, &QPushButton::clicked, this, &Configure::PodEdit_Click);
    connect(AddPod, &QPushButton::clicked, this, &Configure::AddPod_Click);
    connect(RemovePod, &QPushButton::clicked, this, &Configure::RemovePod_Click);
    connect(LinesTo, &QPushButton::clicked, this, &Configure::LinesTo_Click);
    connect(LinesFrom, &QPushButton::clicked, this, &Configure::LinesFrom_Click);
    connect(AddLines, &QPushButton::clicked, this, &Configure::AddLines_Click);
    connect(RemoveLines, &QPushButton::clicked, this, &Configure::RemoveLines_Click);
    // itemChanged also fires for changes made by code, not just for typed ones, so lineGridEdited
    // can run while other code is writing to the grid's items.
    connect(LineGridModel, &QStandardItemModel::itemChanged, this, &Configure::lineGridEdited);
    // When the current row goes away, for example as the model is emptied, the index is invalid
    // and its row is -1. lineGridRowChosen therefore has to accept -1.
    connect(LineGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { lineGridRowChosen(current.row()); });
    // Pressing the row that is already current changes no selection and would go unnoticed without
    // this. Pressing a different row reports it through both connections, so lineGridRowChosen
    // must bear being called twice for one press.
    connect(LineGrid, &QTableView::pressed, this,
            [this](const QModelIndex &index) { lineGridRowChosen(index.row()); });
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop variable is gone when the click comes.
        // clicked() does not fire on setChecked(), so showing a studio's state in the boxes does
        // not count as an edit.
        connect(KappaCheck[i], &QCheckBox::clicked, this, [this, i] { KappaCheck_Click(i); });
        connect(MitelOption[i], &QCheckBox::clicked, this, [this, i] { MitelOption_Click(i); });
    }
    connect(AddStudio, &QPushButton::clicked, this, &Configure::AddStudio_Click);
    connect(RemoveStudio, &QPushButton::clicked, this, &Configure::RemoveStudio_Click);
    connect(StudioEdit, &QPushButton::clicked, this, &Configure::StudioEdit_Click);
    connect(StudioLinesTo, &QPushButton::clicked, this, &Configure::StudioLinesTo_Click);
    connect(StudioLinesFrom, &QPushButton::clicked, this, &Configure::StudioLinesFrom_Click);
    // These two controls have no signal for losing the focus, so the window watches their events
    // and calls the LostFocus handlers from eventFilter().
    LineGrid->installEventFilter(this);
    DBCombo7->installEventFilter(this);
}

bool Configure::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // The cast is valid only because the type was checked just above: a FocusOut event is
        // always a QFocusEvent.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening a list, leaving the window and the grid's own cell editor (which takes
        // the focus while a cell is typed in) keep the control in use.
        const bool stays =
            reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            (watched == LineGrid && LineGrid->isAncestorOf(QApplication::focusWidget()));
        if (!stays && watched == LineGrid)
            LineGrid_LostFocus();
        else if (!stays && watched == DBCombo7)
            DBCombo7_LostFocus();
    }
    // The event is only observed. Passing it on to the base class lets the control still handle
    // its own loss of focus; returning true here would swallow it.
    return QWidget::eventFilter(watched, event);
}

RemoveForm *Configure::removeForm() const
{
    return removeForm_;
}

void Configure::timShow_Timer()
{
    // A QTimer repeats unless told otherwise. Stopping it first makes each start show the window
    // once, one second later, instead of pulling it to the front every second.
    timShow->stop();
    show();
    raise();
    activateWindow();
    // A refused apply leaves Data4 on the studio it refused: show that studio, which needs
    // a line before the configuration can be applied.
    RunTraced("Configure_timShow_Timer", [this] {
        // With no data control open, or with it standing before the first or after the last row,
        // there is no current studio whose bookmark could be taken.
        if (!Data4 || Data4->eof() || Data4->bof())
            return;
        const Recordset::Bookmark refused = Data4->bookmark();
        // The studio is already on display, so selecting it again is left out.
        if (shownStudio_ == refused)
            return;
        selectComboData(DBCombo5, refused);
        DBCombo5_Click(2);
    });
}

void Configure::exitClicked()
{
    // Applies only while a connection is open: it asks whether the file under the configuration's
    // path is still the one being edited. If another has taken its place, the edits made here are
    // not in it, and showFileNowThere() decides. When that returns true the exit ends here; when
    // it returns false, ExitButton_Click() goes on as usual.
    if (db_ && !db_->holdsFileAtPath()) {
        // The exception object is made only for its text and is not thrown; the trace gets the
        // same wording that a thrown one would carry.
        WriteTrace(QStringLiteral("Configure_ExitButton_Click Error - ") +
                   QString::fromUtf8(Database::Replaced(databasePath()).what()));
        // A file put in its place that cannot be read is the apply's to tell: it reads the file
        // as it is now, and refuses.
        if (showFileNowThere(QStringLiteral("The configuration was not applied"), false))
            return;
    }
    ExitButton_Click();
}

void Configure::closeEvent(QCloseEvent *event)
{
    // The close box unloads the window without applying; the edits stay in the database.
    event->accept();
    // Only the window that Forms holds is unloaded. Without the comparison, closing another
    // instance, or one Forms has already let go, would unload a window that is still in use.
    if (Forms::configureIfLoaded() == this)
        Forms::unloadConfigure();
}
