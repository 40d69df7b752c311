#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class ClientCallback;

// One peer on the bus that registered callback objects (a console), as Linehub treats a TCP
// connection: one owner of everything that peer is owed, a bound, the newest state, and a clear
// end that the peer hears about.
//
// What waits for it is what it is owed, not every call made: per registered object and studio
// group the newest line-status string, the newest caller data of each line, the newest message
// and the newest next call, and the last few Pod key events. A newer value takes the place of
// an older one that has not gone yet and goes after what was owed before it, so the peer never
// gets older data after newer and what waits is bounded by the studio's size. A line-status
// string takes the place of a waiting one only where no caller data of the group were owed
// after it: the peer sees the state that ended a call (a free, a ring) before the caller data
// that Linehub emptied with it, or that were typed for the next caller, and so ends that call
// with the caller's own data; what waits stays bounded (for an object and group, one state more
// than the caller data waiting). One call is out at a time; the next goes when the peer has
// answered (or the call has failed).
//
// The one failure rule for consoles on the bus: a failed call is made again after a pause of 0
// to 200 ms with the newest value (the value it failed with where the newest waits behind what
// must go before it: a state behind caller data of its group, or caller data behind a state).
// After ten failed tries in a row (a stretch that ends when the peer has taken all it is owed)
// the peer is given up: every registration it holds goes, the operator log says "Disconnected
// Lost User" once, and the peer gets the RegistrationDropped signal. A call that got no answer while Linehub itself was behind its bus input is made again
// without counting, at most ten times in a stretch. A peer that leaves the bus loses its
// registrations at once and is not called again.
//
// What Linehub knows of a peer (its unanswered calls, its give-ups) lasts until the peer leaves
// the bus, not only while it holds a registration: each unanswered call holds a pending-reply
// place at the bus until the peer answers or leaves. Linehub's own replacement of its bus
// connection lets the places of the old connection go, and with them the count of unanswered
// calls; the give-ups last across it. A peer whose objects answer a call is never held to what
// it left unanswered before; an answer that comes after its call was counted unanswered (a busy
// machine) counts as one too, and while it may still come the peer is not failed for want of a
// place at the bus. A call that got no answer holds its place until the peer answers it or
// leaves, whatever the peer answers meanwhile: past a bound of such calls a peer is called no
// more (as a peer that never answers) and may not register until they are answered or it
// leaves. The Ping Linehub asks a peer when it may not register is answered by the
// peer's bus library, not by its objects: its answer lifts the count at most twice while no call
// to the peer's objects has been answered since, so a peer that reads and never answers holds a
// bounded number of places.
class BusConsole : public std::enable_shared_from_this<BusConsole> {
public:
    enum class Kind { Status, Key, CallerData, Message, NextCall };

    BusConsole(const QDBusConnection &connection, const QString &name);

    // The one console for a peer's bus name while anything holds it.
    static std::shared_ptr<BusConsole> forName(const QDBusConnection &connection,
                                               const QString &name);
    // The peer `name` has left the bus.
    static void Left(const QString &name);
    // Linehub's bus connection is being replaced: nothing is called until RebindAll, and what is
    // out on the old connection is made again then.
    static void HoldAll();
    // The fresh connection owns Linehub's name: every peer keeps its registrations and what it is
    // owed, and is called from it.
    static void RebindAll(const QDBusConnection &connection);
    // The service stops while a replacement is under way: nothing is held any more.
    static void EndHold() { held_ = false; }
    // The pause before a failed call is made again.
    static int pauseMs();

    QString name() const { return name_; }
    // How many registrations the peer holds now, in every studio.
    int registrations() const;
    // Whether the peer may register once more: below its bound, and not a peer that leaves
    // Linehub's calls unanswered. A peer refused for that is asked whether it reads now; once it
    // answers, it may (on a Ping answer alone, twice at most while its objects answer nothing).
    bool mayRegister();

    // The call `member`(`arguments`) is owed to `object`, registered for `group`.
    void owe(const std::shared_ptr<ClientCallback> &object, const QString &path, qint16 group,
             Kind kind, qint16 line, const QString &member, const QVariantList &arguments);

    // Nothing is out to the peer and nothing waits for it.
    bool idle() const { return !out_ && !current_ && owed_.isEmpty(); }

    // Gives the peer up: every registration goes, and unless it has left the bus it is told.
    void giveUp(const QString &why);

private:
    struct Owed {
        std::weak_ptr<ClientCallback> object;
        QString path;
        qint16 group = 0;
        Kind kind = Kind::Status;
        qint16 line = 0;
        QString member;
        QVariantList arguments;
        // Sends still to make: one per registration of the object for the group.
        int copies = 0;
        bool sameSlot(const Owed &other) const;
        // A line-status string and caller data for the same object and group: they keep the
        // order in which they were owed.
        bool keepsOrderWith(const Owed &other) const;
    };

    // Of the line-status strings waiting for `path` and `group`, one with no caller data owed
    // after it before a newer one goes: the newer takes its place.
    void mergeStates(const QString &path, qint16 group);

    // Makes the next call unless one is out or a pause runs.
    void next();
    void answered(quint64 attempt, const QDBusMessage &reply);
    void failed();
    void pause();
    // Asks the peer the bus library's Ping.
    void ask();
    // Who answers a call: the peer's objects (a push), or its bus library (the Ping).
    enum class Answerer { Object, Library };
    // Sends `message`; `onTime` gets its answer, or a NoReply error once it has waited the time
    // a call is tried. An answer after that still counts as one: the peer reads.
    void call(const QDBusMessage &message, Answerer answerer,
              std::function<void(BusConsole &, const QDBusMessage &)> onTime);
    // A call of Linehub's was answered, or went without an answer.
    void heard(bool answered, Answerer answerer);
    void dropRegistrations();
    void setUnanswered(int count);
    void setLate(int count);
    // One more call would hold one more place at the bus than the peer, or all peers, may.
    bool mayNotCall() const;
    bool forgettable() const;

    QDBusConnection connection_;
    QString name_;
    QList<Owed> owed_;
    std::optional<Owed> current_;
    quint64 tries_ = 0;
    bool out_ = false;
    bool pausing_ = false;
    bool gone_ = false;
    int failures_ = 0;
    // Calls in a row that got no answer at all: each holds a place at the bus until the peer
    // answers or leaves.
    int unanswered_ = 0;
    int giveUps_ = 0;
    // Unanswered calls in the stretch made again without counting.
    int excused_ = 0;
    // Calls counted as unanswered that still hold their places at the bus: their answer may
    // still come. They count until answered or the peer leaves, whatever else it answers.
    int late_ = 0;
    // Of those, the calls whose answer may still come in time to show that the peer reads.
    int lateYoung_ = 0;
    // Waits, uncounted, for a place at the bus or for a late answer.
    bool waitingForPlace_ = false;
    bool asking_ = false;
    quint64 asks_ = 0;
    // Times a Ping answer lifted what the peer left unanswered since its objects last answered.
    int pingLifts_ = 0;
    QElapsedTimer asked_;
    // The unanswered calls of every peer.
    static inline int heldInAll_ = 0;
    // The late calls of every peer.
    static inline int lateInAll_ = 0;
    // Linehub's bus connections so far: a call on a replaced one holds no place on the fresh one.
    static inline quint64 generation_ = 0;
    // Linehub's bus connection is being replaced.
    static inline bool held_ = false;
};
