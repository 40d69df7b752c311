#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

// The station the soak runs: a 10-line Pod (Pod 1) and a 30-line Pod (Pod 2), three studios.
namespace SoakStation {
constexpr int Studios = 3;
constexpr int Pods = 2;
int portsOf(int pod);
}

// Which studio has which number and its lines, as the applies so far left them. At the start
// studio 1 has Pod 1's ports 1 to 10, studio 2 Pod 2's ports 1 to 10 and studio 3 Pod 2's
// ports 21 to 30. An apply may give a studio another line (a port of Pod 2's 11 to 20) or swap
// two studios' numbers. A studio group is a studio's number; consoles keep their group.
struct SoakLayout {
    SoakLayout();
    int podOf(int group) const { return pod[group - 1]; }
    int lines(int group) const { return int(ports[group - 1].size()); }
    // The Pod port (1-based) of the group's line `line` (1-based).
    int portOf(int group, int line) const { return ports[group - 1].at(line - 1); }
    // The group's line (1-based) on Pod port `port`, 0 for none.
    int lineOf(int group, int port) const { return int(ports[group - 1].indexOf(port)) + 1; }

    int pod[SoakStation::Studios];
    QList<int> ports[SoakStation::Studios];
}; // namespace SoakStation

// What a console of the soak is.
// Plain: a socket console of the soak's own that only reads the pushes.
enum class ConsoleKind { TcpProducer, TcpTalent, Bus, Plain };

// One step of a show or a moment of change.
struct SoakEvent {
    enum Kind {
        PodState,        // pod, port, letter: the Pod reports a line's new state
        ConsoleStart,    // console (new id), studio, kind
        ConsoleEnd,      // console
        ConsoleStop,     // console, seconds: SIGSTOP; a ConsoleContinue follows, not before
                         // that long
        LinehubRestart,  // Linehub ended and started again
        PodLost,         // pod, seconds: the Pod answers nothing for that long
        NextMark,        // console, studio, port: the producer marks the line as the next call
        BusFlood,        // seconds: a peer floods Linehub's bus objects with calls
        SilentPeer,      // count, seconds: a peer registers that many objects, then never reads
        Apply,           // the configuration applied at Linehub's window, nothing changed
        CallerData,      // console, studio, pod, port, count: a producer types caller data on a
                         // held line (phone number 555-<count>), then the Pod reports it ready
        Flash,           // console, studio, count: a console sends flash message <count>
        CallerLogLock,   // console, seconds: another program holds its caller log locked
        ApplyLine,       // studio, port, count: an apply gives studio group `studio` line
                         // `count` on Pod 2's port `port`
        ApplyRenumber,   // studio, count: an apply swaps the numbers of studios `studio` and
                         // `count`
        ConsoleContinue, // console: SIGCONT for the console a ConsoleStop stopped
        // The moments of a relink: each is a few steps, played in order.
        RestartSwap, // studio, pod, port, steps, console, count, seconds: the line (a late port
                     // of Pod 2, which Linehub reads last) is given a held call (the letters of
                     // `steps`, then caller data <count> typed on producer `console` and the line
                     // made ready, when it has none yet); Linehub is ended and started again;
                     // while it still reads that port the call ends, the line stays free
                     // `seconds`, and a new caller rings and is held ready
        RelinkTyped, // console, studio, pod, port, count, how: a producer types caller data for
                     // a held line and leaves the window open; Linehub restarts (how 0) or the
                     // console's TCP link is cut (how 1); after the new login "&Exit" stores
                     // them, then the line is made ready
        GroupChange, // console, studio, count: Linehub restarts, and once the console is linked
                     // again its user changes it from studio group `studio` to `count` while its
                     // calls still wait for Linehub to read their lines
        BusStall,    // seconds: Linehub ends, and starts again while the bus daemon stalls,
                     // going on only for a moment every 2.5 s (Linehub takes its bus name, and
                     // the bus consoles link again, in those moments), until the bus consoles
                     // have linked again or `seconds` have passed
        PodSilent,   // pod, seconds: the Pod answers nothing from before a Linehub restart until
                     // `seconds` after it, longer than Linehub waits before it says "!"
        // The moments of a late answer or a late pass (soakmoments.cpp).
        LateAnswerSwap, // studio, pod, port, steps, console, count, other, ms: as RestartSwap,
                        // but once Linehub has read the line, console `other` of the studio
                        // (linked again, its kept call waiting) asks the times while Linehub is
                        // stopped, and is stopped itself as Linehub goes on, so the answer
                        // ("=") waits in its socket; the call ends and a new caller rings and
                        // is held ready meanwhile; the console goes on `ms` after the answer
        RingLink,       // studio, pod, port, console, count, other, how, consoleKind: a free
                        // line rings and producer `console` types caller data <count> for the
                        // ringing caller; then console `other` links while it still rings: it
                        // starts (how 0, of kind consoleKind), changes its studio group to the
                        // studio (how 1), or is given up by Linehub while stopped and goes on
                        // (how 2, a bus console); nobody links (how 3, the control)
        LatePass,       // studio, pod, port, steps, console, count, other, third, count2, ms: a
                        // held call gets caller data <count> from producer `console` and is made
                        // ready; console `other` is stopped `ms` (about a second) while the call
                        // ends, the line rings again and producer `third` types caller data
                        // <count2> for the new caller
        GroupBusOpen,   // console, studio, count, seconds: Linehub restarts; once it owns its bus
                        // name the bus daemon stalls `seconds`, and the bus console changes from
                        // studio group `studio` to `count` while its relink opens
        // The Pods' faults and the bus daemon's (soakpodfaults.cpp).
        PodAnswerLost,  // pod, port, steps, how, other, letter: the line is given a call (the
                        // letters of `steps`); Linehub restarts and the Pod leaves its first
                        // question for the port unanswered: in mid-pass (how 0), or the pass's
                        // last question while the Pod reports port `other` -> `letter` within
                        // 5 s of it (how 1)
        PodFlap,        // pod, port, steps, seconds, how, count: the line is given a call; the
                        // Pod goes silent `how` seconds every 20 s for `seconds`, from a Linehub
                        // restart when count is 1
        BusRestart,     // the session bus daemon ends and starts again under Linehub
        KindCount
    };
    Kind kind = PodState;
    int pod = 0;
    int port = 0;
    char letter = 'F';
    int console = 0;
    int studio = 0;
    ConsoleKind consoleKind = ConsoleKind::TcpTalent;
    int seconds = 0;
    int count = 0;
    int how = 0;      // RelinkTyped: 0 a Linehub restart, 1 the TCP link cut
    QByteArray steps; // RestartSwap: the letters the line goes through before the restart
    int other = 0;    // a second console, or a second port (PodAnswerLost)
    int third = 0;    // LatePass: the producer who types for the new caller
    int count2 = 0;   // LatePass: the new caller's data
    int ms = 0;       // a pause

