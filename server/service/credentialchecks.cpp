#include "server/service/credentialchecks.h"

#include "server/service/userlookups.h"

#include "common/trace.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

CredentialChecks::CredentialChecks(QObject *parent) : QObject(parent)
{
    pool_.setMaxThreadCount(MaxRunning);
}

CredentialChecks::~CredentialChecks()
{
    // A check under way finishes on its own copies; its answer has nobody left to go to.
    pool_.clear();
    pool_.waitForDone();
}

int CredentialChecks::waiting() const
{
    int count = 0;
    for (const OwnerQueue &queue : queues_)
        count += int(queue.jobs.size());
    return count;
}

void CredentialChecks::check(QObject *owner, const QByteArray &loginName,
                             const QByteArray &password, Done done)
{
    Job job{loginName, password, std::move(done)};
    auto queue = std::find_if(queues_.begin(), queues_.end(),
                              [owner](const OwnerQueue &q) { return q.owner == owner; });
    if (queue == queues_.end()) {
        queues_.append({++lastSerial_, QPointer<QObject>(owner), {}, false});
        queue = queues_.end() - 1;
    }
    queue->jobs.enqueue(std::move(job));
    startWaiting();
}

void CredentialChecks::startWaiting()
{
    // Owners whose object is gone leave the turn, unless a check of theirs still runs. The
    // first owner in the list that has a check waiting and none running is next.
    queues_.removeIf([](const OwnerQueue &q) { return !q.owner && !q.running; });
    while (running_ < MaxRunning) {
        const auto next = std::find_if(queues_.begin(), queues_.end(), [](const OwnerQueue &q) {
            return !q.running && !q.jobs.isEmpty();
        });
        if (next == queues_.end())
            return;
        Job job = next->jobs.dequeue();
        next->running = true;
        start(next->serial, next->owner, std::move(job));
    }
}

void CredentialChecks::start(quint64 serial, const QPointer<QObject> &owner, Job job)
{
    ++running_;
    QList<LoginCandidate> candidates;
    try {
        candidates = LoginCandidates(job.loginName);
    } catch (const std::exception &failure) {
        TraceError("ConfigModule_CheckPassDatabase", QString::fromUtf8(failure.what()));
    }
    if (candidates.isEmpty()) {
        // No account of that name: nothing to work out, but the answer still comes as an event.
        QMetaObject::invokeMethod(
            this,
            [this, serial, owner, done = std::move(job.done)] {
                answer(serial, owner, done, PasswordMatch{});
            },
            Qt::QueuedConnection);
        return;
    }
    QtConcurrent::run(&pool_, MatchPassword, job.password, candidates)
        .then(this, [this, serial, owner, done = std::move(job.done)](const PasswordMatch &match) {
            // A check that was over before this was attached would be answered right here,
            // inside the start; the answer always waits for the next pass of the loop.
            QMetaObject::invokeMethod(
                this, [this, serial, owner, done, match] { answer(serial, owner, done, match); },
                Qt::QueuedConnection);
        });
}

void CredentialChecks::answer(quint64 serial, const QPointer<QObject> &owner, const Done &done,
                              const PasswordMatch &match)
{
    --running_;
    StoreMatchedDigest(match);
    // Served: its next check goes behind every owner that waits now.
    const auto served = std::find_if(queues_.begin(), queues_.end(),
                                     [serial](const OwnerQueue &q) { return q.serial == serial; });
    if (served != queues_.end()) {
        OwnerQueue queue = std::move(*served);
        queues_.erase(served);
        queue.running = false;
        if (queue.owner && !queue.jobs.isEmpty())
            queues_.append(std::move(queue));
    }
    if (owner)
        done(match.userId);
    startWaiting();
}
