// The access-rights requests of the TCP link and the answers to them: the rights of a group,
// the first group the user may use (a change the server forces), and the groups the user may
// choose in the studio-group menu.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/allowedgroups.h"
#include "console/link/itemlist.h"
#include "console/link/requestpackets.h"
#include "console/link/rightsrule.h"

#include "common/trace.h"

#include <QTimer>

void Cuebird::RequestAccessRights(int group)
{
    RunTraced("Cuebird_RequestAccessRights", [&] {
        SendCommandPacket(
            AccessRightsPacket(group, m_state.ConsoleUserName, m_state.ConsolePassword));
    });
}

void Cuebird::RequestFirstUnblocked()
{
    RunTraced("Cuebird_RequestFirstUnblocked", [&] {
        SendCommandPacket(FirstUnblockedPacket(m_state.CurrentStudioGroup, m_state.ConsoleUserName,
                                               m_state.ConsolePassword));
    });
}

void Cuebird::AccessRightsReply(const CommandPacket &packet)
{
    // A marker, or the empty answer for a user the server does not know, puts no rights in
    // force; a group refused asks for the first group the user may use.
    m_state.CurrentRights = AccessRightsInForce(packet.Buffer);
    SetRights();
    if (IsGroupRefusal(packet.Buffer)) {
        RequestFirstUnblocked();
        return;
    }
    UserProfileTimer->start();
}

void Cuebird::FirstUnblockedReply(const CommandPacket &packet)
{
    const int g = packet.GroupNo;
    // The messages go to windows of the console's own: a modal box here would hold every later
    // packet until the user answers it.
    if (g == 255) {
        // When the user closes it, the program ends at once: nothing is saved, sent or
        // unregistered.
        ShowEndingMessage(QStringLiteral(
            "No Studio Group Available for this user! The administrator grants studio groups "
            "to each user in Linehub (\"Edit Users\", then \"Edit Security\"): ask for one, "
            "then start Cuebird again."));
        return;
    }
    if (g == 0) {
        ShowMessage(QStringLiteral("Error Returning Valid Studio Group!"));
        return;
    }
    m_state.ForcedGroupIndex = qint16(g - 1);
    timForceGroupChange->start();
}

void Cuebird::AllowedGroupsReply(const CommandPacket &packet)
{
    QStringList captions;
    for (MenuItem *item : std::as_const(StudioGr))
        captions.append(item->caption());
    qsizetype dropped = 0;
    const QList<bool> enabled = AllowedStudioGroups(packet.Buffer, captions, &dropped);
    if (dropped > 0)
        TraceError("Cuebird_WinsTimer_Timer",
                   QStringLiteral("%1 allowed studio group names past the %2th left out")
                       .arg(dropped)
                       .arg(MaxListedNames));
    for (qsizetype i = 0; i < StudioGr.size() && i < enabled.size(); ++i)
        StudioGr[i]->setEnabled(enabled.at(i));
}

void Cuebird::timForceGroupChange_Timer()
{
    timForceGroupChange->stop();
    // The change logs in again: not inside a packet turn, which would hold the answer back.
    if (StartsAfterTurn([this] { timForceGroupChange_Timer(); }))
        return;
    RunTraced("Cuebird_timForceGroupChange_Timer", [&] {
        ComboBox *selector = displayOptionForm().MessageGroupSelector;
        // Until the group names have come, the change waits for them.
        if (selector->listCount() <= m_state.ForcedGroupIndex) {
            timForceGroupChange->start();
            return;
        }
        selector->setListIndex(m_state.ForcedGroupIndex);
        displayOptionForm().ExitCommand_Click();
    });
}
