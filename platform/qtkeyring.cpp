/*
 * Passes keyring requests to the desktop's password store as asynchronous QtKeychain jobs. begin()
 * picks the job type for the operation, starts it and returns at once; the job's finished signal
 * later runs the lambda, which has resultOf() turn the error into a status and a text, adds the
 * password of a successful read and calls finish(). The id captured by the lambda is what ties an
 * answer to its request.
 */
#include "platform/qtkeyring.h"

#include <qt6keychain/keychain.h>

namespace {

// QtKeychain's own texts are often just "Unknown error": say what kind of failure it was.
QString failureText(const QKeychain::Job &job)
{
    QString kind;
    switch (job.error()) {
    case QKeychain::EntryNotFound:
        kind = QStringLiteral("No such entry");
        break;
    case QKeychain::CouldNotDeleteEntry:
        kind = QStringLiteral("The entry could not be removed");
        break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        kind = QStringLiteral("The password store refused access");
        break;
    case QKeychain::NoBackendAvailable:
        kind = QStringLiteral("No password store is running");
        break;
    case QKeychain::NotImplemented:
        kind = QStringLiteral("The password store cannot do this");
        break;
    default:
        kind = QStringLiteral("The password store failed");
        break;
    }
    // Both values go in with one arg() call, so a "%1" inside the store's own text is not
    // substituted.
    return QStringLiteral("%1 (%2).").arg(kind, job.errorString());
}

KeyringResult resultOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return {KeyringResult::Status::Ok, QString(), QString()};
    case QKeychain::EntryNotFound:
        return {KeyringResult::Status::NotFound, QString(), failureText(job)};
    default:
        return {KeyringResult::Status::Failed, QString(), failureText(job)};
    }
}

} // namespace

QtKeyring::QtKeyring(QString service, QObject *parent) : Keyring(std::move(service), parent) {}

void QtKeyring::begin(quint64 id, Operation operation, const QString &entry,
                      const QString &password)
{
    // Each Operation needs a case below, as setKey() uses the pointer without a check.
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Store: {
        auto *write = new QKeychain::WritePasswordJob(service(), this);
        write->setTextData(password);
        job = write;
        break;
    }
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(service(), this);
        break;
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(service(), this);
        break;
    }
    job->setKey(entry);
    // Never a password in a plain settings file.
    job->setInsecureFallback(false);
    // The job deletes itself after its answer; one that never answers stays with the keyring
    // and goes when the keyring does.
    job->setAutoDelete(true);
    // With the keyring as context object the connection ends when the keyring does, so a late
    // answer cannot reach a destroyed object.
    connect(job, &QKeychain::Job::finished, this, [this, id](QKeychain::Job *done) {
        KeyringResult result = resultOf(*done);
        // The other job types have no text to hand over, and a failed read leaves the password as
        // resultOf() set it.
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done); read && result.ok())
            result.password = read->textData();
        finish(id, result);
    });
    job->start();
}
