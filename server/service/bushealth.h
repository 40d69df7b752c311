#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QSocketNotifier;

// Whether Linehub keeps up with its bus connection. Four times a second it looks whether bytes
// wait unread in the connection's socket; while they do, or while a call of Linehub's waits for
// its answer, and no question is out, it asks the bus daemon a question of no cost (its id);
// the answer comes back behind whatever else waits for Linehub, in the socket and in Linehub's
// own queue. An idle Linehub asks nothing and does not look: the watch sleeps until it takes a
// message from the connection, makes a call, or bytes arrive in the connection's socket (where
// the socket cannot be found, it looks every 2 s instead).
//
// Linehub is behind its bus input while a question has waited longer than a moment and bytes
// wait unread in its socket at two looks in a row: an answer a console gave may then be waiting
// there, so a call without an answer is made again without counting (BusConsole asks, and does
// so a bounded number of times). A question that waits while nothing waits unread is a busy
// machine or a busy bus daemon: the console's answer is not in Linehub's hands.
//
// The connection is stalled when its question has waited several seconds while bytes wait
// unread in its socket and Linehub has taken no message from it (a question that waits while
// nothing waits unread is a slow bus daemon, which a fresh connection would not help): the
// library can leave its read watch off under a flood (it turns it off at its limit of received
// bytes and may turn it on again from Linehub's own thread, which Qt refuses), and then nothing
// reads the connection again. Linehub then opens a fresh connection (BusService).
class BusHealth : public QObject {
    Q_OBJECT
public:
    explicit BusHealth(QObject *parent = nullptr);
    ~BusHealth() override;

    void watch(const QDBusConnection &connection);
    void stop();

    // Linehub is, or was a moment ago, behind its bus input.
    static bool behind();
    // Linehub's thread has taken a message from its bus connection (a call, an answer, a signal).
    static void took()
    {
        ++taken_;
        wake();
    }
    // A call of Linehub's is out and waits for its answer / has its answer (or failed).
    static void callOut()
    {
        ++callsOut_;
        wake();
    }
    static void callDone() { --callsOut_; }

Q_SIGNALS:
    // Input waits and nothing is read: the connection is to be replaced.
    void stalled();
    // The connection has ended: the watch has stopped.
    void ended();

private:
    // Something happens on the connection: looked at four times a second again.
    static void wake();
    // Nothing happens: the looks stop until something does.
    void sleep();
    void tick();
    void probe();
    // Bytes waiting unread in the connection's socket, or nothing when that cannot be told
    // (traced once).
    std::optional<int> unread();

    std::optional<QDBusConnection> connection_;
    QTimer ticks_;
    // Bytes arrived in the connection's socket: enabled only while the watch sleeps.
    std::unique_ptr<QSocketNotifier> arrived_;
    QElapsedTimer asked_;
    bool asking_ = false;
    quint64 question_ = 0;
    // Since when unread bytes have waited while no message was taken.
    QElapsedTimer stillSince_;
    int lastUnread_ = 0;
    quint64 lastTaken_ = 0;
    bool tracedNoSocket_ = false;
    static inline quint64 taken_ = 0;
    static inline qint64 callsOut_ = 0;
    static inline BusHealth *watching_ = nullptr;
    static inline QElapsedTimer lastBehind_;
};
