#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// Who may use Linehub on the bus: only processes of the user Linehub runs as, or of root. A bus
// that other users can reach (a TCP address, a shared bus) must not let them drive the Pods or
// read caller data. A caller's user is asked of the bus without waiting: the first calls of a
// caller whose user is not known yet get their answer once the bus has told it (a delayed
// reply), so nothing a peer sends makes Linehub wait on the bus. What waits for that answer is
// bounded per caller and in all; past it a call is refused with LimitsExceeded. A refused
// caller gets AccessDenied and the refusal is traced.
//
// What one peer's calls make Linehub do is bounded too: past a number of calls in a second a
// peer's further calls in that second are answered at once with LimitsExceeded and not served
// (traced once per second and peer), so that a peer flooding Linehub cannot put it behind its
// bus input; a console makes a few calls a second.
class BusCallerGate : public QObject {
    Q_OBJECT
public:
    explicit BusCallerGate(QObject *parent = nullptr);

    enum class Admission { Now, Later, Refused };
    // For the bus method now running: Now when the caller may go on at once; Later when its
    // reply is delayed and `later` runs (answering the reply's leading values) once the caller's
    // user is known to be allowed; Refused when an error reply was sent.
    Admission admit(QDBusContext &context, const char *member,
                    std::function<QVariantList()> later);

    // A bus name has left the bus: what was known of it goes.
    void forget(const QString &name);
    // Linehub's bus connection was replaced: nothing of the old one is kept.
    void forgetAll();

    // Counts the bus method now running against its peer's bound: false, answered with an
    // error, past it. A method that checks before its own refusals calls it first; admit()
    // then does not count the call again.
    bool withinBound(QDBusContext &context);
    // The method counted refuses the call itself.
    void forgetCount() { counted_ = false; }

private:
    struct Waiting {
        QDBusMessage call;
        QDBusConnection connection;
        std::function<QVariantList()> later;
        const char *member;
    };
    void learned(const QString &sender, std::optional<uint> uid);
    bool counted_ = false;
    static bool allowedUid(uint uid);
    static void refuse(const QDBusConnection &connection, const QDBusMessage &call,
                       const char *member, const QString &uidText);

    QHash<QString, uint> uids_;
    QHash<QString, QList<Waiting>> waiting_;
    // Calls of each peer in the second now running.
    QHash<QString, int> calls_;
    QElapsedTimer second_;
};

// Thrown by a delayed reply's `later` (see admit) that refuses the call: the reply becomes
// this error.
struct BusCallRefused {
    QString name;
    QString message;
};

// Runs `body` for the bus method now running when the caller may use Linehub: at once, or
// later with a delayed reply (the reply then carries the result and the call's own arguments,
// as every member sends them back). `refused` is what the method answers when the caller is
// refused or its answer is delayed. `body` must not touch the QDBusContext.
template <typename Result, typename Body>
Result ServeBusCall(BusCallerGate &gate, QDBusContext &context, const char *member,
                    Result refused, Body body)
{
    switch (gate.admit(context, member, [body] { return QVariantList{QVariant::fromValue(body())}; })) {
    case BusCallerGate::Admission::Now:
        return body();
    default:
        return refused;
    }
}

template <typename Body>
void ServeBusAction(BusCallerGate &gate, QDBusContext &context, const char *member, Body body)
{
    if (gate.admit(context, member, [body] {
            body();
            return QVariantList{};
        }) == BusCallerGate::Admission::Now)
        body();
}

// Whether `name` is the caller's own bus name: its unique name, which is what a console passes.
// A console registers, unregisters and checks only its own object, so that no program on the bus
// can take another console's pushes away or send them to another studio, nor have Linehub call
// a name that is not on the bus. Needs no call to the bus. A refused caller gets an AccessDenied
// error as its reply and the refusal is traced.
bool BusCallerOwns(QDBusContext &context, const QString &name, const char *member);
