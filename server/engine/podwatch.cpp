#include "server/engine/podwatch.h"

#include <algorithm>
#include <utility>

void PodWatch::setPortCount(int count)
{
    count_ = std::clamp(count, 0, 30);
}

void PodWatch::opening()
{
    silent_ = false;
    reopening = false;
    probe_ = 0;
    toldDeaf_.clear();
    // Questions still awaited stay so: an answer may cross the opening.
    for (Port &port : ports_) {
        port.answered = false;
        port.misses = 0;
        port.owed = Owed::No;
    }
}

void PodWatch::silentAtOpening(qint64 nowMs)
{
    silent_ = true;
    startSentAtMs_ = nowMs;
}

void PodWatch::startPass(bool always)
{
    if (!always && anythingOwed())
        return;
    for (int port1 = 1; port1 <= count_; ++port1)
        ports_[port1].owed = Owed::First;
}

void PodWatch::askAllAgain()
{
    for (int port1 = 1; port1 <= count_; ++port1) {
        Port &port = ports_[port1];
        if (port.owed == Owed::No && !port.awaited && !deaf(port))
            port.owed = Owed::Later;
    }
}

void PodWatch::owe(int port1, Owed owed)
{
    if (valid(port1))
        ports_[port1].owed = owed;
}

void PodWatch::forgetOwed()
{
    for (Port &port : ports_)
        port.owed = Owed::No;
}

int PodWatch::next() const
{
    for (const Owed level : {Owed::First, Owed::Later}) {
        for (int port1 = 1; port1 <= count_; ++port1) {
            if (ports_[port1].owed == level)
                return port1;
        }
    }
    return 0;
}

bool PodWatch::anythingOwed() const
{
    return next() != 0;
}

void PodWatch::asked(int port1, qint64 nowMs)
{
    if (!valid(port1))
        return;
    Port &port = ports_[port1];
    port.askedAtMs = nowMs;
    port.awaited = true;
    port.owed = Owed::No;
}

bool PodWatch::heardFrom(qint64 nowMs)
{
    heardAtMs_ = nowMs;
    // It speaks: a question lost later is looked at afresh.
    probe_ = 0;
    return std::exchange(silent_, false);
}

bool PodWatch::answer(int port1)
{
    if (!valid(port1))
        return false;
    Port &port = ports_[port1];
    port.read = true;
    if (!port.awaited)
        return false;
    port.awaited = false;
    port.answered = true;
    port.misses = 0;
    latestAnsweredAskMs_ = std::max(latestAnsweredAskMs_, port.askedAtMs);
    return true;
}

bool PodWatch::settle(qint64 nowMs)
{
    int lost = 0;
    bool droppedAnAnsweringPort = false;
    for (int port1 = 1; port1 <= 30; ++port1) {
        Port &port = ports_[port1];
        // The Pod answers in order: a later question answered, or anything sent after this one
        // once its answer's wait is up, tells that this answer will not come. Its question is
        // forgotten, so a report that comes now is a new event, not the answer.
        const bool lostNow =
            port.awaited &&
            (port.askedAtMs < latestAnsweredAskMs_ ||
             (heardAtMs_ > port.askedAtMs && nowMs - port.askedAtMs >= AnswerWaitMs));
        if (!lostNow)
            continue;
        port.awaited = false;
        ++port.misses;
        ++lost;
        droppedAnAnsweringPort = droppedAnAnsweringPort || port.answered;
        // The Pod speaks: asked again at once, unless it has not answered the port twice.
        port.owed = deaf(port) ? Owed::No : Owed::First;
    }
    // Questions it answers were lost: the line itself was dead for a while, and whatever the Pod
    // reported meanwhile was lost with them. Every other port is asked again after these.
    if (lost >= 2 && droppedAnAnsweringPort)
        askAllAgain();
    return lost > 0;
}

bool PodWatch::lostUnheard(const Port &port, qint64 nowMs) const
{
    return port.awaited && nowMs - port.askedAtMs >= AnswerWaitMs && heardAtMs_ <= port.askedAtMs;
}

bool PodWatch::waitingAnswer(const Port &port, qint64 nowMs) const
{
    return port.awaited && nowMs - port.askedAtMs < AnswerWaitMs;
}

