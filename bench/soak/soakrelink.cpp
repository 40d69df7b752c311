// The relink's moments of the show (SoakEvent::RestartSwap and the kinds after it), each
// played as steps, and the waits between their steps.
#include "bench/soak/soak.h"

#include "platform/eventwait.h"

void Soak::waitLooking(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        lookAll();
        const qint64 left = ms - waited.elapsed();
        waitUntil([] { return false; }, int(qBound(qint64(0), left, qint64(PollMs))));
    }
}

void Soak::waitAgreed(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms && !checkStation(truth(), lookAll()).isEmpty())
        waitUntil([] { return false; }, PollMs);
}

bool Soak::waitLinkedAgain(int id, int before, int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        for (const ConsoleView &v : lookAll()) {
            if (v.id == id && v.lampGreen && m_links.value(id) > before)
                return true;
        }
        if (waited.elapsed() > ms)
            return false;
        waitUntil([] { return false; }, PollMs);
    }
}

// A call swapped on a line Linehub still reads after its restart: the old caller must go to no
// console's row of the new call, and the old call is logged once.
void Soak::restartSwap(const SoakEvent &e)
{
    // The held call, its caller data typed and the line made ready, before the restart.
    for (char step : e.steps) {
        podReport(e.pod, e.port, step);
        waitAgreed(6000);
    }
    if (e.console > 0) {
        typeCallerData(e);
        podReport(e.pod, e.port, 'S');
        waitAgreed(6000);
    }
    // The call on the line stays checked through the restart: whatever Linehub lost, its
    // console logs it once.
    callsUnsure(0, [&](const TypedCall &call) { return call.pod == e.pod && call.port == e.port; });
    restartLinehub();
    waitLooking(5000);
    podReport(e.pod, e.port, 'F');
    waitLooking(e.seconds * 1000);
    podReport(e.pod, e.port, 'R');
    waitLooking(300);
    podReport(e.pod, e.port, 'S');
}

// Caller data typed before a relink and stored after the new login, on the same call.
void Soak::relinkTyped(const SoakEvent &e)
{
    auto found = m_consoles.find(e.console);
    if (found != m_consoles.end() && markerLinked(e.console)) {
        SoakConsoleProcess &console = *found->second;
        const QByteArray phone = callerPhone(e.count);
        const int row = m_plan.layout().lineOf(e.studio, e.port) - 1;
        lookAll();
        const int before = m_links.value(e.console);
        const std::optional<QByteArray> opened = console.ask(
            "typeopen " + QByteArray::number(row) + ' ' + phone, "OPENED " + phone + ' ', 20000);
        if (opened && *opened == "yes") {
            m_phones.current[{e.pod, e.port}] = phone;
            m_phones.typedOn[phone] = {e.pod, e.port};
        }
        bool cut = false;
        if (e.how == 1) {
            callsUnsure(e.console);
            QString error;
            cut = cutTcpLink(console.pid(), m_port, &error);
            if (!cut)
                say(QStringLiteral("the TCP link of console #%1 could not be cut (%2): Linehub "
                                   "restarts in its place")
                        .arg(e.console)
                        .arg(error));
        }
        if (!cut) {
            callsUnsure();
            restartLinehub();
        }
        if (!waitLinkedAgain(e.console, before, 60000)) {
            // Not linked: "&Exit" may refuse, and the lamp's check tells of the link.
            say(QStringLiteral("console #%1 did not link again within 60 s of the relink of "
                               "event %2; its typed data were left unstored")
                    .arg(e.console)
                    .arg(m_history.size()));
        } else if (opened && *opened == "yes") {
            const std::optional<QByteArray> answer =
                console.ask("typeexit " + phone, "TYPED " + phone + ' ', 30000);
            if (answer && *answer == "stored")
                typed(e, phone);
            else
                m_eventFindings << QStringLiteral(
                                       "console #%1 did not store the caller data typed for line "
                                       "%2 before the relink with \"&Exit\" after its new login "
                                       "(%3)")
                                       .arg(e.console)
                                       .arg(row + 1)
                                       .arg(answer ? QString::fromLatin1(*answer)
                                                   : QStringLiteral("no answer"));
        }
    }
    // The screener makes the line ready.
    podReport(e.pod, e.port, 'S');
}

