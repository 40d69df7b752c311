/*
 * Puts the administrator password in front of the main window's editor commands. InstallAdminGate
 * creates the gate under the window and points the window's command hooks at it. A hook runs a
 * click method, which goes on to its editor or command only when PasswordGate returns true; the
 * hybrid window opens without that question.
 */
#include "server/engine/admingate.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/userdata.h"
#include "server/engine/initializehybrid.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/prompter.h"

AdminGate::AdminGate(Linehub *window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("AdminGate"));
}

AdminGate *AdminGate::of(const Linehub *window)
{
    // Relies on the object name set in the constructor and on the gate staying a direct child of
    // the window.
    return window ? window->findChild<AdminGate *>(QStringLiteral("AdminGate"),
                                                   Qt::FindDirectChildrenOnly)
                  : nullptr;
}

InitializeHybrid *AdminGate::initializeHybrid() const
{
    return initializeHybrid_;
}

bool AdminGate::PasswordGate()
{
    const QString typed =
        Prompter::instance()
            .input(window_, QStringLiteral("Please enter the administrative account password!"),
                   QString(), QString(), true)
            .value_or(QString());
    if (CheckPassDatabase(QByteArray(AdministratorLoginName), ToAnsi(typed)) == NoUserID) {
        // A password that could not be checked is not called wrong.
        const QString unreadable = AccountsUnreadableText();
        // An empty text means the accounts could be read, so the password itself was wrong.
        Prompter::instance().message(
            window_, unreadable.isEmpty() ? QStringLiteral("Password incorrect!") : unreadable);
        return false;
    }
    return true;
}

void AdminGate::Command1_Click()
{
    RunTraced("Linehub_Command1_Click", [this] {
        qsizetype consoles = 0;
        // Studios with 3 and 2 consoles give a warning of 5 connections; a total of 0 skips the
        // question.
        for (const auto &studio : Model().StudioCollection)
            consoles += studio->Client_Collection.size();
        if (consoles > 0) {
            const QString warning =
                QStringLiteral("There are %1 connections to this server! \r\n"
                               "Configuring at this time could cause disconnection or "
                               "unpredictable results in these clients! \r\n"
                               "Do you wish to continue?")
                    .arg(consoles);
            if (!Prompter::instance().askYesNo(window_, warning))
                return;
        }
        if (!PasswordGate())
            return;
        Configure::OpenForOperator(window_);
    });
}

void AdminGate::Command2_Click()
{
    ChangePassword_Click();
}

void AdminGate::ChangePassword_Click()
{
    RunTraced("Linehub_ChangePassword", [this] {
        if (!PasswordGate())
            return;
        Forms::userData()->show();
    });
}

void AdminGate::TSOCKNUM_Click()
{
    if (!PasswordGate())
        return;
    // Calling an empty std::function would throw, so an unset command ends here.
    if (socketNumberCommand)
        socketNumberCommand();
}

void AdminGate::ReinitializeHybrid_Click()
{
    // The QPointer turns null once the window is destroyed, and the next click then builds and
    // loads a new one. While it exists, it is only shown again, without another Form_Load.
    if (!initializeHybrid_) {
        initializeHybrid_ = new InitializeHybrid(window_);
        initializeHybrid_->Form_Load();
    }
    initializeHybrid_->show();
}

AdminGate *InstallAdminGate(Linehub *window)
{
    // The window is the gate's parent and deletes it, so the hooks can capture a plain pointer.
    auto *gate = new AdminGate(window);
    window->onConfigure = [gate] { gate->Command1_Click(); };
    window->onEditUsers = [gate] { gate->Command2_Click(); };
    window->onModifyUserRights = [gate] { gate->ChangePassword_Click(); };
    window->onSocketNumber = [gate] { gate->TSOCKNUM_Click(); };
    window->onReinitializeHybrids = [gate] { gate->ReinitializeHybrid_Click(); };
    return gate;
}
