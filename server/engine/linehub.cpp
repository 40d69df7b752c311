/*
 * Builds the server's main window: the menus, the table of Pods, the log and the buttons, together
 * with the port, push timer and TCP objects it owns. FillGrid redraws the whole table from the
 * model, while SetOpenCell and SetStatusCell change single cells between fills. Status changes are
 * stored at once but painted in batches: SetStatusCell notes the row, and drawStatusCells paints
 * the noted rows either directly or when a single-shot timer fires. Menu and button actions that
 * belong to other windows go out through on... hooks, which do nothing while unset.
 */
#include "server/engine/linehub.h"

#include "server/engine/aboutbox.h"
#include "server/engine/admingate.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/listenport.h"
#include "server/service/pushtimers.h"
#include "server/service/tcpservice.h"

#include "common/cp1252.h"
#include "common/trace.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTcpServer>
#include <QVBoxLayout>

namespace {
// Set by the constructor and cleared by the destructor; code that may run outside that span has to
// test MainWindow() for null.
Linehub *theMainWindow = nullptr;

// Twips to pixels, as every position of the design is given.
int px(int twips)
{
    // 15 twips make one pixel at 96 dpi. The division drops the remainder: 1000 twips become 66
    // pixels.
    return twips / 15;
}
} // namespace

Linehub *MainWindow()
{
    return theMainWindow;
}

QString ServerFilePath(const QString &name)
{
    // Without a main window or a start directory the current directory is used. QDir::filePath
    // returns an absolute name unchanged.
    const QString home = theMainWindow ? theMainWindow->StartDirectory() : QString();
    return QDir(home.isEmpty() ? QDir::currentPath() : home).filePath(name);
}

Linehub::Linehub(QWidget *parent) : QMainWindow(parent)
{
    // Set before anything else is built, so that MainWindow() already answers while the child
    // objects are constructed.
    theMainWindow = this;
    setObjectName(QStringLiteral("Linehub"));
    setWindowTitle(QStringLiteral("Linehub"));
    buildMenus();
    buildLayout();
    // One start gives one draw; SetStatusCell starts the timer again when a later report needs it.
    statusDraw_.setSingleShot(true);
    connect(&statusDraw_, &QTimer::timeout, this, &Linehub::drawStatusCells);
    pods_ = new PodPorts(this);
    InstallAdminGate(this)->socketNumberCommand = [this] { ChangeListeningPort(*this); };
    // PushTimers takes the ports object, so pods_ must exist by now.
    pushes_ = new PushTimers(pods_, this);
    // No pointer is kept: the window as parent owns the service and deletes it.
    new TcpService(this);
    // A window shortcut fires before the focused control sees the key.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { Form_KeyDown(116); });
}

