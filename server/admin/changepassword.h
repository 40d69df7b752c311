#pragma once

#include "server/admin/userdata.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// Sets the password of one account: the one whose row was current in the accounts window
// when this window opened. The password is stored as the store's digest, never in the clear.
class ChangePassword : public QWidget {
    Q_OBJECT
public:
    ChangePassword(const UserAccount &account, UserData *opener, QWidget *parent = nullptr);

    void Form_Load();
    void ExitSaveButton_Click();
    void CancelPassButton_Click();

    const UserAccount &account() const { return account_; }

    QLabel *Label1 = nullptr;
    QLineEdit *NewPassText = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *NewPassText2 = nullptr;
    QPushButton *ExitSaveButton = nullptr;
    QPushButton *CancelPassButton = nullptr;

protected:
    // Form_Unload: the accounts window comes back, however this one closes.
    void closeEvent(QCloseEvent *event) override;

private:
    UserAccount account_;
    QPointer<UserData> opener_;
};

// Shows the accounts window again after one of its child windows closed: the one that opened
// it, or a freshly loaded one when that was unloaded meanwhile.
void ShowUserDataAgain(UserData *opener);
