/*
 * Builds a reproducible sequence of soak events from a seeded generator and turns each event into
 * a line of text. next() is the way in: it first continues a stopped console that is due,
 * otherwise takes an ordinary show step, and now and then a moment of change through moment(). The
 * builders read the plan's layout, port letters, typed flags and console list, and where an event
 * alters these they update them before returning, so each event starts from what the earlier ones
 * left. A builder here that finds no suitable console or line falls back to lineChange().
 */
#include "bench/soak/soakplan.h"

#include <iterator>
#include <tuple>

namespace SoakStation {
// Any pod number other than 1 gets 30, so callers must pass 1 or 2. The result sizes the per-port
// arrays and also tells lineChange() which Pod has 10 lines.
int portsOf(int pod)
{
    return pod == 1 ? 10 : 30;
}
} // namespace SoakStation

// Index 0 is studio 1, so studio 1 sits on Pod 1 and studios 2 and 3 share Pod 2. Each list holds
// Pod ports in line order: the position is the line number less one.
SoakLayout::SoakLayout() : pod{1, 2, 2}
{
    for (int line = 1; line <= 10; ++line) {
        ports[0] << line;
        ports[1] << line;
        // The addition binds tighter than the shift operator, so this appends 21 to 30.
        ports[2] << 20 + line;
    }
}

