// The registration burst of the server link, the name of the checked studio group and the
// caption rule.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/requestpackets.h"
#include "console/link/winsockoptions.h"

#include "common/trace.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

void Cuebird::SockConnecter(int ConnectMode)
{
    RunTraced("TextWrit_SockConnecter", [&] {
        if (m_state.CurrentStudioGroup == 0)
            m_state.CurrentStudioGroup = 1;
        MarkStudioGroupItems();
        SyncTimeTimer->stop();
        SetLamp(QColor(255, 0, 0));
        m_state.LinkConfirmed = false;
        // The watchdog watches a registration as it watches a link: a Linehub that goes (or
        // stops answering) before the line states come back is noticed at the next tick and
        // asked about, instead of leaving the lamp red with no question. The states' answer
        // arms the tick again. So it does for a registration that could not be sent (no link
        // now, as when the studio group is changed while Linehub is away): the tick finds the
        // link down and asks the user to reconnect.
        const auto watch = qScopeGuard([this] {
            m_state.SyncMissCount = 0;
            m_state.RegistrationUnanswered = true;
            armTimer(*SyncTimeTimer);
        });

        // A registration for the same studio again (a reconnection, a new login): the calls on
        // the rows are kept, as the bus link keeps them, and the rows show none until the
        // studio is read anew; a call found again gets its record back, one that ended meanwhile
        // is logged, and caller data Linehub no longer has (it may have been started again)
        // are given back.
        const auto showsCall = [](char letter) { return letter != '\0' && letter != ' '; };
        if (ConnectMode != 1 && std::any_of(m_state.LineStatusChar.cbegin(),
                                            m_state.LineStatusChar.cend(), showsCall)) {
            keepCallsForRelink(true);
            // The line-status string the link starts from stays (all lines free).
            const QByteArray states = m_state.LineStatusString;
            EmptyRows();
            m_state.LineStatusString = states;
        }
        // Linehub's first pushes may come before the line states: a next call among them waits
        // for them, and the console chooses none of its own until it knows the studio's.
        m_nextCallWait.linked();
        const QList<CommandPacket> burst =
            RegistrationBurst(m_state.CurrentStudioGroup, m_state.ConsoleNumber,
                              ScreenerMode->isChecked(), ConnectMode == 1);
        for (qsizetype i = 0; i < burst.size(); ++i) {
            const CommandPacket &packet = burst.at(i);
            if (packet.kind() == PacketKind::LineStatusRequest)
                m_state.FirstRefreshPending = true;
            SendCommandPacket(packet);
            letEventsRun();
            if (i == 0)
                letEventsRun();
        }

        StudioCaption();
        // Timer1, the clock tick, runs from the start; switching it on here changes nothing.
        unsetCursor();
        if (m_winsockOptions)
            m_winsockOptions->Form_Unload();
    });
}

QString Cuebird::ReturnStudioGroupName() const
{
    for (MenuItem *item : StudioGr) {
        if (item->isChecked())
            return item->caption();
    }
    return QString();
}

void Cuebird::StudioCaption()
{
    setWindowTitle(StartupCaption(windowTitle().contains(QLatin1String("Talent"))));
}
