#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The device side of a Pod: what it does with the bytes a host writes and
// what it sends back. No I/O here; the program around it moves the bytes.
//
// Ports are 0-based here, as they travel on the wire ("00" is port 1).
class PodSimulator {
public:
    // Start-up answer to "M". Exactly 20 bytes, so a host that reads once 20
    // bytes are waiting always gets the whole reply, even at the real line pace.
    static constexpr char MonitorReply[] = "Pod: Line monitor ON";

    // One thing received and the Pod's answer to it. `received` is a whole
    // message; understood is false for one this Pod has no use for (a port it
    // does not have) and for a run of bytes that started no message.
    struct Exchange {
        QByteArray received;
        bool understood = true;
        QByteArray answer;
    };
    static constexpr int LogLimit = 1000;
    static constexpr int GarbageLimit = 4096;

    // 1, 2 or 3 (10, 30 or 6 ports); anything else is taken as 1.
    explicit PodSimulator(int type = 1);

    static bool isValidType(int type) { return type >= 1 && type <= 3; }
    static int portCountForType(int type);

    int type() const { return m_type; }
    int portCount() const { return int(m_states.size()); }

    // State letter of a port; 0 for a port the Pod does not have.
    char state(int port) const;
    // Three characters per port, letter and port digits: "F00F01...".
    QByteArray statusString() const;

    // Bytes from the host, in any pieces; returns what the Pod answers.
    QByteArray receive(const QByteArray &bytes);
    // The same, message by message, for a caller that shows each one.
    QList<Exchange> exchange(const QByteArray &bytes);

    // What happens on the Pod side. Each returns the bytes the Pod sends
    // (empty for a port it does not have or a bad argument). These go out
    // even while silent: the operator asked for them.
    QByteArray ring(int port);
    QByteArray setState(int port, char letter);
    QByteArray key(int code);
    QByteArray raw(const QByteArray &text);
    QByteArray garbage(int count);

    // A silent Pod still acts on commands but answers nothing, not even "M".
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // The next question for `port` goes unanswered, as an answer lost on the line; each call
    // loses one more. False for a port the Pod does not have.
    bool loseAnswer(int port);

    // Switched by the host's "X" (on) and "R" (off).
    bool remoteNext() const { return m_remoteNext; }

    // Everything received, oldest first, capped at LogLimit entries.
    const QList<Exchange> &log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    enum class Phone { One, Two };

    std::optional<QByteArray> handle(const QByteArray &message);
    QByteArray report(int port) const;
    QByteArray take(int port, char letter);
    QByteArray phoneFunction(Phone phone, int code);
    int lineOnPhone(Phone phone) const;
    void record(QList<Exchange> &done, const QByteArray &received,
                const std::optional<QByteArray> &answer);
    bool validPort(int port) const { return port >= 0 && port < portCount(); }

    int m_type = 1;
    QByteArray m_states;
    QByteArray m_pending;
    int m_phoneLine[2] = {-1, -1};
    bool m_silent = false;
    QList<int> m_lose; // ports whose next questions go unanswered, once each entry
    bool m_remoteNext = false;
    QList<Exchange> m_log;
};
