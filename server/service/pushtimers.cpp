#include "server/service/pushtimers.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/clientcallback.h"
#include "server/service/nextcallend.h"

#include "platform/timerarm.h"

#include <algorithm>

namespace {
constexpr qsizetype PrefetchAhead = 2;

int studioCount()
{
    return int(Model().StudioCollection.size());
}

bool registeredThere(const QList<std::shared_ptr<ClientCallback>> &clients,
                     const ClientCallback *console)
{
    return std::any_of(clients.cbegin(), clients.cend(),
                       [console](const auto &client) { return client.get() == console; });
}

// The studio's line-status string: its own on a 30-line Pod, its Pod's otherwise.
std::optional<QByteArray> lineStatus(const StudioItem &studio)
{
    const PodItem *pod = Model().pod(studio.PodNumber);
    if (!pod)
        return std::nullopt;
    return studio.PodType == 2 ? studio.Current_Status : pod->Current_Status;
}

// Makes `call` on every console registered for the studio, in the order of registration.
// Before each call the studio is looked up again and the console must still be registered
// there: an unregistration or an apply since the run started ends its pushes. `call` passes
// over a console when the model no longer holds what the call was for.
template <typename Call> void toEachConsole(int number, const Call &call)
{
    const StudioItem *studio = Model().studio(number);
    if (!studio)
        return;
    const auto consoles = studio->Client_Collection;
    for (qsizetype i = 0; i < consoles.size(); ++i) {
        // The consoles' objects lie apart in memory: asking for the next ones early keeps a run
        // to many consoles from waiting on each in turn.
        if (i + PrefetchAhead < consoles.size())
            __builtin_prefetch(consoles.at(i + PrefetchAhead).get());
        ClientCallback *const target = consoles.at(i).get();
        const StudioItem *now = Model().studio(number);
        if (!now)
            return;
        // Mostly the register is as the run found it, and the console still in its place.
        const auto &clients = now->Client_Collection;
        if (!(i < clients.size() && clients.at(i).get() == target) &&
            !registeredThere(clients, target))
            continue;
        call(*now, *target);
    }
}

// What a new console gets as a line's caller data: the sender identity emptied, so that the
// console takes data it entered itself before; short texts go as they are ("" clears).
QByteArray firstPushData(const QByteArray &data)
{
    if (data.size() <= 2)
        return data;
    const qsizetype at = data.indexOf('\x02');
    return at >= 0 ? data.mid(at) : data;
}
} // namespace

PushTimers::PushTimers(PodPorts *pods, QObject *parent) : QObject(parent), pods_(pods)
{
    LineDataTimer.setInterval(10);
    MessageTimer.setInterval(20);
    NextCallTimer.setInterval(20);
    SendInfoTimer.setInterval(20);
    for (QTimer *timer : {&LineDataTimer, &MessageTimer, &NextCallTimer, &SendInfoTimer})
        timer->setSingleShot(true);
    connect(&LineDataTimer, &QTimer::timeout, this, &PushTimers::LineDataTimer_Timer);
    connect(&MessageTimer, &QTimer::timeout, this, &PushTimers::MessageTimer_Timer);
    connect(&NextCallTimer, &QTimer::timeout, this, &PushTimers::NextCallTimer_Timer);
    connect(&SendInfoTimer, &QTimer::timeout, this, &PushTimers::SendInfoTimer_Timer);
    if (pods_) {
        connect(pods_, &PodPorts::CommTimerFired, this, &PushTimers::CommTimer_Timer);
        connect(pods_, &PodPorts::KeyEvent, this, &PushTimers::UCommand);
        // A next call whose line stopped waiting is let go, and the studio told "none" once
        // it has the line's new state (after the Pod's next line-status push).
        connect(pods_, &PodPorts::ReportStored, this,
                [this](int pod, int port1, char letter, char previous) {
                    if (EndNextCallsOnReport(Model(), pod, port1, letter, previous))
                        nextCallEndedOnPod_.insert(pod);
                });
    }
}

void PushTimers::armLineData()
{
    armTimer(LineDataTimer);
}

void PushTimers::armMessage()
{
    armTimer(MessageTimer);
}

void PushTimers::armNextCall()
{
    armTimer(NextCallTimer);
}

void PushTimers::armSendInfo()
{
    armTimer(SendInfoTimer);
}

void PushTimers::CommTimer_Timer(int Index)
{
    if (pods_ && Index >= 0 && Index < pods_->CommTimer.size())
        disarmTimer(*pods_->CommTimer.at(Index));
    const int podNumber = Index + 1;
    const int studios = studioCount();
    for (int s = 1; s <= studios; ++s) {
        const StudioItem *studio = Model().studio(s);
        if (!studio || studio->PodNumber != podNumber)
            continue;
        toEachConsole(s, [podNumber, s](const StudioItem &now, ClientCallback &console) {
            if (now.PodNumber != podNumber)
                return;
            // The state as it is when the call is made.
            if (const std::optional<QByteArray> status = lineStatus(now))
                console.ReturnCommand(*status, qint16(s));
        });
    }
    if (nextCallEndedOnPod_.remove(podNumber))
        armNextCall();
    // The caller data that waited for this push.
    pushLineData();
}

