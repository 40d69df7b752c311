// The bus link's watch on Linehub: Linehub leaving the bus is told to the user, as a lost TCP
// server is, and when it is back the console registers again, as "&Network" does, so the rows
// follow the Pods once more.
#include "console/shell/cuebird.h"

#include "common/dbusnames.h"
#include "console/forms/menuitem.h"

#include <QDBusServiceWatcher>

namespace {

const QString LinehubLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");

} // namespace

void Cuebird::WatchLinehub(const QDBusConnection &connection)
{
    StopWatchingLinehub();
    m_linehubWatcher = new QDBusServiceWatcher(LinehubBus::serviceName(), connection,
                                               QDBusServiceWatcher::WatchForRegistration |
                                                   QDBusServiceWatcher::WatchForUnregistration,
                                               this);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &Cuebird::Linehub_Left);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &Cuebird::Linehub_Back);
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
    if (!NetworkConnectionOption->isChecked() || m_linehubGone)
        return;
    m_linehubGone = true;
    ShowMessage(LinehubLost);
}

void Cuebird::Linehub_Back()
{
    if (!m_linehubGone)
        return;
    // After the news has been delivered, never inside it: the new registration waits for
    // Linehub's answers with the console's events running.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_linehubGone || !NetworkConnectionOption->isChecked() || m_networkConnecting)
                return;
            m_linehubGone = false;
            NetworkConnectionOption_Click();
            // Linked again: the word of the loss has had its day.
            if (NetworkConnectionOption->isChecked() && m_cbServerObject)
                WithdrawMessage(LinehubLost);
        },
        Qt::QueuedConnection);
}
