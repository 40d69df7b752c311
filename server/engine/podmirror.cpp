// Copying a line's state to the other Pods that carry the line, and swallowing the echoes
// those copies bring back.
#include "server/engine/model.h"
#include "server/engine/podports.h"

#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QTimer>

#include <stdexcept>

namespace {
constexpr int PairPauseMs = 50;
constexpr int FreeCopyPorts = 20;

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

PodItem &podAt(int number)
{
    PodItem *pod = Model().pod(number);
    if (!pod)
        throw failure(QStringLiteral("No Pod %1").arg(number));
    return *pod;
}

LineItem &lineAt(int number)
{
    LineItem *line = Model().line(number);
    if (!line)
        throw failure(QStringLiteral("No line %1").arg(number));
    return *line;
}

// The first port of the Pod, 1 to 30, that carries the line.
int firstPortOf(const PodItem &pod, int line)
{
    for (int m = 1; m <= 30; ++m) {
        if (pod.LineNum[m] == line)
            return m;
    }
    throw failure(QStringLiteral("Pod %1 has no port for line %2").arg(pod.Pod_Numb).arg(line));
}

char letterAt(const PodItem &pod, int port1)
{
    const QByteArray slot = SlotOf(pod.Current_Status, port1);
    return slot.isEmpty() ? '\0' : slot.at(0);
}
} // namespace

void PodPorts::MirrorReport(int pod, const QByteArray &stored, int port1, int line)
{
    const LineItem &shared = lineAt(line);
    if (shared.Pods.size() < 2)
        return;
    const char letter = stored.at(0);
    const auto rule = PodLetterFor(letter);
    if (!rule || rule->mirror == Mirror::None)
        return; // a ringing line is never copied

    // An expected echo of an earlier copy is not copied on.
    QByteArray &pending = podAt(pod).NotifyPending[port1];
    const qsizetype echo = pending.indexOf(letter);
    if (echo >= 0) {
        pending.remove(echo, 1);
        return;
    }

    if (rule->mirror == Mirror::DelayedFree) {
        Model().FReportQueue.append(FReport{qint16(pod), port1});
        armTimer(*FAnalyzeTimer);
        return;
    }

    const bool pair = rule->mirror == Mirror::InUseElsewhere && FindRing(line);
    const char command = rule->mirror == Mirror::HeldElsewhere ? 'W' : 'E';
    // A copy's echo comes back stored: "W" as "H".
    const char tag = rule->mirror == Mirror::HeldElsewhere ? 'H' : 'E';
    const QList<qint16> others = shared.Pods;
    for (const qint16 q : others) {
        if (q == pod)
            continue;
        PodItem &other = podAt(q);
        const int m = firstPortOf(other, line);
        // A tag is kept only for a copy that was really written: a copy to a closed port
        // never comes back, and its tag would swallow the port's next genuine report.
        if (pair) {
            const auto [drop, elsewhere] = MirrorPair(m);
            blockingPause(PairPauseMs);
            if (writeToPod(q - 1, drop))
                other.NotifyPending[m] += 'F';
            blockingPause(PairPauseMs);
            if (writeToPod(q - 1, elsewhere))
                other.NotifyPending[m] += 'E';
        } else if (writeToPod(q - 1, LineMessage(command, m))) {
            other.NotifyPending[m] += tag;
        }
    }
}

bool PodPorts::FindRing(int TheRingLine)
{
    bool rings = false;
    RunTraced("Linehub_FindRing", [&] {
        for (const qint16 p : lineAt(TheRingLine).Pods) {
            const PodItem &pod = podAt(p);
            for (int j = 1; j <= 20; ++j) {
                if (pod.LineNum[j] == TheRingLine && letterAt(pod, j) == 'R') {
                    rings = true;
                    return;
                }
            }
        }
    });
    return rings;
}

void PodPorts::FAnalyzeTimer_Timer()
{
    FAnalyzeTimer->stop();
    // A failure leaves the queue as it is; its items are worked again at the next run.
    RunTraced("Linehub_FAnalyzeTimer_Timer", [this] {
        RunTimeModel &model = Model();
        for (qsizetype i = 0; i < model.FReportQueue.size(); ++i) {
            const FReport item = model.FReportQueue.at(i);
            const int p = item.PodReporting;
            const int k = item.LineReported;
            if (k < 1 || k > 30)
                throw failure(QStringLiteral("Free report for port %1").arg(k));
            const int line = podAt(p).LineNum[k];
            const QList<qint16> others = lineAt(line).Pods;

            // Still on a screener phone or a hybrid elsewhere: the line stays taken there.
            bool held = false;
            for (const qint16 q : others) {
                if (q == p)
                    continue;
                const PodItem &other = podAt(q);
                for (int m = 1; m <= FreeCopyPorts && !held; ++m)
                    held = other.LineNum[m] == line && BlocksFreeCopy(letterAt(other, m));
            }
            if (held)
                continue;

            for (const qint16 q : others) {
                if (q == p)
                    continue;
                PodItem &other = podAt(q);
                for (int m = 1; m <= FreeCopyPorts; ++m) {
                    if (other.LineNum[m] == line && writeToPod(q - 1, LineMessage('F', m)))
                        other.NotifyPending[m] += 'F';
                }
            }
        }
        model.FReportQueue.clear();
    });
}