QList<int> PodWatch::deafPorts() const
{
    QList<int> ports;
    for (int port1 = 1; port1 <= count_; ++port1) {
        if (deaf(ports_[port1]))
            ports << port1;
    }
    return ports;
}

PodWatch::Review PodWatch::review(qint64 nowMs)
{
    Review result;
    reviewedAtMs_ = nowMs;
    result.asks = settle(nowMs);
    if (silent_) {
        // Its pass (a Pod silent from its opening is still asked every port) comes first.
        if (!anythingOwed() && nowMs - startSentAtMs_ >= RetryMs) {
            result.sendStart = true;
            startSentAtMs_ = nowMs;
        }
        return result;
    }
    // A port the Pod does not answer is asked again at the bounded interval. A question lost
    // with nothing from the Pod since is not: the Pod is looked at below, and a silent Pod is
    // sent the start-up command at that interval, whose answer has its questions asked again.
    bool waiting = false;
    for (int port1 = 1; port1 <= count_; ++port1) {
        Port &port = ports_[port1];
        waiting = waiting || (waitingAnswer(port, nowMs) && !deaf(port));
        if (port.owed != Owed::No || port.askedAtMs < 0 || nowMs - port.askedAtMs < RetryMs)
            continue;
        if (deaf(port) && !waitingAnswer(port, nowMs)) {
            port.owed = Owed::First;
            result.asks = true;
        }
    }
    if (waiting || anythingOwed())
        return result;

    // Nothing is to be asked or answered, yet questions were lost with nothing come since: the
    // Pod is silent, or their answers were lost on the line, or it does not have those ports. A
    // port it has answered tells which: its answer has them asked again. Only when that question
    // is lost too is the Pod silent; a lost question of a port it has answered tells nothing
    // more than any other lost question.
    QList<int> unheard;
    int answering = 0;
    for (int port1 = 1; port1 <= count_; ++port1) {
        const Port &port = ports_[port1];
        if (!deaf(port) && lostUnheard(port, nowMs))
            unheard << port1;
        if (port.answered && answering == 0)
            answering = port1;
    }
    if (!unheard.isEmpty()) {
        if (answering != 0 && !(probe_ != 0 && unheard.contains(probe_))) {
            owe(answering);
            probe_ = answering;
            result.asks = true;
            return result;
        }
        probe_ = 0;
        silent_ = true;
        startSentAtMs_ = nowMs;
        result.becameSilent = true;
        result.sendStart = true;
        return result;
    }

    // Settled: the ports it does not answer are told when they change.
    const QList<int> deafNow = deafPorts();
    if (deafNow != toldDeaf_) {
        toldDeaf_ = deafNow;
        if (!deafNow.isEmpty())
            result.tellDeaf = deafNow;
    }
    return result;
}

QList<int> PodWatch::takeAnsweringAgain()
{
    QList<int> again;
    for (const int port1 : std::as_const(toldDeaf_)) {
        if (!valid(port1) || !deaf(ports_[port1]))
            again << port1;
    }
    for (const int port1 : std::as_const(again))
        toldDeaf_.removeOne(port1);
    return again;
}

qint64 PodWatch::nextDueMs() const
{
    qint64 due = -1;
    const auto consider = [&](qint64 at) {
        if (at > reviewedAtMs_ && (due < 0 || at < due))
            due = at;
    };
    if (silent_)
        consider(startSentAtMs_ + RetryMs);
    for (int port1 = 1; port1 <= count_; ++port1) {
        const Port &port = ports_[port1];
        if (port.askedAtMs < 0)
            continue;
        if (port.awaited)
            consider(port.askedAtMs + AnswerWaitMs);
        if (deaf(port))
            consider(port.askedAtMs + RetryMs);
    }
    return due;
}

PodWatch::Known PodWatch::known(int port1, qint64 nowMs) const
{
    if (!valid(port1))
        return Known::Unreadable;
    const Port &port = ports_[port1];
    if (port.read)
        return Known::Read;
    if (deaf(port))
        return Known::Unreadable;
    if (port.owed != Owed::No || waitingAnswer(port, nowMs))
        return Known::Reading;
    if (silent_)
        return Known::Unreadable;
    // Lost with nothing heard since: the Pod is looked at before long.
    return port.awaited ? Known::Reading : Known::Unreadable;
}
