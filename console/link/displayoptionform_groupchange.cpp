// The display-options window's "E&xit": it closes the window and carries out every change of
// studio group, over the bus or over TCP.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/linehubbus.h"
#include "console/link/loginform.h"
#include "console/link/netcallretry.h"
#include "console/link/requestpackets.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QPointer>
#include <QTimer>

void DisplayOptionForm::ExitCommand_Click()
{
    const char *where = "DisplayOptionForm_ExitCommand_Click";
    Cuebird &w = m_main;
    // A change of group logs in again (and may ask the user): not inside a packet turn, which
    // would hold the login's answer back.
    if (w.StartsAfterTurn([form = QPointer<DisplayOptionForm>(this)] {
            if (form)
                form->ExitCommand_Click();
        }))
        return;
    ConsoleState &s = state();
    NetCallRetry retry(where);
    try {
        const int n = MessageGroupSelector->listIndex() + 1;
        // No entry chosen: there is no group to change to.
        if (n < 1) {
            hide();
            return;
        }
        const bool bus = w.NetworkConnectionOption->isChecked();
        // The link's own group chosen again while another waits for the bus link: the one
        // waiting is withdrawn, the link stays the current group's.
        if (bus && n == s.CurrentStudioGroup && w.GroupWaitsForLink()) {
            w.GroupChosenWhileLinking(n);
            hide();
            return;
        }
        if (n != s.CurrentStudioGroup) {
            // The bus link fills only this list, not the menu: a group without a menu item is
            // not refused.
            const MenuItem *item = w.StudioGr.value(n - 1);
            if (item && !item->isEnabled()) {
                Prompter::instance().message(
                    this,
                    QStringLiteral("The selected Studio Group is not available to this user!"));
                return;
            }
            const bool tcp = w.WinsockMenu->isChecked();
            // The bus link is being made (a relink waiting for Linehub or the bus daemon): the
            // link takes the group when it can, and the user hears that it waits.
            if (bus && w.BusLinkBeingMade()) {
                w.GroupChosenWhileLinking(n);
                hide();
                return;
            }
            if (bus) {
                retry.run([&] { w.DropBusRegistration(s.CurrentStudioGroup); });
            }
            if (tcp) {
                retry.run([&] {
                    w.SendCommandPacket(
                        StudioUnregisterPacket(s.CurrentStudioGroup, s.ConsoleNumber));
                });
                letEventsRun();
            }
            w.LeaveStudioRows();
            s.CurrentStudioGroup = qint16(n);
            w.MarkStudioGroupItems();
            w.StudioCaption();
            if (bus) {
                GetStudioStat(false, QByteArray());
                w.ReadBusStudio([&](const std::function<void()> &read) { retry.run(read); });
                retry.run([&] {
                    if (!w.AddBusRegistration(s.CurrentStudioGroup))
                        w.ShowMessage(QStringLiteral("Connect Failed"));
                });
            }
            if (tcp) {
                if (w.PasswordA(false) == 0)
                    w.SockConnecter(1);
                else
                    w.loginForm().show();
            }
            armTimer(*w.Timer4);
            s.FirstRefreshPending = true;
        }
        hide();
        if (bus)
            GetTheTimes(false, QByteArray());
    } catch (const PlatformError &failure) {
        if (failure.code() == ErrorCode::SocketNotConnected) {
            w.ShowMessage(QStringLiteral("Cuebird is not currently connected to a server."));
            return;
        }
        TraceError(where, failure.description());
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
    }
}
