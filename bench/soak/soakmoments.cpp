// The moments of a late answer or a late pass (SoakEvent::LateAnswerSwap to GroupBusOpen),
// each played as steps: a console handles an answer, a ring or a line's new caller late, or
// links while a line rings, and no caller's data go to another call or are wiped.
#include "bench/soak/soak.h"

#include "platform/eventwait.h"

#include <QFile>

#include <csignal>

void Soak::keepRinging(const SoakEvent &e, const QByteArray &phone)
{
    // A flooding peer's caller data for the row take their place.
    if (!m_flooder)
        m_kept[{e.pod, e.port}] = phone;
}

bool Soak::waitShows(int id, int row, char letter, int ms)
{
    auto found = m_consoles.find(id);
    if (found == m_consoles.end())
        return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const std::optional<QByteArray> answer = found->second->look(LookTimeoutMs)) {
            const QByteArray letters = answer->split(' ').value(3);
            if (row < letters.size() && letters.at(row) == letter)
                return true;
        }
        if (waited.elapsed() > ms)
            return false;
        waitUntil([] { return false; }, 50);
    }
}

QStringList Soak::linehubCallerChecks()
{
    if (!m_linehub->running())
        return {};
    const std::optional<QMap<int, QByteArray>> data = m_linehub->callerData(LookTimeoutMs);
    // A window that does not answer is told by programChecks.
    return data ? checkLinehubCallers(truth(), m_phones, m_kept, *data) : QStringList();
}

// A console stopped with the answer to its question about a kept call in its socket while the
// call ends and a new caller takes the line: the answer counts for the old call only. The new
// call gets no caller data of the old one, on any console or at Linehub, and the old call is
// logged once.
void Soak::lateAnswerSwap(const SoakEvent &e)
{
    for (char step : e.steps) {
        podReport(e.pod, e.port, step);
        waitAgreed(6000);
    }
    if (e.console > 0) {
        typeCallerData(e);
        podReport(e.pod, e.port, 'S');
        waitAgreed(6000);
    }
    callsUnsure(0, [&](const TypedCall &call) { return call.pod == e.pod && call.port == e.port; });
    lookAll();
    const int before = m_links.value(e.other);
    PodProcess &pod = *m_pods[e.pod - 1];
    const int askedBefore = pod.asked(e.port);
    restartLinehub();
    auto found = m_consoles.find(e.other);
    const bool waiting = found != m_consoles.end() && !found->second->stopped() &&
                         waitLinkedAgain(e.other, before, 60000) &&
                         pod.asked(e.port) == askedBefore;
    if (!waiting)
        say(QStringLiteral("event %1: console #%2 was not linked again before Linehub read the "
                           "line: the swap comes without its stop")
                .arg(m_history.size())
                .arg(e.other));
    if (!waitUntil([&] { return pod.asked(e.port) > askedBefore; }, 60000))
        say(QStringLiteral("event %1: Pod %2 was not asked port %3 within 60 s of the restart")
                .arg(m_history.size())
                .arg(e.pod)
                .arg(e.port));
    waitUntil([] { return false; }, 150);
    bool paused = false;
    if (waiting) {
        // Linehub, which has read the line ("="), is stopped while the console asks the times
        // again (every 2 s while its call waits), so the question waits there; the console is
        // stopped before Linehub goes on and answers it, so the answer waits in its socket.
        ::kill(pid_t(m_linehub->pid()), SIGSTOP);
        waitUntil([] { return false; }, 2200);
        found->second->stop();
        paused = true;
        ::kill(pid_t(m_linehub->pid()), SIGCONT);
        waitUntil([] { return false; }, 150);
    }
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    waitUntil([] { return false; }, 150);
    const QSet<int> briefly = paused ? QSet<int>{e.other} : QSet<int>{};
    podReport(e.pod, e.port, 'F', briefly);
    waitUntil([] { return false; }, 100);
    podReport(e.pod, e.port, 'R', briefly);
    waitUntil([] { return false; }, 100);
    podReport(e.pod, e.port, 'S', briefly);
    if (paused) {
        const qint64 left = e.ms - sinceAnswer.elapsed();
        if (left > 0)
            waitUntil([] { return false; }, int(left));
        found->second->resume();
        if (SoakStation::portsOf(m_plan.layout().podOf(found->second->setup().studio)) == 30)
            m_resumed.insert(e.other);
    }
}

// A line rings, a producer types the ringing caller's data, and then a console links while it
// still rings: its ring draw wipes nothing typed for the ringing caller. With nobody linking
// (how 3) the data must stay all the same.
void Soak::ringLink(const SoakEvent &e)
{
    QElapsedTimer stoppedFor;
    SoakConsoleProcess *givenUp = nullptr;
    if (e.how == 2) {
        // A bus console stopped from before the ring: Linehub's pushes to it go unanswered
        // until it gives the console up.
        if (auto found = m_consoles.find(e.other);
            found != m_consoles.end() && !found->second->stopped()) {
            givenUp = found->second.get();
            givenUp->stop();
            callsUnsure(e.other);
            stoppedFor.start();
        }
    }
    podReport(e.pod, e.port, 'R');
    waitAgreed(6000);
    const QByteArray phone = callerPhone(e.count);
    if (typeCallerData(e))
        keepRinging(e, phone);
    waitAgreed(3000);
    if (e.how == 0) {
        startConsole({e.other, e.studio, e.consoleKind});
    } else if (e.how == 1) {
        auto found = m_consoles.find(e.other);
        if (found == m_consoles.end())
            return;
        SoakConsoleProcess &console = *found->second;
        // Its own calls on the studio it leaves are looked at only for being logged twice.
        for (TypedCall &call : m_calls) {
            if (call.console == e.other && !call.ended)
                call.atMostOnce = true;
        }
        const std::optional<QByteArray> answer =
            console.ask("group " + QByteArray::number(e.studio), "GROUP ", 60000);
        console.setStudio(e.studio);
        if (SoakStation::portsOf(m_plan.layout().podOf(e.studio)) == 30)
            m_resumed.insert(e.other);
        if (!answer || answer->toInt() != e.studio)
            m_eventFindings << QStringLiteral("console #%1 did not change to studio group %2 (it "
                                              "shows %3)")
                                   .arg(e.other)
                                   .arg(e.studio)
                                   .arg(answer ? QString::fromLatin1(*answer)
                                               : QStringLiteral("no answer"));
    } else if (givenUp) {
        // Ten pushes unanswered in a row, a second each, give the console up.
        constexpr int GivenUpMs = 16000;
        if (stoppedFor.elapsed() < GivenUpMs)
            waitLooking(int(GivenUpMs - stoppedFor.elapsed()));
        givenUp->resume();
        if (SoakStation::portsOf(m_plan.layout().podOf(e.studio)) == 30)
            m_resumed.insert(e.other);
    }
}

