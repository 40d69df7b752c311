// The show's moments of a late answer, a late pass and the faults of Pods and of the bus
// daemon: which line, console and caller each takes, drawn as the other moments are.
#include "bench/soak/soakplan.h"

#include <tuple>

QByteArray SoakPlan::callSteps(char now) const
{
    if (now == 'F')
        return "RH";
    if (now == 'R')
        return "H";
    return {};
}

SoakEvent SoakPlan::lateAnswerSwap()
{
    // As a swap after a restart, with a console of the studio stopped while the answer to its
    // question about the line waits in its socket.
    SoakEvent e = restartSwap();
    if (e.kind != SoakEvent::RestartSwap)
        return e;
    const QList<int> consoles = consolesOf(e.studio, false);
    if (consoles.isEmpty())
        return e;
    e.kind = SoakEvent::LateAnswerSwap;
    e.other = consoles.at(draw(int(consoles.size())));
    e.ms = draw(2) == 0 ? 500 : 3000;
    return e;
}

SoakEvent SoakPlan::ringLink()
{
    const int studio = 1 + draw(SoakStation::Studios);
    const int pod = m_layout.podOf(studio);
    const QList<int> producers = consolesOf(studio, true);
    QList<int> free;
    for (int line = 1; line <= m_layout.lines(studio); ++line) {
        const int port = m_layout.portOf(studio, line);
        if (m_letters[pod - 1].at(port - 1) == 'F')
            free << port;
    }
    if (producers.isEmpty() || free.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::RingLink;
    e.studio = studio;
    e.pod = pod;
    e.port = free.at(draw(int(free.size())));
    e.console = producers.at(draw(int(producers.size())));
    e.count = ++m_serial;
    e.letter = 'R';
    // 3: nobody links, the ringing caller's data are only kept (the moment's control).
    e.how = draw(4);
    // Who links: another studio's console that may choose its group, or a bus console of the
    // studio that Linehub gives up; a new console when there is none.
    QList<int> others;
    for (const SoakConsoleSetup &c : std::as_const(m_consoles)) {
        if (c.id == e.console || isStopped(c.id))
            continue;
        if (e.how == 1 && c.studio != studio &&
            (c.kind == ConsoleKind::Bus || c.kind == ConsoleKind::TcpProducer))
            others << c.id;
        if (e.how == 2 && c.studio == studio && c.kind == ConsoleKind::Bus)
            others << c.id;
    }
    if ((e.how == 1 || e.how == 2) && others.isEmpty())
        e.how = 0;
    if (e.how == 3) {
        e.other = 0;
    } else if (e.how == 0) {
        e.other = m_nextId++;
        const int k = draw(3);
        e.consoleKind = k == 0 ? ConsoleKind::TcpProducer
                               : (k == 1 ? ConsoleKind::TcpTalent : ConsoleKind::Bus);
        m_consoles.append({e.other, studio, e.consoleKind});
    } else {
        e.other = others.at(draw(int(others.size())));
        for (SoakConsoleSetup &c : m_consoles) {
            if (c.id == e.other)
                c.studio = studio;
        }
    }
    m_letters[pod - 1][e.port - 1] = 'R';
    m_typed[pod - 1][e.port - 1] = '1';
    return e;
}

SoakEvent SoakPlan::latePass()
{
    const int studio = 1 + draw(SoakStation::Studios);
    const int pod = m_layout.podOf(studio);
    const QList<int> producers = consolesOf(studio, true);
    const QList<int> consoles = consolesOf(studio, false);
    // A held line whose call has no caller data, or a free one given a held call.
    QList<int> lines = heldUntyped(studio);
    for (int line = 1; line <= m_layout.lines(studio); ++line) {
        const int port = m_layout.portOf(studio, line);
        if (m_letters[pod - 1].at(port - 1) == 'F')
            lines << port;
    }
    if (producers.isEmpty() || consoles.isEmpty() || lines.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::LatePass;
    e.studio = studio;
    e.pod = pod;
    e.port = lines.at(draw(int(lines.size())));
    e.steps = callSteps(m_letters[pod - 1].at(e.port - 1));
    e.console = producers.at(draw(int(producers.size())));
    e.other = consoles.at(draw(int(consoles.size())));
    QList<int> typists = producers;
    typists.removeAll(e.other);
    if (typists.isEmpty())
        return lineChange();
    e.third = typists.at(draw(int(typists.size())));
    e.count = ++m_serial;
    e.count2 = ++m_serial;
    e.ms = 1000 + 100 * draw(6);
    e.letter = 'R';
    m_letters[pod - 1][e.port - 1] = 'R';
    m_typed[pod - 1][e.port - 1] = '1';
    return e;
}

SoakEvent SoakPlan::groupBusOpen()
{
    QList<int> ids;
    for (const SoakConsoleSetup &c : std::as_const(m_consoles)) {
        if (c.kind == ConsoleKind::Bus && !isStopped(c.id))
            ids << c.id;
    }
    if (ids.isEmpty())
        return lineChange();
    SoakEvent e;
    e.kind = SoakEvent::GroupBusOpen;
    e.console = ids.at(draw(int(ids.size())));
    e.seconds = 8;
    for (SoakConsoleSetup &c : m_consoles) {
        if (c.id != e.console)
            continue;
        e.studio = c.studio;
        e.count = 1 + (c.studio + draw(SoakStation::Studios - 1)) % SoakStation::Studios;
        c.studio = e.count;
    }
    return e;
}

SoakEvent SoakPlan::podAnswerLost()
{
    SoakEvent e;
    e.kind = SoakEvent::PodAnswerLost;
    e.pod = 1 + draw(SoakStation::Pods);
    e.how = draw(2);
    const int ports = SoakStation::portsOf(e.pod);
    // The ports of the Pod that serve a studio.
    QList<int> served;
    for (int g = 1; g <= SoakStation::Studios; ++g) {
        for (int line = 1; m_layout.podOf(g) == e.pod && line <= m_layout.lines(g); ++line)
            served << m_layout.portOf(g, line);
    }
    QList<int> middle;
    for (int port : std::as_const(served)) {
        if (port >= 3 && port <= ports - 2)
            middle << port;
    }
    if (e.how == 0 && middle.isEmpty())
        return lineChange();
    e.port = e.how == 0 ? middle.at(draw(int(middle.size()))) : ports;
    if (!served.contains(e.port))
        return lineChange();
    char &letter = m_letters[e.pod - 1][e.port - 1];
    e.steps = callSteps(letter);
    if (!e.steps.isEmpty())
        letter = e.steps.back();
    e.letter = letter;
    if (e.how == 1) {
        served.removeAll(e.port);
        e.other = served.at(draw(int(served.size())));
        char &was = m_letters[e.pod - 1][e.other - 1];
        e.letter = was == 'F' ? 'R' : 'F';
        was = e.letter;
        if (e.letter == 'F')
            m_typed[e.pod - 1][e.other - 1] = '0';
    }
    return e;
}

SoakEvent SoakPlan::podFlap()
{
    SoakEvent e;
    e.kind = SoakEvent::PodFlap;
    // Mostly the 30-line Pod, whose pass is long enough for silences to fall inside it.
    e.pod = draw(4) == 0 ? 1 : 2;
    // A late port of the Pod that serves a studio.
    QList<int> late;
    for (int g = 1; g <= SoakStation::Studios; ++g) {
        for (int line = 1; m_layout.podOf(g) == e.pod && line <= m_layout.lines(g); ++line) {
            const int port = m_layout.portOf(g, line);
            if (port > SoakStation::portsOf(e.pod) * 2 / 3)
                late << port;
        }
    }
    if (late.isEmpty())
        return lineChange();
    e.port = late.at(draw(int(late.size())));
    char &letter = m_letters[e.pod - 1][e.port - 1];
    e.steps = callSteps(letter);
    if (!e.steps.isEmpty())
        letter = e.steps.back();
    e.letter = letter;
    e.seconds = 70 + draw(61);
    e.how = 3 + draw(3);
    e.count = draw(2);
    return e;
}