void PushTimers::UCommand(const QByteArray &TheCommand, int TheCommandPort)
{
    const QByteArray command = TheCommand;
    const int studios = studioCount();
    for (int s = 1; s <= studios; ++s) {
        const StudioItem *studio = Model().studio(s);
        if (!studio || studio->CommPort != TheCommandPort)
            continue;
        toEachConsole(s, [command, TheCommandPort, s](const StudioItem &now,
                                                      ClientCallback &console) {
            if (now.CommPort == TheCommandPort)
                console.ReturnCommand(command, qint16(s));
        });
    }
}

void PushTimers::LineDataTimer_Timer()
{
    disarmTimer(LineDataTimer);
    pushLineData();
}

bool PushTimers::statusWaits(const LineItem &line) const
{
    if (!pods_)
        return false;
    return std::any_of(line.Pods.cbegin(), line.Pods.cend(), [this](qint16 podNumber) {
        return podNumber >= 1 && podNumber <= pods_->CommTimer.size() &&
               pods_->CommTimer.at(podNumber - 1)->isActive();
    });
}

void PushTimers::pushLineData()
{
    const int lines = int(Model().LineCollection.size());
    for (int i = 1; i <= lines; ++i) {
        LineItem *line = Model().line(i);
        if (!line || !line->LineDataChanged)
            continue;
        // A line whose Pod's line-status push waits gets its caller data after that push: the
        // consoles see the state that emptied them (a free, a ring) or that they were typed
        // for before the data, and end the call before with its own caller.
        if (statusWaits(*line))
            continue;
        line->LineDataChanged = false;
        const QByteArray data = line->Line_Data;
        const QList<qint16> pods = line->Pods;
        for (const qint16 podNumber : pods) {
            const int studios = studioCount();
            for (int s = 1; s <= studios; ++s) {
                const StudioItem *studio = Model().studio(s);
                if (!studio || studio->PodNumber != podNumber)
                    continue;
                const int n = StudioLineCount(*studio);
                const auto consoles = studio->Client_Collection;
                for (const auto &console : consoles) {
                    ClientCallback *const target = console.get();
                    for (int j = 1; j <= n; ++j) {
                        if (studio->LiteralLineNum[j] != i)
                            continue;
                        const StudioItem *now = Model().studio(s);
                        if (!now || now->PodNumber != podNumber ||
                            !registeredThere(now->Client_Collection, target) ||
                            j > StudioLineCount(*now) || now->LiteralLineNum[j] != i)
                            continue;
                        target->ReturnCallerData(data, qint16(j), qint16(s));
                    }
                }
            }
        }
    }
}

void PushTimers::MessageTimer_Timer()
{
    disarmTimer(MessageTimer);
    const int studios = studioCount();
    for (int s = 1; s <= studios; ++s) {
        StudioItem *studio = Model().studio(s);
        if (!studio || !studio->MessageChangedFlag)
            continue;
        studio->MessageChangedFlag = false;
        const QByteArray message = studio->Message;
        const qint32 back = studio->BackColor;
        const qint32 fore = studio->ForeColor;
        toEachConsole(s, [message, back, fore, s](const StudioItem &, ClientCallback &console) {
            console.ReturnMessageData(message, qint16(s), back, fore);
        });
    }
}

void PushTimers::NextCallTimer_Timer()
{
    disarmTimer(NextCallTimer);
    const int studios = studioCount();
    for (int s = 1; s <= studios; ++s) {
        StudioItem *studio = Model().studio(s);
        if (!studio || !studio->NextCallChangedFlag)
            continue;
        studio->NextCallChangedFlag = false;
        const qint16 nextCall = studio->NextCall;
        toEachConsole(s, [nextCall, s](const StudioItem &, ClientCallback &console) {
            console.ReturnNextCall(nextCall, qint16(s));
        });
    }
}

void PushTimers::SendInfoTimer_Timer()
{
    disarmTimer(SendInfoTimer);
    // The run takes the consoles queued so far; one that registers later waits for the next.
    QList<NewClient> entries;
    entries.swap(Model().NewClientQueue);
    for (const NewClient &entry : std::as_const(entries)) {
        const std::shared_ptr<ClientCallback> &console = entry.CallerObject;
        const qint16 g = entry.Studio_Group_Num;
        const StudioItem *studio = Model().studio(g);
        if (!studio || !console)
            continue;
        ClientCallback *const target = console.get();
        const int n = StudioLineCount(*studio);
        for (int j = 1; j <= n; ++j) {
            // Looked up as it is now: a call never lets other events run, but the model is
            // read afresh for each one all the same.
            const StudioItem *now = Model().studio(g);
            if (!now || j > StudioLineCount(*now) || now->LiteralLineNum[j] == 0)
                continue;
            if (const LineItem *line = Model().line(now->LiteralLineNum[j]))
                target->ReturnCallerData(firstPushData(line->Line_Data), qint16(j), g);
        }
        const StudioItem *now = Model().studio(g);
        if (!now)
            continue;
        target->ReturnMessageData(now->Message, g, now->BackColor, now->ForeColor);
        target->ReturnNextCall(now->NextCall, g);
    }
    if (!Model().NewClientQueue.isEmpty())
        armSendInfo();
}

PushTimers *Pushes()
{
    return MainWindow() ? MainWindow()->pushes() : nullptr;
}