// A console late by a second while a call ends, the line rings again and another desk types
// the new caller's data: the ended call is logged once by its producer, and the new caller's
// data stay everywhere.
void Soak::latePass(const SoakEvent &e)
{
    for (char step : e.steps) {
        podReport(e.pod, e.port, step);
        waitAgreed(6000);
    }
    typeCallerData(e);
    podReport(e.pod, e.port, 'S');
    waitAgreed(6000);
    auto found = m_consoles.find(e.other);
    const bool paused = found != m_consoles.end() && !found->second->stopped();
    QElapsedTimer stopped;
    stopped.start();
    if (paused)
        found->second->stop();
    const QSet<int> briefly = paused ? QSet<int>{e.other} : QSet<int>{};
    podReport(e.pod, e.port, 'F', briefly);
    waitUntil([] { return false; }, 100);
    podReport(e.pod, e.port, 'R', briefly);
    // The new caller's producer types once the ring shows on that desk: data typed before are
    // the old call's, which the ring ends.
    const int row = m_plan.layout().lineOf(e.studio, e.port) - 1;
    SoakEvent second = e;
    second.console = e.third;
    second.count = e.count2;
    if (waitShows(e.third, row, 'R', 3000)) {
        if (typeCallerData(second))
            keepRinging(second, callerPhone(e.count2));
    } else {
        say(QStringLiteral("event %1: console #%2 did not show the ring within 3 s; the new "
                           "caller's data were not typed")
                .arg(m_history.size())
                .arg(e.third));
    }
    if (paused) {
        const qint64 left = e.ms - stopped.elapsed();
        if (left > 0)
            waitUntil([] { return false; }, int(left));
        found->second->resume();
        if (SoakStation::portsOf(m_plan.layout().podOf(e.studio)) == 30)
            m_resumed.insert(e.other);
    }
}

// A bus console's studio group changed while its relink opens a bus connection that the daemon,
// stalled, does not answer: once the daemon goes on, the console links on the group chosen.
void Soak::groupBusOpen(const SoakEvent &e)
{
    auto found = m_consoles.find(e.console);
    if (found == m_consoles.end())
        return;
    SoakConsoleProcess &console = *found->second;
    callsUnsure(0, [&](const TypedCall &call) { return call.console == e.console; });
    for (TypedCall &call : m_calls) {
        if (call.console == e.console && !call.ended)
            call.atMostOnce = true;
    }
    // Linehub gone from the bus: the console tries to link again every few seconds, each try
    // opening a bus connection of its own. Linehub starts again as the daemon stalls, so the
    // console's next try waits in its open (Linehub's own start waits too).
    m_linehub->stop();
    waitLooking(1000);
    QString error;
    if (!m_linehub->start(&error))
        say(error);
    m_bus.stall();
    QElapsedTimer stalled;
    stalled.start();
    // A try begins within the console's relink interval (3 s).
    waitUntil([] { return false; }, 4000);
    const std::optional<QByteArray> answer =
        console.ask("group " + QByteArray::number(e.count), "GROUP ", 10000);
    if (!answer)
        m_eventFindings << QStringLiteral("console #%1 did not answer its change of studio group "
                                          "within 10 s while the bus daemon stalled")
                               .arg(e.console);
    const qint64 left = e.seconds * 1000 - stalled.elapsed();
    if (left > 0)
        waitUntil([] { return false; }, int(left));
    m_bus.resume();
    console.setStudio(e.count);
    if (SoakStation::portsOf(m_plan.layout().podOf(e.count)) == 30)
        m_resumed.insert(e.console);
}

void Soak::keepShowsGroup(int id)
{
    auto found = m_consoles.find(id);
    if (found == m_consoles.end() || found->second->stopped() || !found->second->running())
        return;
    const std::optional<QByteArray> answer = found->second->look(LookTimeoutMs);
    if (!answer)
        return;
    const int shown = answer->split(' ').value(1).toInt();
    const SoakConsoleSetup setup = found->second->setup();
    if (shown == setup.studio)
        return;
    say(QStringLiteral("console #%1 stays on studio group %2 after event %3: it is ended and "
                       "started again on group %4, as the show has it")
            .arg(id)
            .arg(shown)
            .arg(m_history.size())
            .arg(setup.studio));
    m_calls.removeIf([&](const TypedCall &call) { return call.console == id; });
    m_continueAt.remove(id);
    m_links.remove(id);
    m_resumed.remove(id);
    m_consoles.erase(id);
    // Its settings name the group it starts on.
    QFile::remove(m_dir.filePath(QStringLiteral("console%1/Writ.inf").arg(id)));
    startConsole(setup);
}
