// The server link's handlers of the replies to the registration burst (127 to 132): the
// line-status string, the studio names, the studio status, the line times, the Pod type and
// the line names.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/itemlist.h"
#include "console/link/linenames.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/numbers.h"
#include "platform/timerarm.h"

#include <QTimer>

#include <utility>

void Cuebird::SetLamp(const QColor &colour)
{
    Shape1->setFillColor(colour);
}

void Cuebird::LampGreen()
{
    armTimer(*SyncTimeTimer);
    SetLamp(QColor(0, 255, 0));
    m_state.LinkConfirmed = true;
    m_state.RegistrationUnanswered = false;
}

void Cuebird::LineStatusTableReply(const CommandPacket &packet)
{
    TakeLineStates(packet.Buffer);
    armTimer(*Timer4);
    m_state.LastReplyCode = 6;
    LampGreen();
    MarkHeldNextCall();
}

void Cuebird::StudioNamesReply(const CommandPacket &packet)
{
    // No names at all leaves the menu and the selector as they are.
    if (packet.Buffer.isEmpty())
        return;
    qsizetype dropped = 0;
    const QList<QByteArray> names = ListedNames(packet.Buffer, &dropped);
    if (dropped > 0)
        TraceError("Cuebird_WinsTimer_Timer",
                   QStringLiteral("%1 studio group names past the %2th left out")
                       .arg(dropped)
                       .arg(MaxListedNames));

    ComboBox *selector = displayOptionForm().MessageGroupSelector;
    selector->clear();
    MenuItem *groupMenu = StudioGr.value(0) ? StudioGr.value(0)->parentMenu() : nullptr;
    while (StudioGr.size() > 1)
        removeMenuItem(StudioGr.takeLast());
    for (int k = 0; k < names.size(); ++k) {
        const QString name = FromAnsi(names.at(k));
        selector->addItem(name);
        if (k >= StudioGr.size()) {
            MenuItem *item = addMenuItem(QStringLiteral("StudioGr"), name, groupMenu, k);
            item->setChecked(false);
            StudioGr.append(item);
            connectStudioGr(item, k);
        }
        StudioGr[k]->setCaption(name);
    }
    const int current = m_state.CurrentStudioGroup;
    if (current >= 1 && current <= selector->listCount()) {
        selector->setListIndex(current - 1);
        StudioGr[current - 1]->setChecked(true);
    } else {
        // The list box selects its first entry by itself; the platform's selects none.
        selector->setListIndex(-1);
    }
    StudioCaption();
    m_state.LastReplyCode = 4;
}

void Cuebird::StudioStatusReply(const CommandPacket &packet)
{
    displayOptionForm().GetStudioStat(true, packet.Buffer);
    m_state.LastReplyCode = 3;
}

void Cuebird::TimesReply(const CommandPacket &packet)
{
    // Replies come in the order asked: one the kept calls asked for goes to them alone, and
    // leaves the rows' times and the display pass as they are.
    // It says what Linehub had when the request went: handled late, it is no newer.
    const qint64 asked = m_keptCalls.timesRequestAnswered().value_or(m_keptCalls.now());
    if (m_keptCalls.timesReplyIsOurs()) {
        if (const std::optional<LineTimes> times = ParseLineTimes(packet.Buffer, m_state.NumLines))
            noteLinkTimes(*times, asked);
        giveLateKeptCallsBack();
        return;
    }
    m_timesReplyAskedMs = asked;
    displayOptionForm().GetTheTimes(true, packet.Buffer);
    m_timesReplyAskedMs = -1;
    m_state.LastReplyCode = 5;
}

void Cuebird::stopRemoteNext()
{
    if (RemoteNext->isChecked()) {
        RemoteNext->setChecked(false);
        RemoteNextTimer->stop();
    }
}

void Cuebird::fitPodTypeMenus()
{
    const int type = m_state.StudioPodType;
    if (type < 1 || type > 4)
        return;
    // Only Pods of types 1 and 3 take a remote next call.
    if (type == 2 || type == 4) {
        stopRemoteNext();
        RemoteNext->setEnabled(false);
    }
    MitelOption->setVisible(type != 4);
    OrbitPhoneMenu->setVisible(type == 4);
}

void Cuebird::PodTypeReply(const CommandPacket &packet)
{
    m_state.StudioPodType =
        toInt16(leadingNumber(QString::fromLatin1(packet.Buffer))).value_or(qint16(0));
    switch (m_state.StudioPodType) {
    case 1:
    case 3:
        // In the screener's mode the remote next call is turned off, not offered.
        if (ScreenerMode->isChecked())
            stopRemoteNext();
        else
            RemoteNext->setEnabled(RightsAllow(RightsItem::RemoteNext));
        break;
    case 4:
        armTimer(*GetPhones);
        ServerShowData->setVisible(true);
        break;
    default:
        break;
    }
    fitPodTypeMenus();
    m_state.LastReplyCode = 7;
    LampGreen();
}

void Cuebird::LineNumbersReply(const CommandPacket &packet)
{
    SetLineNameColumn(packet.Buffer);
    m_state.LastReplyCode = 8;
    RefreshColumnOrder();
}