// A console's studio group changed while its calls wait for Linehub to read their lines after
// a restart: nothing of one studio goes to the other, and no call is logged twice.
void Soak::groupChange(const SoakEvent &e)
{
    auto found = m_consoles.find(e.console);
    if (found == m_consoles.end())
        return;
    SoakConsoleProcess &console = *found->second;
    lookAll();
    const int before = m_links.value(e.console);
    // The console's own calls are looked at only for being logged twice.
    callsUnsure(0, [&](const TypedCall &call) { return call.console == e.console; });
    for (TypedCall &call : m_calls) {
        if (call.console == e.console && !call.ended)
            call.atMostOnce = true;
    }
    restartLinehub();
    const bool linked = waitLinkedAgain(e.console, before, 60000);
    const std::optional<QByteArray> answer =
        console.ask("group " + QByteArray::number(e.count), "GROUP ", 60000);
    console.setStudio(e.count);
    if (SoakStation::portsOf(m_plan.layout().podOf(e.count)) == 30)
        m_resumed.insert(e.console);
    if (!answer || answer->toInt() != e.count)
        m_eventFindings << QStringLiteral("console #%1 did not change to studio group %2 (it "
                                          "shows %3%4)")
                               .arg(e.console)
                               .arg(e.count)
                               .arg(answer ? QString::fromLatin1(*answer)
                                           : QStringLiteral("no answer"))
                               .arg(linked ? QString() : QStringLiteral(", not linked again"));
}

// Linehub restarts while the bus daemon stalls: it is stopped StallStepMs at a time, going on
// only for a few milliseconds between its stops, until every bus console has linked again or the
// event's seconds have passed. Linehub's bus connection and name, and then the bus consoles'
// new links, come about in those moments, and an exchange the daemon began in one (a console's
// probe answered, its connection's greeting not yet) falls in the next stop. Every console's
// window answers meanwhile; Linehub's, which opens its bus connection before it serves, is
// looked at once the event is over.
void Soak::busStall(const SoakEvent &e)
{
    constexpr int StallStepMs = 2500; // longer than a look may take
    // The moment between stops: an exchange that begins in it is stopped inside.
    constexpr int StallGapMs = 5;
    callsUnsure();
    // The bus consoles, with the times their lamp turned green so far.
    lookAll();
    QMap<int, int> linksBefore;
    for (auto &[id, console] : m_consoles) {
        if (console->setup().kind == ConsoleKind::Bus && !console->stopped() &&
            console->running())
            linksBefore.insert(id, m_links.value(id));
    }
    m_linehub->stop();
    QElapsedTimer stalled;
    stalled.start();
    m_bus.stall();
    QString error;
    if (!m_linehub->start(&error))
        say(error);
    QSet<int> silent;
    QSet<int> linked;
    for (;;) {
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < StallStepMs && stalled.elapsed() < e.seconds * 1000) {
            for (auto &[id, console] : m_consoles) {
                if (silent.contains(id) || console->stopped() || !console->running())
                    continue;
                if (const std::optional<QByteArray> answer = console->look(LookTimeoutMs)) {
                    const QList<QByteArray> w = answer->split(' ');
                    if (linksBefore.contains(id) && w.value(0) == "G" &&
                        w.value(9).toInt() > linksBefore.value(id))
                        linked.insert(id);
                    continue;
                }
                silent.insert(id);
                m_eventFindings << QStringLiteral("console #%1 did not answer within %2 s while "
                                                  "the bus daemon stalled (%3 s into it)%4")
                                       .arg(id)
                                       .arg(LookTimeoutMs / 1000)
                                       .arg(stalled.elapsed() / 1000.0, 0, 'f', 1)
                                       .arg(console->stoppedNow()
                                                ? QString()
                                                : QStringLiteral(" (%1)").arg(
                                                      waitsOf(id, console->pid())));
            }
            waitUntil([] { return false; }, 200);
        }
        m_bus.resume();
        // Done once every bus console has linked again (or does not answer).
        qsizetype done = 0;
        for (auto it = linksBefore.cbegin(); it != linksBefore.cend(); ++it)
            done += linked.contains(it.key()) || silent.contains(it.key()) ? 1 : 0;
        if (stalled.elapsed() >= e.seconds * 1000 || done == linksBefore.size())
            break;
        waitUntil([] { return false; }, StallGapMs);
        m_bus.stall();
    }
    say(QStringLiteral("event %1: the bus daemon stalled %2 s; %3 of %4 bus consoles linked "
                       "again meanwhile")
            .arg(m_history.size())
            .arg(stalled.elapsed() / 1000.0, 0, 'f', 1)
            .arg(linked.size())
            .arg(linksBefore.size()));
}

// A Pod silent from before a Linehub restart until after Linehub says "!" for its lines, then
// answering again: the consoles follow its lines once more.
void Soak::podSilent(const SoakEvent &e)
{
    m_pods[e.pod - 1]->command("silent on");
    callsUnsure();
    restartLinehub();
    waitLooking(e.seconds * 1000);
    m_pods[e.pod - 1]->command("silent off");
}
