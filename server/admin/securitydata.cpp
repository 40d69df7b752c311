/*
 * Edits one account's rights in its studio groups and the list of groups it is blocked from.
 * Choosing a group reads its row and sets the boxes; BuildAccessRights turns the boxes back into
 * bytes for storing or for the copy window. A block is itself a rights value, BlockedRights, so
 * List1 and List2 are two halves of the same table, and moves between them reach the store only
 * through saveBlockList. RightsChanged and BlockListChanged tell Command1_Click what to ask about
 * before closing.
 */
#include "server/admin/securitydata.h"

#include "server/admin/changepassword.h"
#include "server/admin/frmsavesecurity.h"
#include "server/admin/storeedit.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QListWidget>

#include <algorithm>

// The rows are copied into memory and the database is closed on return, so callers can fill
// widgets or show messages without holding it open.
QList<RightsTableRow> ReadRightsTable(qint32 userId)
{
    Database db = Database::open(SecurityDatabasePath());
    // The table's name is made from the account number alone.
    Recordset rs(db, UserTableName(userId));
    QList<RightsTableRow> rows;
    ForEachRow(rs, [&] {
        rows.append({LongField(rs, QStringLiteral("StudioGroup")),
                     RightsFromStored(rs.value(QStringLiteral("AccessRights"))),
                     TextValue(rs, QStringLiteral("StudioName"))});
        return true;
    });
    return rows;
}

// Only the selected current entry moves, and the result tells the caller whether anything changed.
// Current row and selection are cleared afterwards, so another press of the arrow does nothing
// until an entry is chosen again.
bool MoveSelectedEntry(QListWidget *from, QListWidget *to)
{
    QListWidgetItem *entry = from->currentItem();
    if (!entry || !entry->isSelected())
        return false;
    to->addItem(entry->text());
    delete from->takeItem(from->row(entry));
    from->setCurrentRow(-1);
    from->clearSelection();
    return true;
}

