/*
 * Runs password requests against a store that a subclass provides, and sees that each open one is
 * answered by the store or by a timer, whichever comes first. A request gets a number and a record
 * in m_pending, then goes to begin(); the answer returns through finish() and the event loop to
 * deliver(). Taking the record out of m_pending is what settles a request, so whatever comes later
 * for that number finds nothing. The waiting variants wrap the same requests in a nested event
 * loop.
 */
#include "platform/keyring.h"

#include "platform/eventwait.h"

#include <QTimer>

#include <memory>

struct Keyring::Pending {
    Done done;
    QTimer *timer = nullptr;
};

Keyring::Keyring(QString service, QObject *parent) : QObject(parent), m_service(std::move(service))
{
}

// Only the records are freed here, and their callbacks go uncalled. The timers are children of
// this object and go with it.
Keyring::~Keyring()
{
    qDeleteAll(m_pending);
}

QString Keyring::entryName(const QString &user, const QString &server)
{
    return user + u'@' + server;
}

void Keyring::storePassword(const QString &user, const QString &server, const QString &password,
                            Done done)
{
    start(Operation::Store, entryName(user, server), password, std::move(done));
}

void Keyring::readPassword(const QString &user, const QString &server, Done done)
{
    start(Operation::Read, entryName(user, server), QString(), std::move(done));
}

void Keyring::removePassword(const QString &user, const QString &server, Done done)
{
    start(Operation::Remove, entryName(user, server), QString(), std::move(done));
}

KeyringResult Keyring::storePasswordAndWait(const QString &user, const QString &server,
                                            const QString &password)
{
    return waitFor([&](Done done) { storePassword(user, server, password, std::move(done)); });
}

KeyringResult Keyring::readPasswordAndWait(const QString &user, const QString &server)
{
    return waitFor([&](Done done) { readPassword(user, server, std::move(done)); });
}

KeyringResult Keyring::removePasswordAndWait(const QString &user, const QString &server)
{
    return waitFor([&](Done done) { removePassword(user, server, std::move(done)); });
}

void Keyring::start(Operation operation, const QString &entry, const QString &password, Done done)
{
    // Numbers are not reused, so a late answer cannot settle a newer request.
    const quint64 id = m_nextId++;
    auto *pending = new Pending{std::move(done), new QTimer(this)};
    pending->timer->setSingleShot(true);
    // The interval is fixed here: a later setTimeout() does not move the deadline of a request
    // already open.
    pending->timer->setInterval(m_timeoutMs);
    connect(pending->timer, &QTimer::timeout, this, [this, id] {
        deliver(
            id,
            {KeyringResult::Status::TimedOut, QString(),
             QStringLiteral("The password store did not answer within %1 ms.").arg(m_timeoutMs)});
    });
    // The record must be in place before begin(), because a store may call finish() inside it, and
    // finish() drops numbers it does not find.
    m_pending.insert(id, pending);
    pending->timer->start();
    begin(id, operation, entry, password);
}

void Keyring::finish(quint64 id, const KeyringResult &result)
{
    if (!m_pending.contains(id))
        return; // answered already (timed out)
    // Answers go out from the event loop, so a store that answers at once behaves like one
    // that answers later.
    QTimer::singleShot(0, this, [this, id, result] { deliver(id, result); });
}

void Keyring::deliver(quint64 id, const KeyringResult &result)
{
    // The time-out and a queued answer can both get here, as can two answers to one request; the
    // first takes the record and the others stop.
    Pending *pending = m_pending.take(id);
    if (!pending)
        return;
    delete pending->timer;
    // The callback is moved out and the record freed before the call, so the callback may start
    // new requests or run a nested wait without meeting a half-settled one.
    const Done done = std::move(pending->done);
    delete pending;
    if (done)
        done(result);
}

KeyringResult Keyring::waitFor(const std::function<void(Done)> &request)
{
    // Shared, because an answer could in principle still arrive after the wait gave up.
    struct Outcome {
        bool answered = false;
        KeyringResult result;
    };
    auto outcome = std::make_shared<Outcome>();
    request([outcome](const KeyringResult &result) {
        outcome->answered = true;
        outcome->result = result;
    });
    // The request's own time-out answers first; the margin only guards the wait itself.
    waitUntil([outcome] { return outcome->answered; }, m_timeoutMs + 1000);
    // Still unanswered after the margin (6000 ms in all with the default time-out), for instance
    // because the keyring was destroyed during the wait. From here on only the shared outcome is
    // used.
    if (!outcome->answered)
        return {KeyringResult::Status::TimedOut, QString(),
                QStringLiteral("The password store did not answer.")};
    return outcome->result;
}
