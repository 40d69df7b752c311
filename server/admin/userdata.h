#pragma once

#include "platform/database.h"
#include "platform/recordset.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AccountGrid;
class ChangePassword;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class SecurityData;

// An account as the row of the accounts grid shows it.
struct UserAccount {
    qint32 countId = 0;
    QString loginName; // as stored
};

// The user-accounts window. Loading it opens Security.mdb (creating it when it cannot be
// opened) and brings it into step with the accounts and the configured studios; its
// procedures are the security store's (server/service/securitystore.h). Shown, it is the
// administrator's editor of the accounts: it adds and removes accounts and opens the
// password window and the access-rights editor for the account of the grid's current row.
// Passwords are never shown and never stored in the clear.
class UserData : public QWidget {
    Q_OBJECT
public:
    explicit UserData(QWidget *parent = nullptr);
    ~UserData() override;

    // The open step; a second failure to open the store is thrown to whoever loaded the window.
    void Form_Load();
    QByteArray GetMasterInfo(qint32 TheTableID);
    void CreateUserTable(qint32 TheID);
    void CleanDatabase();
    void CreateDatabase();

    // The editor's view of Passwords, open while the window is loaded.
    Recordset *passwordsView() const { return view_.get(); }

    void AddRecord_Click();
    void RemoveRecord_Click();
    void ChangePasswordButton_Click();
    void EditSecurity_Click();
    // A double-click on the grid.
    void DBGrid1_DblClick();
    void ExitButton_Click();

    // The account of the grid's current row, read from the store; nullopt without one.
    std::optional<UserAccount> currentAccount() const;
    // Makes the row of that account current; false when the grid has none.
    bool selectAccount(qint32 countId);

    // Whether a change must not be written because Security.mdb was replaced since this window
    // read it (another program renamed or copied another file over it): nothing may then be
    // written for this window or one opened from it. The operator is told in a box over
    // `parent` that starts with `notDone`; the connection to the old file goes, and the grid
    // shows the accounts of the file now there, looked at as found. A file there that holds no
    // accounts leaves the grid as it was, without a connection: the next change looks again,
    // and goes on once a store is back when it names no row of the grid (`rowChosen` false).
    // False while the file at the path is the one held.
    bool storeReplaced(QWidget *parent,
                       const QString &notDone = QStringLiteral("The change was not stored"),
                       bool rowChosen = true);

    // The windows opened from here, while they are open.
    ChangePassword *changePasswordWindow() const;
    SecurityData *securityDataWindow() const;

    AccountGrid *DBGrid1 = nullptr;
    QStandardItemModel *DBGrid1Model = nullptr; // LoginName, CountID: no password column
    QLabel *NewUserLabel = nullptr;
    QLineEdit *NewUserText = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *NewPassText = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *NewPassText2 = nullptr;
    QPushButton *AddRecord = nullptr;
    QPushButton *RemoveRecord = nullptr;
    QPushButton *ChangePasswordButton = nullptr;
    QPushButton *EditSecurity = nullptr;
    QPushButton *ExitButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Reads the accounts afresh into the grid and makes the row of `current` current (else
    // the row at `fallbackRow`, else the last).
    void fillGrid(std::optional<qint32> current, int fallbackRow = 0);
    void gridEdited(QStandardItem *item);
    void clearNewUserFields();
    void unload();

    std::optional<Database> db_;
    std::unique_ptr<Recordset> view_;
    bool fillingGrid_ = false;
    QPointer<ChangePassword> changePassword_;
    QPointer<SecurityData> securityData_;
};

// The password boxes of the user windows: each typed character shows as "*".
void MakePasswordBox(QLineEdit *box);

// True for the administrator's login name, blanks around it aside, compared as the
// administrator gate would find the account (SameLoginName).
bool IsAdministratorName(const QString &loginName);

// True when an account other than `except` has this login name, blanks around the names aside,
// compared as the login check compares them (SameLoginName). Reads the store afresh; throws
// when it cannot be read.
bool LoginNameInUse(const QString &loginName, std::optional<qint32> except = std::nullopt);