Linehub::~Linehub()
{
    // If a newer window has taken the pointer over, destroying the older one must leave it alone.
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void Linehub::buildMenus()
{
    LinehubFileMenuItem = menuBar()->addMenu(QStringLiteral("&File"));
    AboutLinehub = LinehubFileMenuItem->addAction(QStringLiteral("&About Linehub"));
    ReinitializeHybrid = LinehubFileMenuItem->addAction(QStringLiteral("&Reinitialize Hybrids"));
    TSOCKNUM = LinehubFileMenuItem->addAction(QStringLiteral("&TCP/IP Socket #"));
    ChangePassword = LinehubFileMenuItem->addAction(QStringLiteral("&Modify User Rights"));
    PassReqMenu = LinehubFileMenuItem->addAction(QStringLiteral("&Password Required"));
    PassReqMenu->setCheckable(true);
    // Starts checked, so a password is required until the operator unchecks the item.
    PassReqMenu->setChecked(true);
    LinehubFileMenuItem->addSeparator();
    LinehubExitMenuItem = LinehubFileMenuItem->addAction(QStringLiteral("E&xit"));
    mnuForceShutdown = LinehubFileMenuItem->addAction(QStringLiteral("Force Shutdown"));

    connect(AboutLinehub, &QAction::triggered, this, &Linehub::AboutLinehub_Click);
    connect(ReinitializeHybrid, &QAction::triggered, this, [this] {
        // The hook is tested when the item is chosen, not when it is connected, so it can be
        // assigned after the window is built.
        if (onReinitializeHybrids)
            onReinitializeHybrids();
    });
    connect(TSOCKNUM, &QAction::triggered, this, [this] {
        if (onSocketNumber)
            onSocketNumber();
    });
    connect(ChangePassword, &QAction::triggered, this, [this] {
        if (onModifyUserRights)
            onModifyUserRights();
    });
    // The mark is the switch: a checkable action toggles itself when chosen.
    connect(LinehubExitMenuItem, &QAction::triggered, this, &Linehub::LinehubExitMenuItem_Click);
    connect(mnuForceShutdown, &QAction::triggered, this, &Linehub::mnuForceShutdown_Click);
}

void Linehub::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);

    Grid1 = new QTableWidget(central);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->verticalHeader()->hide();
    // Both of Qt's own headers are hidden; row 0 of the table holds the column titles instead,
    // which is why Pods start at row 1.
    Grid1->horizontalHeader()->hide();
    Grid1->setSelectionMode(QAbstractItemView::NoSelection);
    Grid1->setColumnCount(6);
    Grid1->setRowCount(1);
    outer->addWidget(Grid1, 3);

    auto *lower = new QHBoxLayout;
    auto *logColumn = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Log"), central);
    Text1 = new QPlainTextEdit(central);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logColumn->addWidget(Label1);
    logColumn->addWidget(Text1);
    lower->addLayout(logColumn, 3);

    auto *buttons = new QHBoxLayout;
    ClearLog = new QPushButton(QStringLiteral("Clear &Log"), central);
    Command1 = new QPushButton(QStringLiteral("&Configure"), central);
    Command2 = new QPushButton(QStringLiteral("&Edit Users"), central);
    for (auto *b : {ClearLog, Command1, Command2})
        buttons->addWidget(b);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    buttonColumn->addLayout(buttons);
    lower->addLayout(buttonColumn, 2);
    outer->addLayout(lower, 2);
    setCentralWidget(central);
    resize(px(11000), px(6500));

    connect(ClearLog, &QPushButton::clicked, this, &Linehub::ClearLog_Click);
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (onConfigure)
            onConfigure();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (onEditUsers)
            onEditUsers();
    });
    // Header row of the design, before the first apply fills the table.
    FillGrid();
}

void Linehub::FillGrid()
{
    try {
        const auto &pods = Model().PodCollection;
        // One row more than there are Pods, for the titles. When an apply leaves fewer Pods, the
        // surplus rows and their items are deleted here.
        Grid1->setRowCount(int(pods.size()) + 1);
        static const char *headers[] = {"#", "Name", "Type", "Prt", "Open", "Line Status"};
        static const int widths[] = {300, 1000, 400, 300, 500, 10000};
        // The design's widths, widened where the machine's font would not fit the texts.
        const QFontMetrics metrics(Grid1->font());
        // Least text widths in pixels, to which 12 are added below. A 0 leaves the design width in
        // force: Name gets the larger of 66 and 12. The "#" column has 20 by design and grows once
        // "99" measures more than 8.
        const int fit[] = {metrics.horizontalAdvance(QStringLiteral("99")),
                           0,
                           metrics.horizontalAdvance(QStringLiteral("POD")),
                           metrics.horizontalAdvance(QStringLiteral("99")),
                           metrics.horizontalAdvance(QStringLiteral("Open")),
                           0};
        for (int c = 0; c < 6; ++c) {
            Grid1->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(headers[c])));
            Grid1->setColumnWidth(c, qMax(px(widths[c]), fit[c] + 12));
        }
        // Creates an item only where the cell has none and otherwise changes its text, so repeated
        // fills keep the items and their alignment. The table owns the items given to setItem.
        auto cell = [this](int row, int column, const QString &text) {
            auto *item = Grid1->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                if (column >= 2 && column <= 4)
                    item->setTextAlignment(Qt::AlignCenter);
                Grid1->setItem(row, column, item);
            }
            item->setText(text);
        };
        for (int i = 0; i < pods.size(); ++i) {
            const PodItem &pod = *pods.at(i);
            const int row = i + 1;
            cell(row, 0, QString::number(pod.Pod_Numb));
            cell(row, 1, FromAnsi(pod.Pod_ID));
            // The type is told from the length of the status text, not from a stored type: a Pod
            // with 30 status characters shows as POD.
            switch (pod.Current_Status.size()) {
            case 90:
                cell(row, 2, QStringLiteral("K7"));
                break;
            case 30:
                cell(row, 2, QStringLiteral("POD"));
                break;
            case 18:
                cell(row, 2, QStringLiteral("R9"));
                break;
            default: // any other length leaves the cell as it was
                cell(row, 2, Grid1->item(row, 2) ? Grid1->item(row, 2)->text() : QString());
                break;
            }
            cell(row, 3, QString::number(pod.Comm_Port));
            // Every fill puts the column back to No, so a port's open state has to be reported
            // again through SetOpenCell afterwards.
            cell(row, 4, QStringLiteral("No"));
            cell(row, 5, FromAnsi(pod.Current_Status));
        }
    } catch (const std::exception &e) {
        // The failure goes no further than the trace: the caller carries on, with the table filled
        // as far as it got.
        WriteTrace(QStringLiteral("Linehub_FillGrid Error - ") + QString::fromUtf8(e.what()));
    }
}