namespace {
QString kindText(ConsoleKind kind)
{
    switch (kind) {
    case ConsoleKind::TcpProducer:
        return QStringLiteral("tcp-producer");
    case ConsoleKind::TcpTalent:
        return QStringLiteral("tcp-talent");
    case ConsoleKind::Bus:
        return QStringLiteral("bus");
    case ConsoleKind::Plain:
        return QStringLiteral("plain");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // that checks enum switches can report a new kind left out here.
    return {};
}
// " -> R -> H" for the letters a line goes through.
QString stepsText(const QByteArray &steps)
{
    // Empty steps give an empty text, so callers can insert the result in a sentence without a
    // test of their own.
    QString text;
    for (char step : steps)
        text += QStringLiteral(" -> %1").arg(QChar(step));
    return text;
}
} // namespace

// The enumerator's value is the index into the table, so a name must stand at the same place as
// its kind. KindCount itself has no name and must not be passed.
QString SoakEvent::kindName(Kind kind)
{
    static const char *const names[] = {"pod-state",       "console-start", "console-end",
                                        "console-stop",    "linehub-restart", "pod-lost",
                                        "next-mark",       "bus-flood",     "silent-peer",
                                        "apply",           "caller-data",   "flash",
                                        "caller-log-lock", "apply-line",    "apply-renumber",
                                        "console-continue", "restart-swap", "relink-typed",
                                        "group-change",    "bus-stall",     "pod-silent",
                                        "late-answer-swap", "ring-link",    "late-pass",
                                        "group-bus-open",  "pod-answer-lost", "pod-flap",
                                        "bus-restart"};
    // This catches a missing or surplus name but not two names in the wrong order.
    static_assert(std::size(names) == KindCount);
    return QString::fromLatin1(names[kind]);
}

// Each arg() fills the lowest-numbered marker left, so the calls must follow the marker numbers,
// not the order of the words in the sentence. Optional parts are built whole first and passed in
// as an empty string when they don't apply.
QString SoakEvent::text() const
{
    switch (kind) {
    case PodState:
        return QStringLiteral("pod-state pod %1 port %2 -> %3").arg(pod).arg(port).arg(QChar(letter));
    case ConsoleStart:
        return QStringLiteral("console-start #%1 %2 studio %3")
            .arg(console)
            .arg(kindText(consoleKind))
            .arg(studio);
    case ConsoleEnd:
        return QStringLiteral("console-end #%1").arg(console);
    case ConsoleStop:
        return QStringLiteral("console-stop #%1 for %2 s").arg(console).arg(seconds);
    case LinehubRestart:
        return QStringLiteral("linehub-restart");
    case PodLost:
        return QStringLiteral("pod-lost pod %1 for %2 s").arg(pod).arg(seconds);
    case NextMark:
        return QStringLiteral("next-mark #%1 studio %2 line %3")
            .arg(console)
            .arg(studio)
            .arg(port);
    case BusFlood:
        return QStringLiteral("bus-flood for %1 s").arg(seconds);
    case SilentPeer:
        return QStringLiteral("silent-peer %1 objects for %2 s").arg(count).arg(seconds);
    case Apply:
        return QStringLiteral("apply, nothing changed");
    case CallerData:
        return QStringLiteral("caller-data #%1 studio %2 pod %3 port %4 phone %5, ready")
            .arg(console)
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(QString::fromLatin1(callerPhone(count)));
    case Flash:
        return QStringLiteral("flash #%1 studio %2 \"%3\"").arg(console).arg(studio).arg(flashText(count));
    case CallerLogLock:
        return QStringLiteral("caller-log-lock #%1 for %2 s").arg(console).arg(seconds);
    // Here count is the studio's new line number and port is the Pod port it lies on.
    case ApplyLine:
        return QStringLiteral("apply-line: studio %1 gets line %2 on pod 2 port %3")
            .arg(studio)
            .arg(count)
            .arg(port);
    case ApplyRenumber:
        return QStringLiteral("apply-renumber: studios %1 and %2 swap numbers").arg(studio).arg(count);
    case ConsoleContinue:
        return QStringLiteral("console-continue #%1").arg(console);
    // The held letters come out only when the line needed a call first, and the typing part only
    // when console is set; count means nothing while console is 0.
    case RestartSwap: {
        QString held;
        for (char step : steps)
            held += QStringLiteral(" -> %1").arg(QChar(step));
        return QStringLiteral("restart-swap studio %1 pod %2 port %3%4%5, linehub-restart, -> F "
                              "for %6 s -> R -> S")
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(held)
            .arg(console > 0 ? QStringLiteral(", #%1 types phone %2 -> S")
                                   .arg(console)
                                   .arg(QString::fromLatin1(callerPhone(count)))
                             : QString())
            .arg(seconds);
    }
    case RelinkTyped:
        return QStringLiteral("relink-typed #%1 studio %2 pod %3 port %4 phone %5 typed across %6, "
                              "ready")
            .arg(console)
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(QString::fromLatin1(callerPhone(count)))
            .arg(how == 1 ? QStringLiteral("a cut of its TCP link")
                          : QStringLiteral("a linehub-restart"));
    case GroupChange:
        return QStringLiteral("group-change #%1 studio group %2 -> %3 after a linehub-restart")
            .arg(console)
            .arg(studio)
            .arg(count);
    case BusStall:
        return QStringLiteral("bus-stall from a linehub-restart until the bus consoles link "
                              "again, at most %1 s (2.5-s stops, 5 ms between)")
            .arg(seconds);
    case PodSilent:
        return QStringLiteral("pod-silent pod %1 from before a linehub-restart to %2 s after it")
            .arg(pod)
            .arg(seconds);
    // Marker %6 stands twice in the sentence, and the single arg(other) fills both places.
    case LateAnswerSwap:
        return QStringLiteral("late-answer-swap studio %1 pod %2 port %3%4%5, linehub-restart, "
                              "linehub-stop 2.2 s once it has read the port, #%6 stopped with "
                              "its answer in its socket, -> F -> R -> S, #%6 goes on %7 ms after "
                              "the answer")
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(stepsText(steps))
            .arg(console > 0 ? QStringLiteral(", #%1 types phone %2 -> S")
                                   .arg(console)
                                   .arg(QString::fromLatin1(callerPhone(count)))
                             : QString())
            .arg(other)
            .arg(ms);
    case RingLink:
        return QStringLiteral("ring-link studio %1 pod %2 port %3 -> R, #%4 types phone %5 for "
                              "the ringing caller, then %6 while it rings")
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(console)
            .arg(QString::fromLatin1(callerPhone(count)))
            .arg(how == 0   ? QStringLiteral("console-start #%1 %2").arg(other).arg(kindText(consoleKind))
                 : how == 1 ? QStringLiteral("#%1 changes to studio group %2").arg(other).arg(studio)
                 : how == 2 ? QStringLiteral("bus console #%1 is given up while stopped and goes on")
                                  .arg(other)
                            : QStringLiteral("nobody links"));
    case LatePass:
        return QStringLiteral("late-pass studio %1 pod %2 port %3%4, #%5 types phone %6 -> S, #%7 "
                              "stopped %8 ms while -> F -> R and #%9 types phone %10 for the new "
                              "caller")
            .arg(studio)
            .arg(pod)
            .arg(port)
            .arg(steps.isEmpty() ? QString() : QStringLiteral(" -> R -> H"))
            .arg(console)
            .arg(QString::fromLatin1(callerPhone(count)))
            .arg(other)
            .arg(ms)
            .arg(third)
            .arg(QString::fromLatin1(callerPhone(count2)));
    case GroupBusOpen:
        return QStringLiteral("group-bus-open #%1 studio group %2 -> %3 while its relink opens "
                              "after a linehub-restart, the bus daemon stalled %4 s")
            .arg(console)
            .arg(studio)
            .arg(count)
            .arg(seconds);
    // With how 0 the fields other and letter are not shown; otherwise they name the second port
    // and the state it reports.
    case PodAnswerLost:
        return QStringLiteral("pod-answer-lost pod %1 port %2%3, linehub-restart, %4")
            .arg(pod)
            .arg(port)
            .arg(stepsText(steps))
            .arg(how == 0 ? QStringLiteral("its answer lost in mid-pass")
                          : QStringLiteral("its answer, the pass's last, lost and port %1 -> %2 "
                                           "within 5 s")
                                .arg(other)
                                .arg(QChar(letter)));
    // In this event how is the length of each silence in seconds, while seconds is the length of
    // the whole flapping.
    case PodFlap:
        return QStringLiteral("pod-flap pod %1 port %2%3%4, silent %5 s every 20 s for %6 s")
            .arg(pod)
            .arg(port)
            .arg(stepsText(steps))
            .arg(count == 1 ? QStringLiteral(", linehub-restart") : QString())
            .arg(how)
            .arg(seconds);
    case BusRestart:
        return QStringLiteral("bus-restart: the session bus daemon ends and starts again under "
                              "Linehub");
    // Listed only to complete the switch without a default, so that a new kind without a text can
    // still be noticed by the compiler.
    case KindCount:
        break;
    }
    return {};
}

QString flashText(int count)
{
    return QStringLiteral("Soak flash %1").arg(count);
}

// Number 7 gives "555-7". The plan takes the numbers from m_serial, which only counts up here, so
// a phone number can be traced to the one event that typed it.
QByteArray callerPhone(int count)
{
    return "555-" + QByteArray::number(count);
}

// The ids must run from 1 without a gap: the constructor takes the list's size plus one as the
// next free id, 9 for these eight.
QList<SoakConsoleSetup> initialConsoles()
{
    return {{1, 1, ConsoleKind::TcpProducer}, {2, 1, ConsoleKind::TcpTalent},
            {3, 1, ConsoleKind::Bus},         {4, 2, ConsoleKind::TcpProducer},
            {5, 2, ConsoleKind::TcpTalent},   {6, 3, ConsoleKind::TcpProducer},
            {7, 3, ConsoleKind::TcpTalent},   {8, 3, ConsoleKind::Bus}};
}

// All lines begin free and without caller data. Both arrays are indexed by pod - 1 and then port -
// 1, and the flags are the characters '0' and '1', not the numbers.
SoakPlan::SoakPlan(quint64 seed) : m_random(seed), m_consoles(initialConsoles())
{
    for (int p = 1; p <= SoakStation::Pods; ++p) {
        m_letters[p - 1] = QByteArray(SoakStation::portsOf(p), 'F');
        m_typed[p - 1] = QByteArray(SoakStation::portsOf(p), '0');
    }
    m_nextId = int(m_consoles.size()) + 1;
}

// Gives 0 to below - 1; below must be positive, since zero would divide by zero, which is why
// callers test their lists for being empty first. Each call uses up one value of the generator, so
// adding, dropping or moving a draw changes the later events of every seed.
int SoakPlan::draw(int below)
{
    // The raw generator's output, not a library distribution: the same on every build.
    return int(m_random() % quint64(below));
}

// Moves one line a step on in its call. It is the common fallback because it needs no console and
// each studio has at least ten lines to choose from. Either way of choosing the line takes four
// draws in all.
SoakEvent SoakPlan::lineChange()
{
    SoakEvent e;
    e.kind = SoakEvent::PodState;
    // A third of the time a line whose call has caller data typed: such calls end sooner.
    QList<std::pair<int, int>> typed; // pod, port
    for (int g = 1; g <= SoakStation::Studios; ++g) {
        for (int line = 1; line <= m_layout.lines(g); ++line) {
            const int pod = m_layout.podOf(g);
            const int port = m_layout.portOf(g, line);
            if (m_typed[pod - 1].at(port - 1) == '1')
                typed.append({pod, port});
        }
    }
    const int studio = 1 + draw(SoakStation::Studios);
    // The draw stands before the test for empty, so it is made whether or not there are typed
    // lines. The typed list spans all studios, so the studio drawn above counts only in the other
    // branch.
    if (draw(3) == 0 && !typed.isEmpty()) {
        std::tie(e.pod, e.port) = typed.at(draw(int(typed.size())));
    } else {
        e.pod = m_layout.podOf(studio);
        e.port = m_layout.portOf(studio, 1 + draw(m_layout.lines(studio)));
    }
    // A call's life: free -> ringing -> held (answered on the screener phone) -> on air ->
    // free, with drops from any state.
    const char now = m_letters[e.pod - 1].at(e.port - 1);
    // Drawn for a free line too, though that can only ring. The thresholds are tenths: a held line
    // with roll 0 to 5 goes on air, with 6 or 7 rings again, and with 8 or 9 goes free.
    const int roll = draw(10);
    switch (now) {
    case 'F':
        e.letter = 'R';
        break;
    case 'R':
        e.letter = roll < 7 ? 'H' : 'F';
        break;
    case 'H':
        e.letter = roll < 6 ? 'N' : (roll < 8 ? 'R' : 'F');
        break;
    case 'S': // ready: mostly to the air
        e.letter = roll < 6 ? 'N' : (roll < 8 ? 'F' : 'H');
        break;
    // An 'N' line, on air, comes here: seven times in ten the call ends, otherwise it goes back to
    // held.
    default:
        e.letter = roll < 7 ? 'F' : 'H';
        break;
    }
    // The account has to move with the event, since the next choice for this port starts from the
    // letter stored here.
    m_letters[e.pod - 1][e.port - 1] = e.letter;
    // A call ends when its line goes free, and on a 10-line Pod when it rings anew.
    if (e.letter == 'F' || (e.letter == 'R' && SoakStation::portsOf(e.pod) == 10))
        m_typed[e.pod - 1][e.port - 1] = '0';
    return e;
}

// An id is in m_stopped from its ConsoleStop until next() takes it out for the ConsoleContinue.
bool SoakPlan::isStopped(int id) const
{
    for (const Stopped &s : m_stopped) {
        if (s.id == id)
            return true;
    }
    return false;
}

// The consoles of a studio that someone could work at: a stopped one is frozen.
QList<int> SoakPlan::consolesOf(int studio, bool producersOnly) const
{
    QList<int> ids;
    for (const SoakConsoleSetup &c : m_consoles) {
        // producersOnly leaves out only the TCP talents, so bus consoles count as producers. At
        // the start studio 1 gives ids 1 and 3, and studio 2 gives only 4.
        if (c.studio == studio && !(producersOnly && c.kind == ConsoleKind::TcpTalent) &&
            !isStopped(c.id))
            ids << c.id;
    }
    return ids;
}

// The result holds Pod ports, ready for an event's port field, and not the studio's line numbers.
QList<int> SoakPlan::heldUntyped(int studio) const
{
    // The studio's held lines whose calls have no caller data yet.
    const int pod = m_layout.podOf(studio);
    QList<int> held;
    for (int line = 1; line <= m_layout.lines(studio); ++line) {
        const int port = m_layout.portOf(studio, line);
        if (m_letters[pod - 1].at(port - 1) == 'H' && m_typed[pod - 1].at(port - 1) == '0')
            held << port;
    }
    return held;
}

// Spans all studios; ConsoleStop and ConsoleEnd choose from it, so a console is neither stopped
// twice nor ended while stopped.
QList<int> SoakPlan::running() const
{
    QList<int> ids;
    for (const SoakConsoleSetup &c : m_consoles) {
        if (!isStopped(c.id))
            ids << c.id;
    }
    return ids;
}

SoakEvent SoakPlan::callerData()
{
    // A producer of a studio types the caller data of a held line whose call has none yet; the
    // screener then makes the line ready.
    const int studio = 1 + draw(SoakStation::Studios);
    const QList<int> producers = consolesOf(studio, true);
    const int pod = m_layout.podOf(studio);
    const QList<int> held = heldUntyped(studio);
    // Both lists are drawn from below, and draw() can't take an empty one.
    if (producers.isEmpty() || held.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::CallerData;
    e.studio = studio;
    e.pod = pod;
    e.console = producers.at(draw(int(producers.size())));
    e.port = held.at(draw(int(held.size())));
    e.letter = 'S';
    // Counted up before use, so the first number is 1. Flashes share the counter, so caller data
    // numbers may have gaps.
    e.count = ++m_serial;
    // The line is ready and its call typed from now on, which keeps heldUntyped() from offering
    // the same call again.
    m_letters[pod - 1][e.port - 1] = 'S';
    m_typed[pod - 1][e.port - 1] = '1';
    return e;
}

// One time in three each, it stays a plain apply, adds a line or swaps two studios. The layout
// changes here at once, so later events already use the new lines.
SoakEvent SoakPlan::apply()
{
    SoakEvent e;
    e.kind = SoakEvent::Apply;
    const int roll = draw(3);
    if (roll == 1) {
        // A studio on Pod 2 gets one of its free ports 11 to 20 as its next line.
        const int studio = 1 + draw(SoakStation::Studios);
        QList<int> free;
        for (int port = 11; port <= 20; ++port) {
            bool used = false;
            for (int g = 1; g <= SoakStation::Studios; ++g)
                used = used || (m_layout.podOf(g) == 2 && m_layout.lineOf(g, port) > 0);
            if (!used)
                free << port;
        }
        // When no line can be added the event goes out as the plain Apply set above, not as a line
        // change.
        if (m_layout.podOf(studio) != 2 || free.isEmpty() || m_layout.lines(studio) >= 20)
            return e;
        e.kind = SoakEvent::ApplyLine;
        e.studio = studio;
        e.port = free.at(draw(int(free.size())));
        // Appending keeps the existing line numbers: a studio with ten lines gets its eleventh,
        // and count, read afterwards, is 11.
        m_layout.ports[studio - 1] << e.port;
        e.count = m_layout.lines(studio);
    } else if (roll == 2) {
        e.kind = SoakEvent::ApplyRenumber;
        e.studio = 1 + draw(SoakStation::Studios);
        // Picks one of the other two studios, never the same one. For studio 2 a draw of 0 gives 1
        // + 2 % 3 = 3, and a draw of 1 gives 1 + 3 % 3 = 1.
        e.count = 1 + (e.studio + draw(SoakStation::Studios - 1)) % SoakStation::Studios;
        // Pod and ports must be swapped together, because a port number means nothing without its
        // Pod. The letters and typed flags belong to the ports and stay where they are.
        std::swap(m_layout.pod[e.studio - 1], m_layout.pod[e.count - 1]);
        std::swap(m_layout.ports[e.studio - 1], m_layout.ports[e.count - 1]);
    }
    return e;
}

// Talents may send too, so the consoles are taken with producersOnly false.
SoakEvent SoakPlan::flash()
{
    const int studio = 1 + draw(SoakStation::Studios);
    const QList<int> consoles = consolesOf(studio, false);
    if (consoles.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::Flash;
    e.studio = studio;
    e.console = consoles.at(draw(int(consoles.size())));
    e.count = ++m_serial;
    return e;
}

// Leaves the plan's account as it is, so the same line may be marked again later.
SoakEvent SoakPlan::nextMark()
{
    // A producer of a studio marks one of its held or ready lines.
    const int studio = 1 + draw(SoakStation::Studios);
    const QList<int> producers = consolesOf(studio, true);
    QList<int> held;
    const QByteArray &pod = m_letters[m_layout.podOf(studio) - 1];
    for (int line = 1; line <= m_layout.lines(studio); ++line) {
        const char letter = pod.at(m_layout.portOf(studio, line) - 1);
        if (letter == 'H' || letter == 'S')
            held << line;
    }
    if (producers.isEmpty() || held.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::NextMark;
    e.studio = studio;
    e.console = producers.at(draw(int(producers.size())));
    // Unlike the other events that name a line, port is a line number here and not a Pod port.
    e.port = held.at(draw(int(held.size()))); // the studio's line
    return e;
}

// Leaves the line ready with a new, untyped caller, whatever it held before. Example: port 25 is
// free, so steps is "RH"; a running producer of the studio types data for that call; after the
// restart the line goes free for 1 to 3 s, then rings and is made ready.
SoakEvent SoakPlan::restartSwap()
{
    // A line on a late port of Pod 2 (11 on: Linehub opens Pod 2 second and reads one port a
    // second) that is free, held or ready.
    QList<std::pair<int, int>> lines; // studio, port
    for (int g = 1; g <= SoakStation::Studios; ++g) {
        // The Pod test in the loop condition skips a studio on Pod 1 altogether. At the start only
        // studio 3, on ports 21 to 30, has lines that qualify.
        for (int line = 1; m_layout.podOf(g) == 2 && line <= m_layout.lines(g); ++line) {
            const int port = m_layout.portOf(g, line);
            if (port >= 11 && QByteArray("FHS").contains(m_letters[1].at(port - 1)))
                lines.append({g, port});
        }
    }
    if (lines.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::RestartSwap;
    e.pod = 2;
    std::tie(e.studio, e.port) = lines.at(draw(int(lines.size())));
    // References into the plan's own arrays (index 1 is Pod 2), so the assignments below change
    // the account directly.
    char &letter = m_letters[1][e.port - 1];
    char &typed = m_typed[1][e.port - 1];
    if (letter == 'F') {
        e.steps = "RH";
        // Set before the test below, so that the call just given counts as held and can have its
        // data typed.
        letter = 'H';
    }
    const QList<int> producers = consolesOf(e.studio, true);
    // A line already ready or typed, or a studio with no running producer, leaves console at 0,
    // which text() reads as nobody typing.
    if (letter == 'H' && typed == '0' && !producers.isEmpty()) {
        e.console = producers.at(draw(int(producers.size())));
        e.count = ++m_serial;
    }
    e.seconds = 1 + draw(3);
    // The new caller, held ready, has no caller data.
    e.letter = 'S';
    letter = 'S';
    typed = '0';
    return e;
}

// Chooses like callerData() and leaves the same state behind, ready and typed; the difference is
// the break in the link while the data is being typed.
SoakEvent SoakPlan::relinkTyped()
{
    const int studio = 1 + draw(SoakStation::Studios);
    const QList<int> producers = consolesOf(studio, true);
    const int pod = m_layout.podOf(studio);
    const QList<int> held = heldUntyped(studio);
    if (producers.isEmpty() || held.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::RelinkTyped;
    e.studio = studio;
    e.pod = pod;
    e.console = producers.at(draw(int(producers.size())));
    e.port = held.at(draw(int(held.size())));
    for (const SoakConsoleSetup &c : std::as_const(m_consoles)) {
        // Only a TCP producer has a TCP link to cut. A bus console keeps how at 0, the restart,
        // and takes no draw.
        if (c.id == e.console && c.kind == ConsoleKind::TcpProducer)
            e.how = draw(2);
    }
    e.letter = 'S';
    e.count = ++m_serial;
    m_letters[pod - 1][e.port - 1] = 'S';
    m_typed[pod - 1][e.port - 1] = '1';
    return e;
}

SoakEvent SoakPlan::groupChange()
{
    // A console whose user may choose its group: a bus console or a TCP producer.
    QList<int> ids;
    for (const SoakConsoleSetup &c : std::as_const(m_consoles)) {
        if ((c.kind == ConsoleKind::Bus || c.kind == ConsoleKind::TcpProducer) && !isStopped(c.id))
            ids << c.id;
    }
    if (ids.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::GroupChange;
    e.console = ids.at(draw(int(ids.size())));
    // Ids are unique, so one entry matches and one draw is made. The old group is saved in the
    // event before the entry gets the new one, and count can't equal studio. From here on
    // consolesOf() finds the console in its new studio.
    for (SoakConsoleSetup &c : m_consoles) {
        if (c.id != e.console)
            continue;
        e.studio = c.studio;
        e.count = 1 + (c.studio + draw(SoakStation::Studios - 1)) % SoakStation::Studios;
        c.studio = e.count;
    }
    return e;
}

// Call it once per event, in order. Continues come first and take no draw; they don't count
// towards the next moment either.
SoakEvent SoakPlan::next()
{
    // A stopped console is continued once its stop's count of events has come.
    for (Stopped &s : m_stopped)
        --s.eventsLeft;
    for (qsizetype k = 0; k < m_stopped.size(); ++k) {
        if (m_stopped.at(k).eventsLeft <= 0) {
            SoakEvent e;
            e.kind = SoakEvent::ConsoleContinue;
            // takeAt() also removes the entry, so the console can be chosen again from the next
            // event on. If two are due together, the second waits for the next call with its count
            // below zero.
            e.console = m_stopped.takeAt(k).id;
            return e;
        }
    }
    // Mostly the show; a moment of change after every ten or so of its steps.
    if (++m_sinceChange < 6 + draw(10)) {
        // Of twenty, four are marks, three caller data, one a flash and twelve line changes, plus
        // the line changes the others fall back to.
        const int roll = draw(20);
        if (roll < 4)
            return nextMark();
        if (roll < 7)
            return callerData();
        if (roll < 8)
            return flash();
        return lineChange();
    }
    m_sinceChange = 0;
    // Each entry of m_only has the same chance, so a kind listed twice comes twice as often. The
    // shares below don't apply then.
    if (!m_only.isEmpty())
        return moment(m_only.at(draw(int(m_only.size()))));
    // The moments by their share of a hundred and thirty-five.
    const int roll = draw(135);
    // The numbers are running upper bounds, not shares: ConsoleStop has 28 to 39, so 12 of 135.
    // They must rise, and the last must equal the number drawn from above, or some rolls would
    // match no kind. To widen one share, shift all the bounds after it.
    static const std::pair<int, SoakEvent::Kind> shares[] = {
        {16, SoakEvent::ConsoleStart},   {28, SoakEvent::ConsoleEnd},
        {40, SoakEvent::ConsoleStop},    {45, SoakEvent::LinehubRestart},
        {51, SoakEvent::Apply},          {55, SoakEvent::PodLost},
        {60, SoakEvent::BusFlood},       {64, SoakEvent::SilentPeer},
        {70, SoakEvent::CallerLogLock},  {77, SoakEvent::RestartSwap},
        {84, SoakEvent::RelinkTyped},    {90, SoakEvent::GroupChange},
        {95, SoakEvent::BusStall},       {100, SoakEvent::PodSilent},
        {105, SoakEvent::LateAnswerSwap}, {110, SoakEvent::RingLink},
        {115, SoakEvent::LatePass},      {120, SoakEvent::GroupBusOpen},
        {125, SoakEvent::PodAnswerLost}, {130, SoakEvent::PodFlap},
        {135, SoakEvent::BusRestart}};
    for (const auto &[below, kind] : shares) {
        if (roll < below)
            return moment(kind);
    }
    return lineChange();
}

// Fills in the fields for a kind, or hands over to its builder, which makes an event of its own.
// The result may be a line change when the kind can't happen now, and it always is for kinds
// without a case here, such as Flash or NextMark.
SoakEvent SoakPlan::moment(SoakEvent::Kind kind)
{
    SoakEvent e;
    e.kind = kind;
    switch (kind) {
    case SoakEvent::ConsoleStart: {
        // Ids only count up, so the id of an ended console is never given to another.
        e.console = m_nextId++;
        e.studio = 1 + draw(SoakStation::Studios);
        const int k = draw(3);
        e.consoleKind = k == 0 ? ConsoleKind::TcpProducer
                               : (k == 1 ? ConsoleKind::TcpTalent : ConsoleKind::Bus);
        m_consoles.append({e.console, e.studio, e.consoleKind});
        return e;
    }
    case SoakEvent::ConsoleEnd: {
        const QList<int> ids = running();
        // The size includes stopped consoles, so at least four stay in the list whether or not
        // they are running.
        if (m_consoles.size() <= 4 || ids.isEmpty())
            return lineChange();
        e.console = ids.at(draw(int(ids.size())));
        m_consoles.removeIf([&](const SoakConsoleSetup &c) { return c.id == e.console; });
        return e;
    }
    case SoakEvent::ConsoleStop: {
        const QList<int> ids = running();
        if (ids.isEmpty())
            return lineChange();
        e.console = ids.at(draw(int(ids.size())));
        e.seconds = 5 + draw(26);
        // Continued after about one event for every two seconds stopped, and not sooner than
        // the seconds themselves (the soak waits out the rest).
        m_stopped.append({e.console, 1 + e.seconds / 2});
        return e;
    }
    case SoakEvent::LinehubRestart:
    // Neither restart touches the plan's letters, layout or consoles: the show goes on from the
    // same state.
    case SoakEvent::BusRestart:
        return e;
    case SoakEvent::Apply:
        return apply();
    case SoakEvent::PodLost:
        e.pod = 1 + draw(SoakStation::Pods);
        e.seconds = 5 + draw(16);
        return e;
    case SoakEvent::BusFlood:
        e.seconds = 5 + draw(26);
        return e;
    case SoakEvent::SilentPeer:
        // 100 to 2000 objects, in steps of 100.
        e.count = 100 * (1 + draw(20));
        e.seconds = 10 + draw(41);
        return e;
    case SoakEvent::CallerLogLock:
        if (m_consoles.isEmpty())
            return lineChange();
        // Chosen from all consoles, stopped ones too, since another program holds the lock and
        // nobody has to act at the console.
        e.console = m_consoles.at(draw(int(m_consoles.size()))).id;
        e.seconds = 5 + draw(26);
        return e;
    case SoakEvent::RestartSwap:
        return restartSwap();
    case SoakEvent::RelinkTyped:
        return relinkTyped();
    case SoakEvent::GroupChange:
        return groupChange();
    case SoakEvent::BusStall:
        e.seconds = 20 + draw(21);
        return e;
    case SoakEvent::PodSilent:
        e.pod = 1 + draw(SoakStation::Pods);
        // 50 to 75 s, far longer than the 5 to 20 s of a PodLost.
        e.seconds = 50 + draw(26);
        return e;
    case SoakEvent::LateAnswerSwap:
        return lateAnswerSwap();
    case SoakEvent::RingLink:
        return ringLink();
    case SoakEvent::LatePass:
        return latePass();
    case SoakEvent::GroupBusOpen:
        return groupBusOpen();
    case SoakEvent::PodAnswerLost:
        return podAnswerLost();
    case SoakEvent::PodFlap:
        return podFlap();
    default:
        return lineChange();
    }
}
