#pragma once

#include "server/service/clientcallback.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// One push run.
//
// Every console is called inside the run: a TCP connection's forwarder hands the packet to the
// network, a console on the bus is owed the call by its peer (BusConsole), which makes it when
// the peer has answered the one before and keeps the one failure rule for the bus. No call of a
// run fails, waits or lets other events run, so no run starts inside another and a run has no
// failure rule of its own.
class PushRun {
public:
    static std::shared_ptr<PushRun> start() { return std::make_shared<PushRun>(); }

    // Makes one call: `attempt` reads the model as it is at that moment and calls the console.
    // It answers nothing when the model no longer holds what the call was for (the console was
    // unregistered, an apply replaced the studio): the call is then passed over.
    template <typename Attempt>
    void step(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console,
              const Attempt &attempt)
    {
        Q_UNUSED(studioNumber)
        Q_UNUSED(console)
        attempt();
    }
};
