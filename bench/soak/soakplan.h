#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

// The station the soak runs: a 10-line Pod (Pod 1) serving studio 1, and a 30-line Pod (Pod 2)
// shared by studio 2 (its ports 1 to 10) and studio 3 (its ports 21 to 30).
namespace SoakStation {
constexpr int Studios = 3;
constexpr int Pods = 2;
constexpr int LinesPerStudio = 10;
// The Pod of studio `studio` (1-based) and the Pod port (1-based) of its line `line` (1-based).
int podOf(int studio);
int portOf(int studio, int line);
int portsOf(int pod);
} // namespace SoakStation

// What a console of the soak is.
// Plain: a socket console of the soak's own that only reads the pushes.
enum class ConsoleKind { TcpProducer, TcpTalent, Bus, Plain };

// One step of a show or a moment of change.
struct SoakEvent {
    enum Kind {
        PodState,        // pod, port, letter: the Pod reports a line's new state
        ConsoleStart,    // console (new id), studio, kind
        ConsoleEnd,      // console
        ConsoleStop,     // console, seconds: SIGSTOP, then SIGCONT after that long
        LinehubRestart,  // Linehub ended and started again
        PodLost,         // pod, seconds: the Pod answers nothing for that long
        NextMark,        // console, studio, port: the producer marks the line as the next call
        BusFlood,        // seconds: a peer floods Linehub's bus objects with calls
        SilentPeer,      // count, seconds: a peer registers that many objects, then never reads
        Apply,           // the configuration applied at Linehub's window, nothing changed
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

    QString text() const;
    static QString kindName(Kind kind);
};

// The consoles a show starts with: one TCP producer and one TCP talent per studio, and a bus
// console of studio 1 (ids 1 on).
struct SoakConsoleSetup {
    int id = 0;
    int studio = 1;
    ConsoleKind kind = ConsoleKind::TcpTalent;
};
QList<SoakConsoleSetup> initialConsoles();

// The events of a show, drawn from a seed: the same seed gives the same events in the same
// order, whatever the programs did meanwhile. It keeps its own account of the Pods' states and
// of the consoles that run, so each event makes sense where it comes.
class SoakPlan {
public:
    explicit SoakPlan(quint64 seed);
    SoakEvent next();

    // The Pods' states as the events so far have set them: one letter per port.
    const QByteArray &podLetters(int pod) const { return m_letters[pod - 1]; }

private:
    int draw(int below);
    SoakEvent lineChange();
    SoakEvent nextMark();

    std::mt19937_64 m_random;
    QByteArray m_letters[SoakStation::Pods];
    QList<SoakConsoleSetup> m_consoles;
    int m_nextId = 0;
    int m_sinceChange = 0;
};
