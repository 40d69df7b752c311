#include "bench/soak/soakplan.h"

namespace SoakStation {
int podOf(int studio)
{
    return studio == 1 ? 1 : 2;
}
int portOf(int studio, int line)
{
    return studio == 3 ? 20 + line : line;
}
int portsOf(int pod)
{
    return pod == 1 ? 10 : 30;
}
} // namespace SoakStation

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
    return {};
}
} // namespace

QString SoakEvent::kindName(Kind kind)
{
    static const char *const names[] = {"pod-state",       "console-start", "console-end",
                                        "console-stop",    "linehub-restart", "pod-lost",
                                        "next-mark",       "bus-flood",     "silent-peer",
                                        "apply"};
    return QString::fromLatin1(names[kind]);
}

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
    case KindCount:
        break;
    }
    return {};
}

QList<SoakConsoleSetup> initialConsoles()
{
    return {{1, 1, ConsoleKind::TcpProducer}, {2, 1, ConsoleKind::TcpTalent},
            {3, 1, ConsoleKind::Bus},         {4, 2, ConsoleKind::TcpProducer},
            {5, 2, ConsoleKind::TcpTalent},   {6, 3, ConsoleKind::TcpProducer},
            {7, 3, ConsoleKind::TcpTalent}};
}

SoakPlan::SoakPlan(quint64 seed) : m_random(seed), m_consoles(initialConsoles())
{
    for (int p = 1; p <= SoakStation::Pods; ++p)
        m_letters[p - 1] = QByteArray(SoakStation::portsOf(p), 'F');
    m_nextId = int(m_consoles.size()) + 1;
}

int SoakPlan::draw(int below)
{
    // The raw generator's output, not a library distribution: the same on every build.
    return int(m_random() % quint64(below));
}

SoakEvent SoakPlan::lineChange()
{
    SoakEvent e;
    e.kind = SoakEvent::PodState;
    const int studio = 1 + draw(SoakStation::Studios);
    e.pod = SoakStation::podOf(studio);
    e.port = SoakStation::portOf(studio, 1 + draw(SoakStation::LinesPerStudio));
    // A call's life: free -> ringing -> held (answered on the screener phone) -> on air ->
    // free, with drops from any state.
    const char now = m_letters[e.pod - 1].at(e.port - 1);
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
    default:
        e.letter = roll < 7 ? 'F' : 'H';
        break;
    }
    m_letters[e.pod - 1][e.port - 1] = e.letter;
    return e;
}

SoakEvent SoakPlan::nextMark()
{
    // A producer of a studio marks one of its held lines (a caller screened and ready).
    const int studio = 1 + draw(SoakStation::Studios);
    QList<int> producers;
    for (const SoakConsoleSetup &c : m_consoles) {
        if (c.studio == studio && c.kind != ConsoleKind::TcpTalent)
            producers << c.id;
    }
    QList<int> held;
    const QByteArray &pod = m_letters[SoakStation::podOf(studio) - 1];
    for (int line = 1; line <= SoakStation::LinesPerStudio; ++line) {
        if (pod.at(SoakStation::portOf(studio, line) - 1) == 'H')
            held << line;
    }
    if (producers.isEmpty() || held.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::NextMark;
    e.studio = studio;
    e.console = producers.at(draw(int(producers.size())));
    e.port = held.at(draw(int(held.size()))); // the studio's line
    return e;
}

SoakEvent SoakPlan::next()
{
    // Mostly the show; a moment of change after every ten or so of its steps.
    if (++m_sinceChange < 6 + draw(10))
        return draw(5) == 0 ? nextMark() : lineChange();
    m_sinceChange = 0;
    SoakEvent e;
    const int roll = draw(100);
    if (roll < 25) {
        e.kind = SoakEvent::ConsoleStart;
        e.console = m_nextId++;
        e.studio = 1 + draw(SoakStation::Studios);
        const int k = draw(3);
        e.consoleKind = k == 0 ? ConsoleKind::TcpProducer
                               : (k == 1 ? ConsoleKind::TcpTalent : ConsoleKind::Bus);
        m_consoles.append({e.console, e.studio, e.consoleKind});
    } else if (roll < 45 && m_consoles.size() > 4) {
        e.kind = SoakEvent::ConsoleEnd;
        e.console = m_consoles.takeAt(draw(int(m_consoles.size()))).id;
    } else if (roll < 65 && !m_consoles.isEmpty()) {
        e.kind = SoakEvent::ConsoleStop;
        e.console = m_consoles.at(draw(int(m_consoles.size()))).id;
        e.seconds = 5 + draw(26);
    } else if (roll < 72) {
        e.kind = SoakEvent::LinehubRestart;
    } else if (roll < 80) {
        e.kind = SoakEvent::Apply;
    } else if (roll < 85) {
        e.kind = SoakEvent::PodLost;
        e.pod = 1 + draw(SoakStation::Pods);
        e.seconds = 5 + draw(16);
    } else if (roll < 92) {
        e.kind = SoakEvent::BusFlood;
        e.seconds = 5 + draw(26);
    } else if (roll < 98) {
        e.kind = SoakEvent::SilentPeer;
        e.count = 100 * (1 + draw(20));
        e.seconds = 10 + draw(41);
    } else {
        return lineChange();
    }
    return e;
}
