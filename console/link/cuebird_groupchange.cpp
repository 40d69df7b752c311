// The studio-group menu of the main window: choosing a group starts the change that the
// display-options window carries out.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

#include "common/trace.h"
#include "platform/errors.h"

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
        if (Index + 1 == m_state.CurrentStudioGroup)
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
