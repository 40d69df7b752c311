#include "server/admin/userdata.h"

#include "server/admin/changepassword.h"
#include "server/admin/forms.h"
#include "server/admin/securitydata.h"
#include "server/admin/storeedit.h"
#include "server/admin/userwidgets.h"
#include "server/service/securitystore.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The grid's LoginName cell carries the bookmark of its row in the view of Passwords.
constexpr int BookmarkRole = Qt::UserRole + 1;

const QString NameInUseText = QStringLiteral("A user with this login name already exists!");

void tell(QWidget *parent, const QString &text)
{
    Prompter::instance().message(parent, text);
}

} // namespace

void MakePasswordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

bool IsAdministratorName(const QString &loginName)
{
    return SameLoginName(loginName, QLatin1String(AdministratorLoginName));
}

bool LoginNameInUse(const QString &loginName, std::optional<qint32> except)
{
    // The login check finds accounts by name as SameLoginName compares them, so two names it
    // takes for one would let one account's password open the other.
    const QString wanted = TrimBlanks(loginName);
    Database db = Database::open(SecurityDatabasePath());
    Recordset rs(db, QStringLiteral("Passwords"));
    bool inUse = false;
    ForEachRow(rs, [&] {
        if (except && LongField(rs, QStringLiteral("CountID")) == *except)
            return true;
        inUse = SameLoginName(TextValue(rs, QStringLiteral("LoginName")), wanted);
        return !inUse;
    });
    return inUse;
}

UserData::UserData(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("UserData"));
    setWindowTitle(QStringLiteral("User Data"));
    buildControls();
    new EnterKeyPreview(this, [this] { ExitButton_Click(); });
}

UserData::~UserData()
{
    // The view goes before the connection it reads through.
    view_.reset();
    db_.reset();
}

