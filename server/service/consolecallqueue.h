#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class ClientCallback;
class PushRun;

// What may wait for one console that answers later. A console that takes its calls more slowly
// than they come, or not at all, would otherwise make the server keep every push for it.
inline constexpr qint64 MaxWaitingCallBytes = 1024 * 1024;

// The calls waiting for one console that answers later (a console on the bus), in the order
// the push runs made them. One call is out at a time: the next goes when the console has
// answered the one before or that one was given up, so the console gets its pushes in order
// and is never sent a call while it still owes an answer. A call that fails is made again
// after a pause, as its run decides; the pause is a timer, so the program goes on meanwhile.
//
// When more than MaxWaitingCallBytes would wait, the console is given up at once, as a TCP
// console that does not read is: it leaves every studio's register and the queue of first
// pushes, the operator log says "Disconnected Lost User", and what waited for it is dropped.
class ConsoleCallQueue {
public:
    struct Call {
        std::shared_ptr<PushRun> run;
        qint16 studioNumber = 0;
        // The console itself: it stays while calls wait for it.
        std::shared_ptr<ClientCallback> console;
        // Reads the model and makes the call when its turn comes: nothing when the call is no
        // longer wanted, else whether it went out.
        std::function<std::optional<bool>()> attempt;
        // The bytes the call carries.
        qsizetype size = 0;
    };

    ConsoleCallQueue() = default;
    ConsoleCallQueue(const ConsoleCallQueue &) = delete;
    ConsoleCallQueue &operator=(const ConsoleCallQueue &) = delete;

    void append(Call call);

    // The try that the console's call now going out belongs to.
    quint64 currentTry() const { return tries_; }
    // The console's answer to try `number`: true when it answered, false on an error reply or
    // when no answer came in time. An answer to any other try is ignored.
    void answered(quint64 number, bool ok);

    bool idle() const { return waiting_.isEmpty(); }
    qint64 waitingBytes() const { return bytes_; }

private:
    // Makes the first waiting call, passing over those no longer wanted, unless a call is out or
    // a pause runs.
    void next();
    // The first call failed: after a pause it is made again, or its run gives it up.
    void failed();
    // The first call is over; its run hears of it.
    void done();
    void giveUpConsole(const std::shared_ptr<ClientCallback> &console);

    QList<Call> waiting_;
    qint64 bytes_ = 0;
    quint64 tries_ = 0;
    bool out_ = false;
    bool pausing_ = false;
};
