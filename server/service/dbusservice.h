#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>

#include <optional>

class BusCallerGate;
class BusHealth;
class BusSerialInput;
class BusCBServerClass;

// Linehub's service on a bus: the SerialInput and CBServerClass objects and the well-known
// name that consoles (and the bus, when it starts Linehub for them) look for.
class BusService : public QObject {
    Q_OBJECT
public:
    explicit BusService(QObject *parent = nullptr);
    ~BusService() override;

    // Exports both objects, then takes the name, so a call that finds the name finds the
    // objects. False, traced, when the bus cannot be reached or another process owns the
    // name; in the second case Linehub waits in the name's queue and takes it as soon as that
    // process lets it go (traced), the objects reachable by its unique name meanwhile.
    //
    // The name is held allowing no other program to take it over. Another connection can still
    // come to own it (while a handover of Linehub's own allows that, or a program that owned it
    // before Linehub and still waits in its queue): Linehub tells the operator and the trace
    // which process took it, once, and again when the name is Linehub's once more (it waits in
    // the name's queue meanwhile).
    //
    // While it serves, the connection is watched (BusHealth): when it reads nothing for
    // seconds while input waits, Linehub replaces it by a fresh connection to the same bus
    // (`address`, or the session bus when empty), which takes the name over from it (the
    // stalled connection lets the name be taken over for that; it is never free meanwhile).
    // The consoles keep their registrations: they are called from the fresh connection once it
    // owns the name.
    //
    // A connection the bus refused, or a bus that did not answer, at the start: Linehub tries a
    // fresh connection every JoinRetryMs until one serves, and tells the operator when it has
    // joined. So it does when the connection ends while it runs (the bus daemon ended or was
    // restarted): every console on that bus left with it, and the name is asked for again on the
    // fresh connection, its holder told as at the start. Another program holding the name at the
    // start is told as a taking is (with its process), and so is the name's becoming Linehub's.
    bool start(const QDBusConnection &connection, const QString &address = {});
    static constexpr int JoinRetryMs = 5000;
    // Gives the name back and withdraws the objects.
    void stop();
    bool ownsName() const { return ownsName_; }

    // After every apply of the configuration, whatever its outcome: the service that has its
    // objects on a bus tells the consoles there that their registrations are gone (the
    // ConfigurationApplied signal of its CBServerClass object), so that each registers again.
    static void TellConfigurationApplied();

private Q_SLOTS:
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    // The bus connection has ended (the bus daemon ended or restarted): told, and a fresh
    // connection is tried every JoinRetryMs until one serves, which asks for the name again.
    void connectionEnded();

private:
    void nameAcquired(const QString &name);
    // The name is Linehub's (again).
    void ownedAgain();
    // Another connection, `owner`, holds the name: it took it from Linehub's, held it at the
    // start, or has it from the program that held it before.
    void lost(const QString &owner);
    // Tells the operator who holds the name now, once per holder, one telling at a time.
    void tellHolder();
    // `again`: the name was Linehub's before it was taken.
    void tellBack(bool again);
    // Asks the bus daemon who owns the name now, without waiting.
    void askOwner();
    // Whether `uniqueName` is one of Linehub's own connections (the serving one, the one being
    // replaced, the one replaced last).
    bool ours(const QString &uniqueName) const;
    static QDBusMessage nameRequest(uint flags);
    // Exports the objects on `connection` and watches it; false, traced, without a bus.
    bool serve(const QDBusConnection &connection, const QString &address);
    // What the bus answered to the name's request (its reply code, or nothing with `error`).
    void tookName(std::optional<uint> answer, const QString &error);
    // The connection makes no progress: a fresh one takes its place. Nothing on the way waits
    // for the bus daemon, which may be busy with the very flood that stalled the connection.
    void replaceConnection();
    void openFresh();
    void freshOpened(const QString &name, quint64 attempt);
    // Traces `why` and opens a fresh connection after a while.
    void openFreshLater(const QString &why);
    // The replaced connection gives the name up and is closed.
    void retire();
    // Withdraws the objects; `releaseName`: gives the name back and waits for the bus to
    // confirm it.
    void withdraw(bool releaseName);
    BusCallerGate *gate_;
    BusSerialInput *serialInput_;
    BusCBServerClass *serverClass_;
    BusHealth *health_;
    QString address_;
    // Fresh connections opened in the process: each has a name of its own.
    static inline int replaced_ = 0;
    // Counts the replacements begun, so that one overtaken by a stop is dropped.
    quint64 attempt_ = 0;
    QElapsedTimer replacing_;
    std::optional<QDBusConnection> connection_;
    // The stalled connection, which keeps the name until the fresh one has taken it over.
    std::optional<QDBusConnection> retiring_;
    bool ownsName_ = false;
    bool queued_ = false;
    // The name has been Linehub's since the service started.
    bool everOwned_ = false;
    // The start found no bus to serve on: fresh connections are tried until one serves.
    bool joining_ = false;
    // The connection that has taken the name from Linehub, while it holds it.
    std::optional<QString> takenBy_;
    // The loss is being told (its owner's process is asked first).
    bool tellingLoss_ = false;
    // The holder last told, while Linehub is without the name.
    std::optional<QString> toldHolder_;
    // Counts the stretches without the name that have ended.
    quint64 losses_ = 0;
    QString retired_;
    // The service whose objects are on a bus, if any.
    static inline BusService *serving_ = nullptr;
};