SecurityData::SecurityData(const UserAccount &account, UserData *opener, QWidget *parent)
    : QWidget(parent, Qt::Window), account_(account), opener_(opener)
{
    setObjectName(QStringLiteral("SecurityData"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

frmSaveSecurity *SecurityData::saveSecurityWindow() const
{
    return saveSecurity_;
}

void SecurityData::WriteAccessRights(qint32 userId, const QString &studioName,
                                     const QByteArray &rights)
{
    // Opens the store for this one write; the overload taking a database lets a caller put several
    // writes into one transaction.
    Database db = Database::open(SecurityDatabasePath());
    WriteAccessRights(db, userId, studioName, rights);
}

void SecurityData::WriteAccessRights(Database &db, qint32 userId, const QString &studioName,
                                     const QByteArray &rights)
{
    Recordset rs(db, UserTableName(userId));
    bool found = false;
    ForEachRow(rs, [&] {
        // Returning false ends the walk on the matching row, which is the row that edit and update
        // then change. The name must match exactly, including case.
        found = TextValue(rs, QStringLiteral("StudioName")) == studioName;
        return !found;
    });
    if (!found)
        throw PlatformError(ErrorCode::NoCurrentRecord);
    rs.edit();
    rs.setValue(QStringLiteral("AccessRights"), StoredRights(rights));
    rs.update();
}

void SecurityData::Form_Load()
{
    setWindowTitle(QStringLiteral("User Profile - ") + account_.loginName);
    RunTraced("SecurityData_Form_Load", [this] {
        // An account without any rows ends loading here, before the combo, the boxes and the lists
        // are filled.
        const QList<RightsTableRow> rows = ReadRightsTable(account_.countId);
        if (rows.isEmpty())
            throw PlatformError(ErrorCode::NoCurrentRecord);
        for (const RightsTableRow &row : rows)
            Combo1->addItem(row.studioName);
        // Sets the boxes from the first row even if it is blocked; Combo1_Click refuses such a
        // group before it would set them.
        SetChecks(rows.first().accessRights);
        Combo1->setCurrentIndex(0);
        Combo1_Click();
        FillSecurityLists();
    });
}

void SecurityData::Combo1_Click()
{
    RunTraced("SecurityData_Combo1_Click", [this] {
        const QString name = TrimBlanks(Combo1->currentText());
        const QList<RightsTableRow> rows = ReadRightsTable(account_.countId);
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const RightsTableRow &r) {
            return r.studioName == name;
        });
        if (row == rows.cend())
            throw PlatformError(ErrorCode::NoCurrentRecord);
        // The boxes and SelectedGroup keep the values of the group chosen before; only the combo's
        // text is emptied.
        if (row->accessRights == BlockedRights) {
            Combo1->setEditText(QString());
            Prompter::instance().message(
                this, QStringLiteral("This studio group is not in the available list!"));
            return;
        }
        SetChecks(row->accessRights);
        SelectedGroup = name;
    });
}

void SecurityData::FillSecurityLists()
{
    RunTraced("SecurityData_FillSecurityLists", [this] {
        // Filling from the store drops moves between the lists that have not been saved.
        const QList<RightsTableRow> rows = ReadRightsTable(account_.countId);
        List1->clear();
        List2->clear();
        for (const RightsTableRow &row : rows)
            (row.accessRights == BlockedRights ? List2 : List1)->addItem(row.studioName);
    });
}

bool SecurityData::StoreAccessRights(const QString &strStudioName)
{
    // A failed write does not leave this method as an exception; the caller sees it as false.
    return RunTraced("SecurityData_StoreAccessRights", [&] {
        WriteAccessRights(account_.countId, strStudioName, BuildAccessRights());
    });
}

void SecurityData::RemoveFrom_Click()
{
    RunTraced("SecurityData_Remove_From", [this] {
        // Moving an entry stores nothing; it only marks the block list as unsaved.
        if (MoveSelectedEntry(List1, List2))
            BlockListChanged = true;
    });
}

void SecurityData::AddTo_Click()
{
    RunTraced("SecurityData_StoreAccessRights", [this] {
        if (MoveSelectedEntry(List2, List1))
            BlockListChanged = true;
    });
}

void SecurityData::SaveBlockList_Click()
{
    saveBlockList();
}

// True only when the lists were stored, which Command1_Click relies on before it goes on to close.
// The work runs in order: fetch the default rights, block the groups in List2, then release those
// in List1.
bool SecurityData::saveBlockList()
{
    const StoreEdit done = RunStoreEdit(
        this, opener_, "SecurityData_SaveBlockList",
        QStringLiteral("press \"Save\" under the lists again"), [this] {
            Database db = Database::open(SecurityDatabasePath());
            // Every group or none: a refusal halfway leaves the lists as they were stored.
            Database::Transaction transaction(db);
            Recordset rs(db, UserTableName(account_.countId));
            // This and the next helper act on the row the record set stands on, so they are meant
            // for use inside a ForEachRow walk.
            const auto rightsHere = [&rs] {
                return RightsFromStored(rs.value(QStringLiteral("AccessRights")));
            };
            const auto write = [&rs](const QByteArray &rights) {
                rs.edit();
                rs.setValue(QStringLiteral("AccessRights"), StoredRights(rights));
                rs.update();
            };

            // A group let back in takes the user's default rights, not what the boxes show.
            QByteArray master;
            // Read before the first write because the default group may itself be in List2, and
            // its row would then already hold BlockedRights.
            ForEachRow(rs, [&] {
                if (LongField(rs, QStringLiteral("StudioGroup")) != DefaultGroupID)
                    return true;
                master = rightsHere();
                return false;
            });

            // First pass: rows named in List2 get BlockedRights, replacing whatever rights they
            // held. Letter case is ignored in the comparison.
            ForEachRow(rs, [&] {
                const QString name = TextValue(rs, QStringLiteral("StudioName"));
                bool blocked = false;
                for (int j = 0; j < List2->count(); ++j) {
                    List2->setCurrentRow(j);
                    if (name.compare(TrimBlanks(List2->item(j)->text()), Qt::CaseInsensitive) == 0)
                        blocked = true;
                }
                if (blocked)
                    write(BlockedRights);
                return true;
            });

            for (int i = 0; i < List1->count(); ++i) {
                List1->setCurrentRow(i);
                const QString entry = TrimBlanks(List1->item(i)->text());
                // Second pass: only a row that is still blocked gets the default rights. A group
                // that was in List1 all along keeps its own rights, while one moved over from
                // List2 receives the default ones.
                ForEachRow(rs, [&] {
                    const QString name = TrimBlanks(TextValue(rs, QStringLiteral("StudioName")));
                    if (name.compare(entry, Qt::CaseInsensitive) == 0 &&
                        rightsHere() == BlockedRights)
                        write(master);
                    return true;
                });
            }
            transaction.commit();
        });
    // After a refusal the flag stays set, so closing asks about the lists again.
    if (done == StoreEdit::Stored)
        BlockListChanged = false;
    // The account is one of a file that is no longer there: the editor goes.
    if (done == StoreEdit::Replaced) {
        RightsChanged = false;
        BlockListChanged = false;
        close();
    }
    return done == StoreEdit::Stored;
}

void SecurityData::butSaveSecurity_Click()
{
    RunTraced("SecurityData_butSaveSecurity", [this] {
        if (!saveSecurity_) {
            // The copy window gets this window's parent rather than this window, so closing the
            // editor does not destroy it. SourceGroup has to be set before Form_Load, which uses
            // it to pick the first target.
            saveSecurity_ = new frmSaveSecurity(this, parentWidget());
            saveSecurity_->SourceGroup = SelectedGroup;
            saveSecurity_->Form_Load();
        } else {
            // An open copy window keeps its lists; the new group counts at its next opening.
            saveSecurity_->SourceGroup = SelectedGroup;
        }
        saveSecurity_->show();
        saveSecurity_->raise();
        saveSecurity_->activateWindow();
        // From here the save is up to the copy window, so the editor no longer asks about the
        // boxes when it is closed.
        RightsChanged = false;
    });
}

void SecurityData::Command1_Click()
{
    RunTraced("SecurityData_Command1_Click", [this] {
        if (RightsChanged || BlockListChanged) {
            // Answering no skips both saves and closes, dropping the changes.
            if (Prompter::instance().askYesNo(
                    this, QStringLiteral("Changes have been made.  Do you wish to save?"))) {
                // A refused save keeps the editor open, with the lists as the operator left them.
                if (BlockListChanged && !saveBlockList())
                    return;
                // The block list is stored by now. butSaveSecurity_Click clears RightsChanged, so
                // the next press of this button closes without asking unless something changes
                // again.
                if (RightsChanged) {
                    // The user goes on in the copy window; the editor stays open beside it.
                    butSaveSecurity_Click();
                    return;
                }
            }
        }
        close();
    });
}

void SecurityData::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A copy window still open stores what the boxes show now.
    if (saveSecurity_)
        saveSecurity_->editorClosing(BuildAccessRights());
    ShowUserDataAgain(opener_);
}
