#pragma once

#include "server/service/clientcallback.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QtGlobal>

#include <memory>
#include <optional>

// One push run: its failure counts and its lost list.
//
// Every console is called inside the run: a TCP connection's forwarder hands the packet to the
// network, a console on the bus is owed the call by its peer (BusConsole), which makes it when
// the peer has answered the one before and keeps the failure rule for the bus. Nothing in a run
// waits or lets other events run, so no run starts inside another.
//
// A failed call is made again at once. Each console's failures in the run are counted on their
// own, and a success does not reset the count. Once a console's count has reached ten, a run
// that gives consoles up puts the console on the lost list and counts afresh for it; the run of
// a new console's first push skips the call.
class PushRun : public std::enable_shared_from_this<PushRun> {
public:
    enum class OnGivingUp { LoseConsole, SkipCall };

    static std::shared_ptr<PushRun> start(OnGivingUp rule);

    // Makes one call: `attempt` reads the model as it is at that moment and calls the console.
    // It answers the call's success, or nothing when the model no longer holds what the call
    // was for (the console was unregistered, an apply replaced the studio): the call is then
    // passed over and counts as no failure.
    template <typename Attempt>
    void step(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console,
              const Attempt &attempt)
    {
        for (;;) {
            const std::optional<bool> made = attempt();
            if (!made || *made || !failed(studioNumber, console))
                return;
        }
    }

    // The run has made every step: its lost consoles go.
    void walked();

    // Counts a failed call: true when it is to be made again; false when it is given up (the
    // console then goes on the lost list, or the call is skipped).
    bool failed(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console);

    // The pause before a failed call to a console on the bus is made again, 0 to 200 ms at
    // random: it stands for up to 2000 passes over the waiting events.
    static int pauseMs();

private:
    explicit PushRun(OnGivingUp rule) : rule_(rule) {}
    // After the run: each lost console leaves its studio's register (its first entry) and the
    // operator log says so, once per lost-list entry.
    void finish();

    OnGivingUp rule_;
    QHash<const ClientCallback *, int> failures_;
    QList<QPair<qint16, std::shared_ptr<ClientCallback>>> lost_;
};
