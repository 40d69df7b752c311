#pragma once

#include "tools/podsim/podsimulator.h"

#include <QByteArray>
#include <QList>
#include <functional>

// A command line longer than this is no command.
constexpr qsizetype CommandLineLimit = 4096;

// Moves every whole line out of buffer into lines (without line ends). Returns
// false, and drops the partial line, when it has grown past CommandLineLimit.
bool takeCommandLines(QByteArray &buffer, QList<QByteArray> &lines);

// The operator's side of the simulator: passes the host's bytes through the
// Pod, runs control commands, and says everything that crosses the line as
// one output line each ("RX N05", "TX N05"), so a test can wait for them.
class PodConsole {
public:
    using Sink = std::function<void(const QByteArray &)>;

    // sendToHost gets the bytes for the serial line; printLine one line of
    // output, without its line end.
    PodConsole(PodSimulator &pod, Sink sendToHost, Sink printLine);

    void hostBytes(const QByteArray &bytes);

    // One accepted command as --help lists it: its form and what it does.
    struct Usage {
        const char *form;
        const char *meaning;
    };
    // Every command command() accepts, in the order --help lists them.
    static const QList<Usage> &usages();
    // The commands' part of --help: a heading and one line per command.
    static QByteArray usageText();

    struct Result {
        QByteArray reply; // "OK", "ERR ..." or "STATUS ..."; empty for a blank line
        bool quit = false;
    };
    // One command line: ring NN, state NN L, key CC, send TEXT, garbage N,
    // silent on|off, lose NN, dump, quit. Ports are 1-based here, as the operator
    // counts them.
    Result command(const QByteArray &line);

private:
    Result send(const QByteArray &bytes);
    int portArgument(const QByteArray &text) const;

    PodSimulator &m_pod;
    Sink m_sendToHost;
    Sink m_printLine;
};
