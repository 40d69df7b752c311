/*
 * Copies the rights shown in the access-rights editor to several studio groups of one account.
 * Form_Load splits the account's groups into two lists, with the source group as the first target;
 * the arrow buttons move groups across, and the save writes every target in one transaction. The
 * rights are read from the editor while it exists and from the value left by editorClosing after
 * that. SourceGroup has to be set before Form_Load.
 */
#include "server/admin/frmsavesecurity.h"

#include "server/admin/securitydata.h"
#include "server/admin/storeedit.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The editor must not be null, as its opener and account number are read at once. Both are kept
// here so that saving still works after the editor is gone.
frmSaveSecurity::frmSaveSecurity(SecurityData *editor, QWidget *parent)
    : QWidget(parent, Qt::Window), editor_(editor), accounts_(editor->opener()),
      userId_(editor->account().countId)
{
    setObjectName(QStringLiteral("frmSaveSecurity"));
    setWindowTitle(QStringLiteral("SaveSecurity"));
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("Save Access Rights To Selected Studio Groups"), this);
    Label1->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    List1 = new QListWidget(this);
    List2 = new QListWidget(this);
    for (QListWidget *list : {List1, List2})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    RemoveFrom = new QPushButton(QStringLiteral("------>"), this);
    AddTo = new QPushButton(QStringLiteral("<------"), this);
    butSaveProfile = new QPushButton(QStringLiteral("&Save"), this);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(RemoveFrom);
    moves->addWidget(AddTo);
    moves->addStretch();
    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Do Not Overwrite"), this), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Save Profile To"), this), 1, 2);
    layout->addWidget(List1, 2, 0);
    layout->addLayout(moves, 2, 1);
    layout->addWidget(List2, 2, 2);
    layout->addWidget(butSaveProfile, 3, 1);
    resize(480, 320);

    connect(RemoveFrom, &QPushButton::clicked, this, &frmSaveSecurity::RemoveFrom_Click);
    connect(AddTo, &QPushButton::clicked, this, &frmSaveSecurity::AddTo_Click);
    connect(butSaveProfile, &QPushButton::clicked, this, &frmSaveSecurity::butSaveProfile_Click);
}

void frmSaveSecurity::Form_Load()
{
    RunTraced("frmSaveSecurity_Form_Load", [this] {
        for (const RightsTableRow &row : ReadRightsTable(userId_)) {
            // Blocked groups appear in neither list, so they are not offered as targets. If the
            // source group itself is blocked, List2 starts empty.
            if (row.accessRights == BlockedRights)
                continue;
            if (row.studioName != SourceGroup)
                List1->addItem(row.studioName);
            else
                List2->addItem(SourceGroup);
        }
    });
}

void frmSaveSecurity::RemoveFrom_Click()
{
    // The button's arrow points right: the group leaves "Do Not Overwrite" and becomes a target of
    // the save.
    RunTraced("frmSaveSecurity_RemoveFrom_Click", [this] { MoveSelectedEntry(List1, List2); });
}

void frmSaveSecurity::AddTo_Click()
{
    RunTraced("frmSaveSecurity_AddTo_Click", [this] { MoveSelectedEntry(List2, List1); });
}

void frmSaveSecurity::editorClosing(const QByteArray &rights)
{
    heldRights_ = rights;
}

void frmSaveSecurity::butSaveProfile_Click()
{
    RunTraced("frmSaveSecurity_butSaveProfile_Click", [this] {
        // Without an editor and without a value left by it there are no rights to write, so this
        // stops before the store is opened.
        if (!editor_ && !heldRights_)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("The access-rights editor is gone."));
        const StoreEdit done = RunStoreEdit(
            this, accounts_, "frmSaveSecurity_butSaveProfile_Click",
            QStringLiteral("press \"Save\" again"), [this] {
                Database db = Database::open(SecurityDatabasePath());
                // Every group chosen or none: a refusal halfway stores nothing.
                Database::Transaction transaction(db);
                for (int i = 0; i < List2->count(); ++i) {
                    List2->setCurrentRow(i);
                    // The boxes as they are at this moment; a group without a row is skipped.
                    const QByteArray rights = editor_ ? editor_->BuildAccessRights() : *heldRights_;
                    try {
                        SecurityData::WriteAccessRights(db, userId_, List2->item(i)->text(),
                                                        rights);
                    } catch (const PlatformError &failure) {
                        // Rethrowing leaves the block before the commit, so the groups already
                        // written are dropped too. Other failures, such as the NoCurrentRecord
                        // that WriteAccessRights throws for a missing group, are only traced and
                        // the loop goes on.
                        if (IsRefusedWrite(failure))
                            throw;
                        TraceError("SecurityData_StoreAccessRights",
                                   QString::fromUtf8(failure.what()));
                    }
                }
                transaction.commit();
            });
        // The account number belongs to a store that has been replaced, so there is nothing left
        // to retry and the window closes without the success message.
        if (done == StoreEdit::Replaced) {
            close();
            return;
        }
        // The other outcomes leave the window open with its lists intact, so the operator can
        // press "Save" again.
        if (done != StoreEdit::Stored)
            return;
        Prompter::instance().message(
            this,
            QStringLiteral("User Access Rights have been saved to the selected studio groups!"));
        close();
    });
}
