/*
 * Turns operator commands and bytes from the host into calls on the PodSimulator, and passes what
 * comes back to the two sinks. Both paths print the TX line before the bytes go to the serial
 * side. Callers cut their raw input with takeCommandLines and hand the lines to command one at a
 * time, acting on the quit flag themselves. Port states, silence and pending losses live in the
 * simulator, so every source of commands shares them.
 */
#include "tools/podsim/podconsole.h"

#include "tools/podsim/textescape.h"

#include <utility>

namespace {

PodConsole::Result error(const QByteArray &text)
{
    return {"ERR " + text, false};
}

} // namespace

bool takeCommandLines(QByteArray &buffer, QList<QByteArray> &lines)
{
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        lines.append(buffer.left(end));
        buffer.remove(0, end + 1);
    }
    // Only the unfinished rest is measured: 4096 bytes are kept, 4097 dropped. Lines already moved
    // out stay valid when this returns false.
    if (buffer.size() > CommandLineLimit) {
        buffer.clear();
        return false;
    }
    return true;
}

const QList<PodConsole::Usage> &PodConsole::usages()
{
    // Keep in step with command() below.
    static_assert(PodSimulator::GarbageLimit == 4096, "the garbage line names the limit");
    static const QList<Usage> list = {
        {"ring NN", "port NN rings: sends R and NN-1 in two digits (ring 1 sends R00)"},
        {"state NN L", "port NN takes state letter L (0 to z) and reports it (state 1 A: A00)"},
        {"key CC", "key CC (0 to 99) on the Pod: sends U and CC (key 5 sends U05)"},
        {"send TEXT", "sends TEXT as it is (\\r \\n \\t \\\\ \\xHH for those bytes)"},
        {"garbage N", "sends N (1 to 4096) random bytes"},
        {"silent on|off", "stops or starts answering the host"},
        {"lose NN", "leaves the host's next question for port NN unanswered"},
        {"dump", "prints \"STATUS \" and every port's state letter and digits"},
        {"quit", "ends the program"},
    };
    return list;
}

QByteArray PodConsole::usageText()
{
    QByteArray text = "Commands, one a line, on standard input (and on the --control socket,\n"
                      "whose client gets \"OK\", \"ERR <why>\" or \"STATUS ...\" for each):\n";
    // The longest form, "silent on|off", has 13 characters, so a width of 14 keeps the meanings in
    // one column.
    for (const Usage &usage : usages())
        text += "  " + QByteArray(usage.form).leftJustified(14) + ' ' + usage.meaning + '\n';
    return text + "NN is a port counted from 1 (to 10, 30 or 6 by --type); the messages\n"
                  "on the line count ports from 00.\n";
}

PodConsole::PodConsole(PodSimulator &pod, Sink sendToHost, Sink printLine)
    : m_pod(pod), m_sendToHost(std::move(sendToHost)), m_printLine(std::move(printLine))
{
}

void PodConsole::hostBytes(const QByteArray &bytes)
{
    // A silent Pod still acts on a message but gives an empty answer, so only the RX line appears.
    // Otherwise Q05 for an idle port prints "RX Q05", then "TX F05".
    for (const PodSimulator::Exchange &e : m_pod.exchange(bytes)) {
        m_printLine((e.understood ? "RX " : "IGNORED ") + escapeBytes(e.received));
        if (!e.answer.isEmpty()) {
            m_printLine("TX " + escapeBytes(e.answer));
            m_sendToHost(e.answer);
        }
    }
}

// Silence does not reach this path: it empties answers to the host only, so a ring or key still
// goes out from a silent Pod.
PodConsole::Result PodConsole::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return error("nothing to send");
    m_printLine("TX " + escapeBytes(bytes));
    m_sendToHost(bytes);
    return {"OK", false};
}

// 1-based port as typed, to the Pod's 0-based port; -1 when the Pod has no such port.
int PodConsole::portArgument(const QByteArray &text) const
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= m_pod.portCount() ? port - 1 : -1;
}

PodConsole::Result PodConsole::command(const QByteArray &line)
{
    QByteArray text = line;
    // takeCommandLines leaves the \r of a CRLF line end in place, and the send command would pass
    // it on to the host.
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    // A blank line splits into one empty word, which the empty verb below catches.
    const QList<QByteArray> words = text.simplified().split(' ');
    const QByteArray verb = words.value(0);
    const qsizetype count = words.size();
    const QByteArray portRange = "port must be 1 to " + QByteArray::number(m_pod.portCount());

    if (verb.isEmpty())
        return {};
    if (verb == "ring" && count == 2) {
        const int port = portArgument(words[1]);
        return port < 0 ? error(portRange) : send(m_pod.ring(port));
    }
    if (verb == "state" && count == 3) {
        const int port = portArgument(words[1]);
        if (port < 0)
            return error(portRange);
        // The port is already checked, so an empty report can only mean a bad letter. "state 3 H"
        // stores H for port 2 and sends H02.
        const QByteArray report = words[2].size() == 1 ? m_pod.setState(port, words[2].at(0)) : "";
        return report.isEmpty() ? error("state must be one character from 0 to z") : send(report);
    }
    if (verb == "key" && count == 2) {
        bool ok = false;
        const int code = words[1].toInt(&ok);
        const QByteArray event = ok ? m_pod.key(code) : QByteArray();
        return event.isEmpty() ? error("key code must be 0 to 99") : send(event);
    }
    if (verb == "send" && count >= 2) {
        // Everything after the word, spaces included, as the operator typed it.
        const qsizetype start = text.indexOf("send") + 5;
        // The 5 above skips the word and one blank, so a second blank typed after "send" is sent
        // as text.
        const std::optional<QByteArray> bytes = unescapeBytes(text.mid(start));
        return bytes ? send(m_pod.raw(*bytes)) : error("bad escape in text");
    }
    if (verb == "garbage" && count == 2) {
        bool ok = false;
        const int n = words[1].toInt(&ok);
        // Checked here because garbage() would quietly cut a larger count down to the limit.
        if (!ok || n < 1 || n > PodSimulator::GarbageLimit)
            return error("count must be 1 to " + QByteArray::number(PodSimulator::GarbageLimit));
        return send(m_pod.garbage(n));
    }
    if (verb == "silent" && count == 2 && (words[1] == "on" || words[1] == "off")) {
        m_pod.setSilent(words[1] == "on");
        return {"OK", false};
    }
    if (verb == "lose" && count == 2) {
        const int port = portArgument(words[1]);
        if (port < 0)
            return error(portRange);
        // Each call adds one loss and one question uses it up: "lose 3" given twice leaves the
        // next two Q02 unanswered.
        m_pod.loseAnswer(port);
        return {"OK", false};
    }
    if (verb == "dump" && count == 1)
        return {"STATUS " + m_pod.statusString(), false};
    if (verb == "quit" && count == 1)
        return {"OK", true};
    // A known verb with the wrong number of words ends here too, such as "ring" alone.
    return error("unknown command: " + escapeBytes(text.simplified()));
}