    QString text() const;
    static QString kindName(Kind kind);
};

// The text of flash message `count` and the phone number typed with caller data `count`.
QString flashText(int count);
QByteArray callerPhone(int count);

// The consoles a show starts with: one TCP producer and one TCP talent per studio, and a bus
// console of studio 1 and of studio 3, whose lines are on the ports Linehub reads last (ids 1
// on).
struct SoakConsoleSetup {
    int id = 0;
    int studio = 1;
    ConsoleKind kind = ConsoleKind::TcpTalent;
};
QList<SoakConsoleSetup> initialConsoles();

// The events of a show, drawn from a seed: the same seed gives the same events in the same
// order, whatever the programs did meanwhile. It keeps its own account of the Pods' states and
// of the consoles that run, so each event makes sense where it comes. A stopped console is a
// frozen machine: no event acts on it (nobody types, marks, sends or ends it there, and it is
// not stopped again) until the ConsoleContinue that the stop's own count of events brings.
class SoakPlan {
public:
    explicit SoakPlan(quint64 seed);
    SoakEvent next();
    // Every moment of change is one of `kinds` (all kinds when empty): a show aimed at some
    // moments. The show's own steps between them stay as they are.
    void onlyMoments(const QList<SoakEvent::Kind> &kinds) { m_only = kinds; }

    // The Pods' states as the events so far have set them: one letter per port.
    const QByteArray &podLetters(int pod) const { return m_letters[pod - 1]; }
    const SoakLayout &layout() const { return m_layout; }

private:
    int draw(int below);
    SoakEvent lineChange();
    SoakEvent nextMark();
    SoakEvent callerData();
    SoakEvent flash();
    SoakEvent apply();
    SoakEvent restartSwap();
    SoakEvent relinkTyped();
    SoakEvent groupChange();
    SoakEvent moment(SoakEvent::Kind kind);
    // The moments of soakplanfaults.cpp.
    SoakEvent lateAnswerSwap();
    SoakEvent ringLink();
    SoakEvent latePass();
    SoakEvent groupBusOpen();
    SoakEvent podAnswerLost();
    SoakEvent podFlap();
    // The letters that give a line a call from `now` ("" when it has one).
    QByteArray callSteps(char now) const;
    QList<int> consolesOf(int studio, bool producersOnly) const;
    QList<int> heldUntyped(int studio) const;
    QList<int> running() const;
    bool isStopped(int id) const;

    std::mt19937_64 m_random;
    SoakLayout m_layout;
    QByteArray m_letters[SoakStation::Pods];
    // Per port, '1' while the call on it has caller data typed: typed once per call.
    QByteArray m_typed[SoakStation::Pods];
    int m_serial = 0;
    QList<SoakConsoleSetup> m_consoles;
    int m_nextId = 0;
    int m_sinceChange = 0;
    // The consoles stopped, each with the number of events still to come before its continue.
    struct Stopped {
        int id;
        int eventsLeft;
    };
    QList<Stopped> m_stopped;
    QList<SoakEvent::Kind> m_only;
};
