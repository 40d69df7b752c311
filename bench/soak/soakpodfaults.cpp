// The Pods' faults and the bus daemon's (SoakEvent::PodAnswerLost to BusRestart), each played
// as steps: a Pod loses an answer or flaps, the bus daemon starts again under Linehub, and every
// console follows the Pods again within the intervals Linehub and the consoles keep.
#include "bench/soak/soak.h"

#include "platform/eventwait.h"

namespace {
// A Pod's pass reads a port a second; a lost answer is asked again at Linehub's bounded
// interval (15 s) once its wait (5 s) is over. The 30-line Pod's pass and both, with the
// flap's silences, take under this long.
constexpr int FlapFollowMs = 60000;
// The flap's first silence, then one every FlapEveryMs.
constexpr int FlapFirstMs = 10000;
constexpr int FlapEveryMs = 20000;
// Linehub joins a bus again every 5 s; this long at most for it to own its name on the new
// daemon, and then for every bus console to link again (its retry every 3 s).
constexpr int BusJoinMs = 20000;
constexpr int BusRelinkMs = 30000;
} // namespace

bool Soak::waitAsked(int pod, int port, int before, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (m_pods[pod - 1]->asked(port) <= before) {
        if (waited.elapsed() > ms)
            return false;
        lookAll();
        waitUntil([&] { return m_pods[pod - 1]->asked(port) > before; }, PollMs);
    }
    return true;
}

// A Pod leaves one question of Linehub's pass unanswered: the port is asked again and read
// within the pass and the bounded interval, and every console shows its call.
void Soak::podAnswerLost(const SoakEvent &e)
{
    for (char step : e.steps) {
        podReport(e.pod, e.port, step);
        waitAgreed(6000);
    }
    callsUnsure();
    const int before = m_pods[e.pod - 1]->asked(e.port);
    restartLinehub();
    m_pods[e.pod - 1]->command("lose " + QByteArray::number(e.port));
    if (e.how == 1) {
        // Another line of the Pod reported within 5 s of the lost answer.
        if (!waitAsked(e.pod, e.port, before, 90000))
            say(QStringLiteral("event %1: Pod %2 was not asked port %3 within 90 s of the "
                               "restart")
                    .arg(m_history.size())
                    .arg(e.pod)
                    .arg(e.port));
        waitUntil([] { return false; }, 1500);
        podReport(e.pod, e.other, e.letter);
    }
}

// A Pod silent a few seconds every 20 s (a loose cable), from a Linehub restart or not: within
// a minute every console follows the Pods between its silences.
void Soak::podFlap(const SoakEvent &e)
{
    for (char step : e.steps) {
        podReport(e.pod, e.port, step);
        waitAgreed(6000);
    }
    if (e.count == 1) {
        callsUnsure();
        restartLinehub();
    }
    PodProcess &pod = *m_pods[e.pod - 1];
    QElapsedTimer flap;
    flap.start();
    bool silent = false;
    bool followed = false; // every console agreed with the Pods after FlapFollowMs
    QString lastDiffer;    // what the last look between silences after FlapFollowMs found
    int silences = 0;
    while (flap.elapsed() < qint64(e.seconds) * 1000) {
        const qint64 t = flap.elapsed();
        const bool due = t >= FlapFirstMs && (t - FlapFirstMs) % FlapEveryMs < e.how * 1000;
        if (due != silent) {
            silent = due;
            pod.command(silent ? "silent on" : "silent off");
            silences += silent ? 1 : 0;
        }
        const QList<ConsoleView> views = lookAll();
        if (!silent && t >= FlapFollowMs) {
            const QStringList differ = checkStation(truth(), views);
            followed = followed || differ.isEmpty();
            if (!differ.isEmpty())
                lastDiffer = differ.first();
        }
        waitUntil([] { return false; }, PollMs);
    }
    if (silent)
        pod.command("silent off");
    if (!followed)
        m_eventFindings << QStringLiteral("from %1 s into the flap of Pod %2 (%3 silences of %4 "
                                          "s) to its end at %5 s, the consoles never all "
                                          "followed the Pods between its silences (last: %6)")
                               .arg(FlapFollowMs / 1000)
                               .arg(e.pod)
                               .arg(silences)
                               .arg(e.how)
                               .arg(e.seconds)
                               .arg(lastDiffer);
}

// The session bus daemon ends and starts again at the same address under a running Linehub:
// Linehub owns its name on the new daemon, and every bus console links again.
void Soak::busRestart(const SoakEvent &)
{
    callsUnsure();
    lookAll();
    QMap<int, int> linksBefore;
    for (auto &[id, console] : m_consoles) {
        if (console->setup().kind == ConsoleKind::Bus && !console->stopped() &&
            console->running())
            linksBefore.insert(id, m_links.value(id));
    }
    QString error;
    if (!m_bus.restart(&error)) {
        say(QStringLiteral("event %1: the bus daemon did not start again: %2")
                .arg(m_history.size())
                .arg(error));
        return;
    }
    QElapsedTimer since;
    since.start();
    bool owned = false;
    while (!(owned = m_bus.owned(QStringLiteral("Linehub.Server"))) &&
           since.elapsed() < BusJoinMs) {
        lookAll();
        waitUntil([] { return false; }, PollMs);
    }
    if (!owned) {
        m_eventFindings << QStringLiteral("nobody owns Linehub.Server on the restarted bus "
                                          "daemon %1 s after its start")
                               .arg(BusJoinMs / 1000);
        return;
    }
    const qint64 ownedAt = since.elapsed();
    for (auto it = linksBefore.cbegin(); it != linksBefore.cend(); ++it) {
        const qint64 left = ownedAt + BusRelinkMs - since.elapsed();
        if (!waitLinkedAgain(it.key(), it.value(), int(qMax<qint64>(0, left))))
            m_eventFindings << QStringLiteral("bus console #%1 did not link again within %2 s "
                                              "of Linehub owning its name on the restarted bus "
                                              "daemon")
                                   .arg(it.key())
                                   .arg(BusRelinkMs / 1000);
    }
    say(QStringLiteral("event %1: Linehub owned its name %2 s after the bus daemon started "
                       "again")
            .arg(m_history.size())
            .arg(ownedAt / 1000.0, 0, 'f', 1));
}
