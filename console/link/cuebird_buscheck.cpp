// The bus link's check of its registration: while "&Network" holds one, the console asks
// Linehub every few seconds whether it still holds it, as the TCP link's watchdog asks for the
// server's time. The question never waits: the answer comes as an event, and only a plain "no"
// counts. A Linehub given up on the console links again as after Linehub's own word.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/linehubbus.h"

#include <QDBusPendingCallWatcher>
#include <QTimer>

void Cuebird::connectBusCheck()
{
    BusCheckTimer = new QTimer(this);
    BusCheckTimer->setInterval(BusCheckIntervalMs);
    connect(BusCheckTimer, &QTimer::timeout, this, &Cuebird::BusCheck_Timer);
}

void Cuebird::BusCheck_Timer()
{
    if (!NetworkConnectionOption->isChecked()) {
        BusCheckTimer->stop();
        return;
    }
    // One question at a time, and none while the link is being made or holds nothing.
    if (!m_busLink.mayCheck() || !m_cbServerObject || !m_busCallback)
        return;
    auto *answer = new QDBusPendingCallWatcher(
        m_cbServerObject->HasObjectReference(*m_busCallback, m_state.CurrentStudioGroup), this);
    const quint64 asked = m_busLink.checkAsked();
    // A "still held" shows the rows as they were when the question went, not when its answer
    // is handled.
    const LinkMoment askedAt = linkMomentNow();
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, asked, askedAt](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                // An answer about a registration made, dropped or let go since tells nothing.
                if (!m_busLink.checkAnswerCounts(asked))
                    return;
                const RegistrationCheck check = RegistrationCheckOf(call->reply());
                if (check == RegistrationCheck::Dropped)
                    Linehub_Dropped();
                else if (check == RegistrationCheck::Held)
                    noteLinkSeen(askedAt);
            });
}
