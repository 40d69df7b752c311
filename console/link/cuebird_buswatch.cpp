// The bus link's watch on Linehub: Linehub leaving the bus is told to the user, as a lost TCP
// server is, and when it is back the console registers again, as "&Network" does, so the rows
// follow the Pods once more; so it does at once when Linehub says that an apply of its
// configuration has discarded the registrations, or that it gave this console up. A link that
// could not register (Linehub refused, failed or answered wrongly, went again, or a stranger
// held its name) tries again every few seconds until it holds. While no registration holds,
// the rows show no calls and the lamp is red. What becomes of the calls on the rows through a
// relink (over the bus or over TCP) is the relink's own file, cuebird_relink.cpp.
#include "console/shell/cuebird.h"

#include "common/dbusnames.h"
#include "console/forms/menuitem.h"
#include "console/link/linehubbus.h"

#include <QColor>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace {

const QString LinehubLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");
const QString RegistrationLost =
    QStringLiteral("Disconnected from Server - Cuebird is linking again.");
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

} // namespace

void Cuebird::connectBusRelink()
{
    BusRelinkTimer = new QTimer(this);
    BusRelinkTimer->setInterval(BusRelinkIntervalMs);
    connect(BusRelinkTimer, &QTimer::timeout, this, &Cuebird::BusRelink_Timer);
    connectBusCheck();
}

void Cuebird::WatchLinehub(const QDBusConnection &connection)
{
    StopWatchingLinehub();
    m_linehubWatcher = new QDBusServiceWatcher(LinehubBus::serviceName(), connection,
                                               QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &Cuebird::Linehub_Left);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &Cuebird::Linehub_Back);
    // The watcher tells a handover (both owners set) neither as a leave nor as a return.
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &Cuebird::Linehub_OwnerChanged);
}

void Cuebird::StopWatchingLinehub()
{
    if (QDBusServiceWatcher *watcher = m_linehubWatcher) {
        // It may be delivering its news right now: it goes once that has returned.
        watcher->disconnect(this);
        watcher->deleteLater();
        m_linehubWatcher = nullptr;
    }
}

void Cuebird::Linehub_Left()
{
    // Only while the bus is the console's link: "&TCP/IP Winsock" leaves the bus objects held.
    if (!NetworkConnectionOption->isChecked())
        return;
    m_busLink.linehubLeft();
    // A Linehub that comes back may have been started again, without the caller data it had.
    keepCallsForRelink(true);
    BusLinkLost(LinehubLost);
    BusLinkSettled();
}

void Cuebird::Linehub_OwnerChanged(const QString &, const QString &oldOwner,
                                   const QString &newOwner)
{
    if (oldOwner.isEmpty() || newOwner.isEmpty())
        return;
    // Linehub's name went from one connection to another: the registration was the old
    // connection's, and the console links with the new one at once. Whether Linehub kept what
    // the old connection held or not, the console holds nothing there: its link objects, and
    // the bus connection they use, go with the relink, and Linehub lets every registration of a
    // connection that leaves the bus go.
    Linehub_Left();
    Linehub_Back();
}

void Cuebird::Linehub_Back()
{
    if (!NetworkConnectionOption->isChecked() || m_busLink.registered())
        return;
    // After the news has been delivered, never inside it: the new registration waits for
    // Linehub's answers with the console's events running.
    QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::Linehub_Applied()
{
    if (!NetworkConnectionOption->isChecked())
        return;
    // Registered again for the studio group of Writ.inf in the new configuration, with that
    // studio's line count, names, line states, Pod type and labels read anew, as a console
    // started now would be; refused (no studio has the number now), the user is told and the
    // link tries again until one has. A link under way registers again once it has ended.
    m_busLink.linehubApplied();
    keepCallsForRelink(false);
    BusLinkLost(QString());
    if (!m_busLink.busy())
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::Linehub_Dropped()
{
    if (!NetworkConnectionOption->isChecked())
        return;
    // Linehub holds nothing of this console any more: it registers again at once, as after an
    // apply, keeping the rows' calls as an apply does (an apply's registrations go before the
    // consoles are told, so a check answered meanwhile says given up), and the user hears of it
    // meanwhile.
    m_busLink.givenUp();
    keepCallsForRelink(false);
    BusLinkLost(RegistrationLost);
    if (!m_busLink.busy())
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::BusLinkLost(const QString &word)
{
    m_busLink.forgetCheckAsked();
    // No registration: no next call of the studio's is on its way.
    m_nextCallWait.ended();
    EmptyRows();
    SetLamp(Red);
    if (!word.isEmpty())
        TellBusLinkDown(word);
}

void Cuebird::BusRelink_Timer()
{
    if (!NetworkConnectionOption->isChecked() || !m_busLink.relinkDue()) {
        BusRelinkTimer->stop();
        return;
    }
    // A link under way (the user's, or a try that is still waiting for Linehub) ends first.
    if (m_busLink.busy())
        return;
    LinkOnTheBus(true);
}

void Cuebird::TellLinehubLost()
{
    TellBusLinkDown(LinehubLost);
}

void Cuebird::TellBusLinkDown(const QString &text)
{
    // Once while the trouble lasts, not once per try.
    if (m_busLink.tell(text))
        ShowMessage(text);
}

void Cuebird::BusLinkSettled()
{
    if (!NetworkConnectionOption->isChecked()) {
        BusRelinkTimer->stop();
        return;
    }
    switch (m_busLink.next()) {
    case BusLinkState::Next::RegisterAgainNow:
        // Linehub applied its configuration, or gave the console up, while the link was
        // being made.
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
        return;
    case BusLinkState::Next::TryAgainLater:
        SetLamp(Red);
        if (!BusRelinkTimer->isActive())
            BusRelinkTimer->start();
        return;
    case BusLinkState::Next::Linked:
        break;
    }
    BusRelinkTimer->stop();
    SetLamp(Green);
    if (!BusCheckTimer->isActive())
        BusCheckTimer->start();
    // Linked: the word of the trouble has had its day.
    if (m_busLink.told())
        WithdrawMessage(m_busLink.withdraw());
    // A refusal told by a change of studio group is over too.
    WithdrawMessage(QStringLiteral("Connect Failed"));
    // A group chosen after the try had registered is changed to now.
    ChangeToGroupChosenWhileLinking();
}