void Linehub::SetOpenCell(int podNumber, bool open)
{
    // The Pod number is used directly as the row. 0 would hit the titles, and a number past the
    // last row has no cell, so both are ignored.
    if (podNumber < 1 || podNumber >= Grid1->rowCount())
        return;
    auto *item = Grid1->item(podNumber, 4);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        Grid1->setItem(podNumber, 4, item);
    }
    item->setText(open ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void Linehub::SetStatusCell(int podNumber, const QByteArray &status)
{
    if (podNumber < 1 || podNumber >= Grid1->rowCount())
        return;
    auto *item = Grid1->item(podNumber, 5);
    if (!item) {
        item = new QTableWidgetItem;
        Grid1->setItem(podNumber, 5, item);
    }
    // A Pod reports up to 40 times a second, and drawing the cell each time cost as much as
    // the report's push to 50 consoles. The cell is drawn by drawStatusCells() instead of
    // at the next pass of the event loop, which the update the table would ask for
    // otherwise costs a report; the table is told nothing else about the cell.
    {
        // Keeps the model from announcing the change, which would make the table schedule its own
        // update. The inner block ends the silence right after setText, so other changes are still
        // announced.
        const QSignalBlocker quiet(Grid1->model());
        item->setText(FromAnsi(status));
    }
    // A Pod that reports several times before the next draw is listed once; its cell already holds
    // the newest text.
    if (!statusToDraw_.contains(podNumber))
        statusToDraw_.append(podNumber);
    // A draw is already due and will take this row along.
    if (statusDraw_.isActive())
        return;
    // Before the first draw the clock is invalid, and the full interval is assumed so that the
    // first report is painted at once. Later, a report 10 ms after a draw waits StatusDrawMs - 10
    // ms, which keeps draws at least about one interval apart without losing the last status.
    const qint64 since = statusDrawn_.isValid() ? statusDrawn_.elapsed() : StatusDrawMs;
    if (since >= StatusDrawMs)
        drawStatusCells();
    else
        statusDraw_.start(int(StatusDrawMs - since));
}

void Linehub::drawStatusCells()
{
    // Restarts the clock that SetStatusCell measures the interval from.
    statusDrawn_.start();
    QRect area;
    for (const int row : std::as_const(statusToDraw_)) {
        // A fill may have removed the row since it was noted; item() then gives null and the row
        // is skipped.
        if (const QTableWidgetItem *item = Grid1->item(row, 5))
            area |= Grid1->visualItemRect(item);
    }
    statusToDraw_.clear();
    // repaint() draws before it returns, whereas update() would wait for the event loop. With the
    // model silenced, this call is what brings the new text to the screen.
    if (!area.isEmpty())
        Grid1->viewport()->repaint(area);
}

void Linehub::ClearLog_Click()
{
    Text1->clear();
}

void Linehub::AppendLog(const QString &text)
{
    // The log only grows at its end; the caller's text carries its own line end.
    QTextCursor cursor = Text1->textCursor();
    // textCursor() returns a copy, so moving it to the end leaves the operator's own cursor and
    // selection in place.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Scrolls to the newest entry on every append, even if the operator had scrolled up.
    Text1->verticalScrollBar()->setValue(Text1->verticalScrollBar()->maximum());
}

void Linehub::AboutLinehub_Click()
{
    auto *about = new AboutBox(this);
    // show() does not block, so the server goes on handling events while the box is open.
    about->show();
}
