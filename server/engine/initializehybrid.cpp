/*
 * Lets the operator pick a Pod by name and runs its serial port's start-up again. Form_Load opens
 * the configuration database and fills the list, chosenPodIndex turns the list's text into a port
 * index, and Initialize_Click closes the port, opens it again and waits on the ports' PortInitDone
 * flag. Events run during that wait, so this window and the ports can both be destroyed before it
 * ends, and guarded pointers are tested after it.
 */
#include "server/engine/initializehybrid.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/podports.h"
#include "server/service/securitystore.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

InitializeHybrid::InitializeHybrid(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("InitializeHybrid"));
    setWindowTitle(QStringLiteral("Initialize"));
    // Closing destroys the window, which is why Initialize_Click keeps a QPointer to itself.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    DBCombo1 = new QComboBox(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    DBCombo1->setEditable(true);
    // Typed text serves only to find a Pod; pressing Enter must not add it to the list as if it
    // were one.
    DBCombo1->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(DBCombo1);
    auto *buttons = new QHBoxLayout;
    Initialize = new QPushButton(QStringLiteral("&Initialize"), this);
    InitializeExit = new QPushButton(QStringLiteral("E&xit"), this);
    buttons->addWidget(Initialize);
    buttons->addWidget(InitializeExit);
    layout->addLayout(buttons);

    connect(Initialize, &QPushButton::clicked, this, &InitializeHybrid::Initialize_Click);
    connect(InitializeExit, &QPushButton::clicked, this, &InitializeHybrid::InitializeExit_Click);
}

InitializeHybrid::~InitializeHybrid()
{
    // The recordset was made on *db_, so it has to go before the database does.
    Data1.reset();
    db_.reset();
}

void InitializeHybrid::Form_Load()
{
    RunTraced("InitializeHybrid_Form_Load", [this] {
        // The editor's loading makes the configuration database when it is missing; the
        // editor stays loaded, hidden.
        Forms::configure();
        // Same order as in the destructor: a second load must drop the old recordset before
        // emplace destroys the database under it.
        Data1.reset();
        db_.emplace(Database::open(Configure::databasePath()));
        Data1 = std::make_unique<Recordset>(*db_, QStringLiteral("Pods"));
        DBCombo1->clear();
        ForEachRow(*Data1, [this] {
            DBCombo1->addItem(TextValue(*Data1, QStringLiteral("Pod ID")));
            return true;
        });
        Data1->moveFirst(); // an empty table fails here
        DBCombo1->setEditText(TextValue(*Data1, QStringLiteral("Pod ID")));
    });
}

int InitializeHybrid::chosenPodIndex()
{
    if (!Data1)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("The Pods table is not open."));
    // Rows may have been edited since the list was filled, so the names are matched against the
    // table as it is now.
    Data1->requery();
    const QString wanted = TrimBlanks(DBCombo1->currentText());
    int index = 0;
    ForEachRow(*Data1, [&] {
        if (TextValue(*Data1, QStringLiteral("Pod ID")) == wanted) {
            const auto number = LongField(*Data1, QStringLiteral("Pod Number"));
            if (!number)
                throw PlatformError(ErrorCode::Generic, QStringLiteral("A Pod has no number."));
            // Port indexes start at 0 and Pod numbers at 1: Pod Number 3 gives index 2. A later
            // row of the same name overwrites the index.
            index = *number - 1;
        }
        return true;
    });
    return index;
}

void InitializeHybrid::Initialize_Click()
{
    // Opening a port waits for the Pod; a second press meanwhile would start another exchange
    // on the same flag, so it is ignored.
    if (initializing_)
        return;
    int index = 0;
    QPointer<PodPorts> pods;
    const bool ready = RunTraced("InitializeHybrid_Initialize_Click", [&] {
        index = chosenPodIndex();
        pods = MainWindow() ? MainWindow()->pods() : nullptr;
        // The number comes from the edited table, the ports from the last apply, so a Pod added
        // since may have no port yet. Pod Number 0 gives index -1 and is refused here as well.
        if (!pods || index < 0 || index >= pods->portCount())
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("Interface %1 has no serial port; apply the "
                                               "configuration first.")
                                    .arg(index + 1));
        if (pods->isOpen(index))
            pods->closePort(index);
    });
    if (!ready)
        return;

    QPointer<InitializeHybrid> self(this);
    initializing_ = true;
    // Cleared before OpenPort, since an opening that ends at once sets the flag inside that call
    // and clearing it afterwards would leave the wait below without an end.
    pods->PortInitDone = false;
    try {
        pods->OpenPort(index);
    } catch (...) {
        // the opening reports its own failures in the log
    }
    // Every way the opening ends sets the flag; the window or the ports may go meanwhile.
    while (pods && !pods->PortInitDone)
        waitUntil([&] { return !pods || pods->PortInitDone; }, 1000);
    // The wait may have outlived this window; its members are touched only if it still exists.
    if (self)
        initializing_ = false;
    // The grid's row 0 is its header, so port index 2 is shown in row 3.
    if (pods && MainWindow())
        MainWindow()->SetOpenCell(index + 1, pods->isOpen(index));
}

void InitializeHybrid::InitializeExit_Click()
{
    close();
}