void UserData::buildControls()
{
    DBGrid1Model = new QStandardItemModel(0, 2, this);
    DBGrid1Model->setHorizontalHeaderLabels(
        {QStringLiteral("LoginName"), QStringLiteral("CountID")});
    DBGrid1 = new AccountGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(DBGrid1Model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);

    NewUserLabel = new QLabel(QStringLiteral("New User Name:"), this);
    NewUserText = new QLineEdit(this);
    NewUserText->setObjectName(QStringLiteral("NewUserText"));
    Label1 = new QLabel(QStringLiteral("New User Password:"), this);
    NewPassText = new QLineEdit(this);
    NewPassText->setObjectName(QStringLiteral("NewPassText"));
    MakePasswordBox(NewPassText);
    Label2 = new QLabel(QStringLiteral("New User Password:"), this);
    NewPassText2 = new QLineEdit(this);
    NewPassText2->setObjectName(QStringLiteral("NewPassText2"));
    MakePasswordBox(NewPassText2);

    AddRecord = new QPushButton(QStringLiteral("&Add User"), this);
    RemoveRecord = new QPushButton(QStringLiteral("&Remove User"), this);
    ChangePasswordButton = new QPushButton(QStringLiteral("&Change Password"), this);
    EditSecurity = new QPushButton(QStringLiteral("&Edit Security"), this);
    ExitButton = new QPushButton(QStringLiteral("E&xit"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(NewUserLabel, 0, 0);
    fields->addWidget(NewUserText, 0, 1);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(NewPassText, 1, 1);
    fields->addWidget(Label2, 2, 0);
    fields->addWidget(NewPassText2, 2, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {AddRecord, RemoveRecord, ChangePasswordButton, EditSecurity})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(ExitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(520, 400);

    connect(AddRecord, &QPushButton::clicked, this, &UserData::AddRecord_Click);
    connect(RemoveRecord, &QPushButton::clicked, this, &UserData::RemoveRecord_Click);
    connect(ChangePasswordButton, &QPushButton::clicked, this,
            &UserData::ChangePasswordButton_Click);
    connect(EditSecurity, &QPushButton::clicked, this, &UserData::EditSecurity_Click);
    connect(ExitButton, &QPushButton::clicked, this, &UserData::ExitButton_Click);
    connect(DBGrid1, &QTableView::doubleClicked, this, &UserData::DBGrid1_DblClick);
    connect(DBGrid1Model, &QStandardItemModel::itemChanged, this, &UserData::gridEdited);
}

void UserData::Form_Load()
{
    SecurityStore::OpenStep(db_, view_);
    fillGrid(std::nullopt);
}

QByteArray UserData::GetMasterInfo(qint32 TheTableID)
{
    return SecurityStore::GetMasterInfo(TheTableID);
}

void UserData::CreateUserTable(qint32 TheID)
{
    SecurityStore::CreateUserTable(TheID);
}

void UserData::CleanDatabase()
{
    SecurityStore::CleanDatabase();
}

void UserData::CreateDatabase()
{
    SecurityStore::CreateDatabase();
}

void UserData::fillGrid(std::optional<qint32> current, int fallbackRow)
{
    QScopedValueRollback<bool> filling(fillingGrid_, true);
    DBGrid1Model->setRowCount(0);
    if (!view_)
        return;
    view_->requery();
    int target = -1;
    ForEachRow(*view_, [&] {
        const auto id = LongField(*view_, QStringLiteral("CountID"));
        const QString name = TextValue(*view_, QStringLiteral("LoginName"));
        auto *nameItem = new QStandardItem(name);
        nameItem->setData(view_->bookmark(), BookmarkRole);
        // The administrator account keeps its name: the gate finds it by that name.
        nameItem->setEditable(!IsAdministratorName(name));
        auto *idItem = new QStandardItem;
        if (id)
            idItem->setData(*id, Qt::DisplayRole);
        idItem->setEditable(false); // the account's identity names its rights table
        if (current && id == current)
            target = DBGrid1Model->rowCount();
        DBGrid1Model->appendRow({nameItem, idItem});
        return true;
    });
    const int rows = DBGrid1Model->rowCount();
    if (target < 0 && rows > 0)
        target = qBound(0, fallbackRow, rows - 1);
    if (target >= 0)
        DBGrid1->setCurrentIndex(DBGrid1Model->index(target, 0));
}

ChangePassword *UserData::changePasswordWindow() const
{
    return changePassword_;
}

SecurityData *UserData::securityDataWindow() const
{
    return securityData_;
}

std::optional<UserAccount> UserData::currentAccount() const
{
    const QModelIndex index = DBGrid1->currentIndex();
    if (!view_ || !index.isValid())
        return std::nullopt;
    const QVariant mark = DBGrid1Model->item(index.row(), 0)->data(BookmarkRole);
    try {
        view_->setBookmark(mark.toLongLong());
        const auto id = LongField(*view_, QStringLiteral("CountID"));
        if (!id)
            return std::nullopt;
        return UserAccount{*id, TextValue(*view_, QStringLiteral("LoginName"))};
    } catch (const std::exception &) {
        return std::nullopt; // the row is gone
    }
}

bool UserData::selectAccount(qint32 countId)
{
    for (int row = 0; row < DBGrid1Model->rowCount(); ++row) {
        if (DBGrid1Model->item(row, 1)->data(Qt::DisplayRole) == countId) {
            DBGrid1->setCurrentIndex(DBGrid1Model->index(row, 0));
            return true;
        }
    }
    return false;
}

bool UserData::storeReplaced(QWidget *parent, const QString &notDone, bool rowChosen)
{
    // Without a connection (the file at the path could not be shown after a replacement) the
    // grid shows a file that is no longer there: the file at the path now is looked at afresh.
    const bool held = db_.has_value();
    if (held && db_->holdsFileAtPath())
        return false;
    if (held) {
        TraceError("UserData_Store", QString::fromUtf8(Database::Replaced(db_->path()).what()));
        // The connection to the replaced file goes first: what SQLite keeps beside the path
        // (its log) is that file's, and must be gone before the file now there is read.
        view_.reset();
        db_.reset();
    }
    QString unreadable;
    try {
        // A look only: the file now there stays as it was put there.
        db_.emplace(Database::open(SecurityDatabasePath(), 1000, Database::Journal::AsFound));
        view_ = std::make_unique<Recordset>(*db_, QStringLiteral("Passwords"));
    } catch (const std::exception &e) {
        const auto *platform = dynamic_cast<const PlatformError *>(&e);
        TraceError("UserData_Store", QString::fromUtf8(e.what()));
        view_.reset();
        db_.reset();
        unreadable = platform ? platform->description() : QString::fromUtf8(e.what());
    }
    if (!unreadable.isEmpty()) {
        // The grid keeps what it showed; nothing is done until a store is there again.
        tell(parent, QStringLiteral("%1: %2 %3. Nothing was written. The file that is there now "
                                    "cannot be shown: %4. Put the right file back in its "
                                    "place, then make the change again.")
                         .arg(notDone, SecurityDatabasePath(),
                              held ? QStringLiteral("is no longer the file the user editor "
                                                    "opened")
                                   : QStringLiteral("still holds no accounts the editor can "
                                                    "show"),
                              unreadable));
        return true;
    }
    fillGrid(std::nullopt);
    // A store back in its place after one that could not be shown: a change that names no row
    // of the grid goes on.
    if (!held && !rowChosen)
        return false;
    tell(parent, QStringLiteral("%1: another program has put another file in the place of %2 "
                                "since the user editor read it. Nothing was written, neither to "
                                "the file the editor had open nor to the one there now. The "
                                "editor now shows the accounts in the file that is there now: "
                                "make the change again if it belongs there.")
                     .arg(notDone, SecurityDatabasePath()));
    return true;
}

void UserData::gridEdited(QStandardItem *item)
{
    if (fillingGrid_ || item->column() != 0)
        return;
    const QVariant mark = item->data(BookmarkRole);
    QString stored;
    // What the store holds is read before the rename is tried, so a refused one shows it again.
    const StoreEdit done = RunStoreEdit(
        this, this, "UserData_DBGrid1_Edit", QStringLiteral("rename the user again"), [&] {
            if (!view_)
                return;
            view_->setBookmark(mark.toLongLong());
            stored = TextValue(*view_, QStringLiteral("LoginName"));
            const QString name = TrimBlanks(item->text());
            if (name.isEmpty() || name == stored || IsAdministratorName(stored))
                return;
            if (LoginNameInUse(name, LongField(*view_, QStringLiteral("CountID")))) {
                tell(this, NameInUseText);
                return;
            }
            view_->edit();
            view_->setValue(QStringLiteral("LoginName"), name);
            try {
                view_->update();
            } catch (...) {
                view_->cancelUpdate();
                throw;
            }
            stored = name;
        });
    // The grid was read afresh from the file now there: the cell edited is gone.
    if (done == StoreEdit::Replaced)
        return;
    // The cell shows what the store holds, whether or not the edit was taken.
    QScopedValueRollback<bool> filling(fillingGrid_, true);
    item->setText(stored);
}

void UserData::clearNewUserFields()
{
    NewUserText->clear();
    NewPassText->clear();
    NewPassText2->clear();
}

void UserData::AddRecord_Click()
{
    const QString name = TrimBlanks(NewUserText->text());
    const QString password = TrimBlanks(NewPassText->text());
    const QString repeated = TrimBlanks(NewPassText2->text());
    if (name.isEmpty() || password.isEmpty() || repeated.isEmpty()) {
        tell(this, QStringLiteral("Please Enter Valid Data into all new user fields"));
        clearNewUserFields();
        return;
    }
    if (password != repeated) {
        tell(this, QStringLiteral("Password Fields do not correspond"));
        clearNewUserFields();
        return;
    }
    // What was typed stays for another try.
    if (storeReplaced(this,
                      QStringLiteral("The user %1 could not be added to %2")
                          .arg(name, SecurityDatabasePath()),
                      false))
        return;
    try {
        if (LoginNameInUse(name)) {
            tell(this, NameInUseText);
            clearNewUserFields();
            return;
        }
        // The store keeps only the password's digest.
        const qint32 id = SecurityStore::AddUser(ToAnsi(name), ToAnsi(password));
        fillGrid(id);
        clearNewUserFields();
    } catch (const std::exception &failure) {
        // Nothing of the account was stored; what was typed stays for another try.
        const auto *platform = dynamic_cast<const PlatformError *>(&failure);
        const QString why = platform ? platform->description() : QString::fromUtf8(failure.what());
        TraceError("UserData_AddRecord_Click", why);
        const QString remedy = platform ? Database::remedy(*platform) + QStringLiteral(", then")
                                        : QStringLiteral("Then");
        tell(this, QStringLiteral("The user %1 could not be added to %2: %3. %4 press "
                                  "\"Add User\" again.")
                       .arg(name, SecurityDatabasePath(), why, remedy));
    }
}

void UserData::RemoveRecord_Click()
{
    // The account is one of the file this window holds, not of one put in its place.
    if (storeReplaced(this))
        return;
    const std::optional<UserAccount> account = currentAccount();
    if (!account)
        return;
    // The row's own name decides, whichever cell of it is current.
    if (IsAdministratorName(account->loginName)) {
        tell(this, QStringLiteral("Cannot remove Administrative account!"));
        return;
    }
    const int row = DBGrid1->currentIndex().row();
    RunStoreEdit(this, this, "UserData_RemoveRecord", QStringLiteral("press \"Remove User\" again"),
                 [&] {
                     {
                         // The account and its rights table go together or not at all.
                         Database db = Database::open(SecurityDatabasePath());
                         Database::Transaction transaction(db);
                         const QString table = UserTableName(account->countId);
                         if (db.tableExists(table))
                             db.dropTable(table);
                         db.exec(QStringLiteral("DELETE FROM Passwords WHERE CountID = ?"),
                                 {account->countId});
                         transaction.commit();
                     }
                     fillGrid(std::nullopt, row);
                 });
}

void UserData::ChangePasswordButton_Click()
{
    // The account is one of the file this window holds, not of one put in its place.
    if (storeReplaced(this))
        return;
    const std::optional<UserAccount> account = currentAccount();
    if (!account)
        return;
    auto *window = new ChangePassword(*account, this, parentWidget());
    window->Form_Load();
    changePassword_ = window;
    hide();
    window->show();
}

void UserData::EditSecurity_Click()
{
    if (storeReplaced(this))
        return;
    const std::optional<UserAccount> account = currentAccount();
    if (!account)
        return;
    auto *window = new SecurityData(*account, this, parentWidget());
    securityData_ = window;
    window->Form_Load();
    hide();
    window->show();
}

void UserData::DBGrid1_DblClick()
{
    EditSecurity_Click();
}

void UserData::ExitButton_Click()
{
    DBGrid1->commitOpenEditor();
    unload();
}

void UserData::closeEvent(QCloseEvent *event)
{
    DBGrid1->commitOpenEditor();
    event->accept();
    unload();
}

void UserData::unload()
{
    // Unloading releases the view, so the next opening runs the open step again.
    if (Forms::userDataIfLoaded() == this)
        Forms::unloadUserData();
    else
        hide();
}
