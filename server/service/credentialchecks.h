#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QThreadPool>

#include <functional>

struct PasswordMatch;

// The consoles' password checks, run off the event loop. A digest check costs a good part of a
// second of processor time; on the one event-loop thread a flood of logins would hold up every
// Pod report, push and request behind it. Here the store is read on the event loop, the digest
// is checked by a worker that touches nothing but its own copies, and the answer comes back as
// an event.
//
// Few checks run at once, and waiting checks are taken in turn across their owners (one per
// connection), so a connection that sends login after login never holds up another's login.
class CredentialChecks : public QObject {
    Q_OBJECT
public:
    // The user id of the account that the name and password open, or NoUserID.
    using Done = std::function<void(qint32 userId)>;

    // Checks that run at the same time.
    static constexpr int MaxRunning = 2;

    explicit CredentialChecks(QObject *parent = nullptr);
    ~CredentialChecks() override;

    // Queues a check for `owner`. `done` runs later from the event loop, never inside this
    // call, and not at all once `owner` is gone. An owner's checks are answered in the order
    // they were asked.
    void check(QObject *owner, const QByteArray &loginName, const QByteArray &password, Done done);

    int running() const { return running_; }
    int waiting() const;

private:
    struct Job {
        QByteArray loginName;
        QByteArray password;
        Done done;
    };
    struct OwnerQueue {
        quint64 serial = 0; // tells the queue apart from a later owner at the same address
        QPointer<QObject> owner;
        QQueue<Job> jobs;
        bool running = false; // one check of an owner at a time keeps its answers in order
    };

    void startWaiting();
    void start(quint64 serial, const QPointer<QObject> &owner, Job job);
    // From the event loop: stores a digest that replaces a clear password, answers `done`
    // and starts what waits.
    void answer(quint64 serial, const QPointer<QObject> &owner, const Done &done,
                const PasswordMatch &match);

    QThreadPool pool_;
    // Owners with checks waiting or running, in turn order: an owner goes to the end when it
    // first asks and each time one of its checks is answered.
    QList<OwnerQueue> queues_;
    int running_ = 0;
    quint64 lastSerial_ = 0;
};
