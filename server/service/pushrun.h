#pragma once

#include <QList>
#include <QPair>
#include <QtGlobal>

#include <memory>
#include <optional>

class ClientCallback;

// One push run's failure count and lost list. A failed call is made again after a random
// pause in which other events run; the count covers the whole run and a success does not
// reset it. Once it has reached ten, a run that gives consoles up puts the console on the
// lost list and starts counting afresh; the run of a new console's first push skips the call.
class PushRun {
public:
    enum class OnGivingUp { LoseConsole, SkipCall };
    explicit PushRun(OnGivingUp rule) : rule_(rule) {}

    // Makes one call: `attempt` reads the model as it is at that moment and calls the console.
    // It answers the call's success, or nothing when the model no longer holds what the call
    // was for (the console was unregistered, an apply replaced the studio): the call is then
    // passed over and counts as no failure.
    template <typename Attempt>
    void step(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console,
              Attempt &&attempt)
    {
        for (;;) {
            const std::optional<bool> made = attempt();
            if (!made || *made || !failed(studioNumber, console))
                return;
        }
    }

    // After the run: each lost console leaves its studio's register (its first entry) and the
    // operator log says so, once per lost-list entry.
    void finish();

    // The pause before a retry: this many passes over the waiting events, 0 to 2000 at random.
    static int pausePasses();

private:
    // Counts a failed call: true after the pause when it is to be made again, false when it
    // is given up (the console then goes on the lost list, or the call is skipped).
    bool failed(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console);

    OnGivingUp rule_;
    int failures_ = 0;
    QList<QPair<qint16, std::shared_ptr<ClientCallback>>> lost_;
};
