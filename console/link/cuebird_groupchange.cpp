// The studio-group menu of the main window: choosing a group starts the change that the
// display-options window carries out. A group chosen while the bus link is being made waits for
// it: the try under way takes it, or the change is made once the link holds.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/linehubbus.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <utility>

void Cuebird::connectStudioGr(MenuItem *item, int index)
{
    connect(item, &MenuItem::click, this, [this, index] { StudioGr_Click(index); });
}

void Cuebird::StudioGr_Click(int Index)
{
    // The change logs in again: not inside a packet turn, which would hold the answer back.
    if (StartsAfterTurn([this, Index] { StudioGr_Click(Index); }))
        return;
    RunTraced("Cuebird_StudioGr_Click", [&] {
        // The current group chosen again is nothing to do, unless another one waits for the
        // bus link: then it is the user's last choice.
        if (Index + 1 == m_state.CurrentStudioGroup && m_groupAfterLink == 0)
            return;
        ComboBox *selector = displayOptionForm().MessageGroupSelector;
        if (Index < 0 || Index >= selector->listCount())
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Invalid property value"));
        // The login of the change brings the stored profile again; it is not applied twice.
        m_state.SkipProfileOnce = true;
        selector->setListIndex(Index);
        displayOptionForm().ExitCommand_Click();
    });
}

void Cuebird::LeaveStudioRows()
{
    // Nothing of one studio reaches another: a row of the new studio in the state a call of
    // the old one had would keep its caller, and a relink would give it to the new studio.
    keepCallsForRelink(false);
    EmptyRows();
}

bool Cuebird::BusLinkBeingMade() const
{
    // A try under way, or none holding the link's objects (let go for a relink that waits for
    // Linehub or for the bus daemon): there is no registration to drop or make now.
    return m_busLink.busy() || !m_cbServerObject || !m_busCallback || !m_serialInputObject;
}

QString Cuebird::GroupWaitText(int group) const
{
    return QStringLiteral("Studio Group %1 is taken as soon as Cuebird is linked to the server "
                          "again.")
        .arg(group);
}

void Cuebird::GroupChosenWhileLinking(int group)
{
    if (m_groupAfterLink != 0)
        WithdrawMessage(GroupWaitText(m_groupAfterLink));
    // The group the link is being made for: nothing waits any more.
    if (group == m_state.CurrentStudioGroup) {
        m_groupAfterLink = 0;
        return;
    }
    m_groupAfterLink = group;
    ShowMessage(GroupWaitText(group));
}

void Cuebird::TakeGroupChosenWhileLinking()
{
    // The try has kept the old studio's calls and emptied the rows: it registers for the group
    // chosen meanwhile, and reads that studio.
    const int group = std::exchange(m_groupAfterLink, 0);
    if (group == 0)
        return;
    WithdrawMessage(GroupWaitText(group));
    if (group == m_state.CurrentStudioGroup)
        return;
    m_state.CurrentStudioGroup = qint16(group);
    MarkStudioGroupItems();
    StudioCaption();
}

void Cuebird::ChangeToGroupChosenWhileLinking()
{
    // Chosen after the try had registered: the change is made now that the link holds.
    const int group = std::exchange(m_groupAfterLink, 0);
    if (group == 0)
        return;
    WithdrawMessage(GroupWaitText(group));
    if (group == m_state.CurrentStudioGroup || !NetworkConnectionOption->isChecked())
        return;
    QMetaObject::invokeMethod(
        this, [this, group] { StudioGr_Click(group - 1); }, Qt::QueuedConnection);
}
