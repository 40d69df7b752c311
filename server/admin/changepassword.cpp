/*
 * Lets an operator type a new password twice and stores it for the account copied in at
 * construction. The save handler checks the two fields, then hands the store write to
 * RunStoreEdit, whose result decides whether the window closes. Saving and cancelling both end in
 * close(), and closeEvent then brings the accounts window back.
 */
#include "server/admin/changepassword.h"

#include "server/admin/forms.h"
#include "server/admin/storeedit.h"
#include "server/service/securitystore.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void ShowUserDataAgain(UserData *opener)
{
    RunTraced("UserData_Show", [opener] {
        // closeEvent passes a QPointer, which turns null once the opener is destroyed, so the
        // fallback is taken instead of a dangling pointer.
        UserData *window = opener ? opener : Forms::userData();
        window->show();
    });
}

ChangePassword::ChangePassword(const UserAccount &account, UserData *opener, QWidget *parent)
    : QWidget(parent, Qt::Window), account_(account), opener_(opener)
{
    setObjectName(QStringLiteral("ChangePassword"));
    // The window deletes itself after an accepted close, so it has to be created with new and must
    // not be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = new QLabel(QStringLiteral("New User Password:"), this);
    NewPassText = new QLineEdit(this);
    MakePasswordBox(NewPassText);
    Label2 = new QLabel(QStringLiteral("New User Password:"), this);
    NewPassText2 = new QLineEdit(this);
    MakePasswordBox(NewPassText2);
    ExitSaveButton = new QPushButton(QStringLiteral("E&xit/Save"), this);
    CancelPassButton = new QPushButton(QStringLiteral("&Cancel"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(NewPassText, 0, 1, 1, 2);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(NewPassText2, 1, 1, 1, 2);
    layout->addWidget(ExitSaveButton, 2, 1);
    layout->addWidget(CancelPassButton, 2, 2);
    resize(380, 120);

    connect(ExitSaveButton, &QPushButton::clicked, this, &ChangePassword::ExitSaveButton_Click);
    connect(CancelPassButton, &QPushButton::clicked, this, &ChangePassword::CancelPassButton_Click);
}

void ChangePassword::Form_Load()
{
    // The constructor does not call this; until it runs the window has no title naming the
    // account.
    setWindowTitle(QStringLiteral("Change User Password - ") + account_.loginName);
}

void ChangePassword::ExitSaveButton_Click()
{
    // Both texts are trimmed before the checks, so what TrimBlanks removes counts neither as
    // content nor as a difference, and is not part of the stored password.
    const QString password = TrimBlanks(NewPassText->text());
    const QString repeated = TrimBlanks(NewPassText2->text());
    if (password.isEmpty() || repeated.isEmpty()) {
        Prompter::instance().message(
            this, QStringLiteral("Please Enter Valid Data into all password fields"));
        return;
    }
    if (password != repeated) {
        Prompter::instance().message(this, QStringLiteral("Password Fields do not correspond"));
        return;
    }
    // A false result from SetUserPassword becomes an exception, so RunStoreEdit cannot take an
    // account it did not update for a stored password.
    const StoreEdit done =
        RunStoreEdit(this, opener_, "ChangePassword_ExitSaveButton_Click",
                     QStringLiteral("press \"Exit/Save\" again"), [&] {
                         // The store keeps only the password's digest.
                         if (!SecurityStore::SetUserPassword(account_.countId, ToAnsi(password)))
                             throw PlatformError(ErrorCode::NoCurrentRecord);
                     });
    // A refused password stays typed for another try; the account of a file that was replaced
    // is no longer the one the accounts window shows.
    if (done == StoreEdit::Stored || done == StoreEdit::Replaced)
        close();
}

void ChangePassword::CancelPassButton_Click()
{
    close();
}

void ChangePassword::closeEvent(QCloseEvent *event)
{
    event->accept();
    ShowUserDataAgain(opener_);
}
