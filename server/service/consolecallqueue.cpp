#include "server/service/consolecallqueue.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/clientcallback.h"
#include "server/service/pushrun.h"

#include "common/trace.h"

#include <QTimer>

namespace {
// What a waiting call costs beyond the bytes it carries.
constexpr qint64 CallOverhead = 256;

qint64 weight(const ConsoleCallQueue::Call &call)
{
    return call.size + CallOverhead;
}
} // namespace

// Every way in (a run's step, the console's answer, the end of a pause) comes with a hold on the
// console from outside, so the console and this queue outlive the calls they take off.

void ConsoleCallQueue::append(Call call)
{
    if (bytes_ + weight(call) > MaxWaitingCallBytes) {
        const std::shared_ptr<PushRun> run = std::move(call.run);
        giveUpConsole(call.console);
        run->callDone();
        return;
    }
    bytes_ += weight(call);
    waiting_.append(std::move(call));
    next();
}

void ConsoleCallQueue::answered(quint64 number, bool ok)
{
    if (!out_ || number != tries_)
        return;
    out_ = false;
    if (ok)
        done();
    else
        failed();
    next();
}

void ConsoleCallQueue::next()
{
    while (!out_ && !pausing_ && !waiting_.isEmpty()) {
        ++tries_;
        const std::optional<bool> made = waiting_.first().attempt();
        if (!made)
            done();
        else if (*made)
            out_ = true;
        else
            failed();
    }
}

void ConsoleCallQueue::failed()
{
    const Call &head = waiting_.first();
    if (!head.run->failed(head.studioNumber, head.console)) {
        done();
        return;
    }
    pausing_ = true;
    QTimer::singleShot(PushRun::pauseMs(), [console = std::weak_ptr(head.console)] {
        const std::shared_ptr<ClientCallback> held = console.lock();
        if (ConsoleCallQueue *queue = held ? held->callQueue() : nullptr) {
            queue->pausing_ = false;
            queue->next();
        }
    });
}

void ConsoleCallQueue::done()
{
    const Call call = waiting_.takeFirst();
    bytes_ -= weight(call);
    call.run->callDone();
}

void ConsoleCallQueue::giveUpConsole(const std::shared_ptr<ClientCallback> &console)
{
    TraceError("Linehub_BusConsole",
               QStringLiteral("%1 bytes of calls wait for a console on the bus that does not "
                              "take them; its registrations are dropped")
                   .arg(bytes_));
    // A call that is out, or waits for its pause to end, keeps its place; being no longer
    // registered, the console is not called again.
    const qsizetype kept = (out_ || pausing_) ? 1 : 0;
    const QList<Call> dropped = waiting_.mid(kept);
    waiting_.resize(kept);
    bytes_ = kept ? weight(waiting_.first()) : 0;

    RunTimeModel &model = Model();
    for (const auto &studio : std::as_const(model.StudioCollection))
        studio->Client_Collection.removeAll(console);
    model.NewClientQueue.removeIf(
        [&](const NewClient &entry) { return entry.CallerObject == console; });
    if (MainWindow())
        MainWindow()->AppendLog(QStringLiteral("Disconnected Lost User\r\n"));
    for (const Call &call : dropped)
        call.run->callDone();
}
