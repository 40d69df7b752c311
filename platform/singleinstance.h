#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The previous-instance test: a lock file named after the program, in the
// user's runtime directory (one copy per login) or in a directory given (one
// copy per folder). A lock left behind by a process that has died is taken
// over; a live holder keeps it however long it runs.
class SingleInstance {
public:
    // `name` defaults to the application name, `directory` to the user's
    // runtime directory (the temporary directory when there is none).
    explicit SingleInstance(const QString &name = {}, const QString &directory = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the lock (or already held it); false when
    // another live process or object holds it.
    bool tryLock();
    // Gives the lock up (its file goes); safe when it is not held.
    void unlock();
    // The last tryLock() failed because another live process or object holds the lock, not
    // because the lock file could not be made.
    bool heldElsewhere() const;
    QString lockFilePath() const;
    // Why the last tryLock() failed, for the operator: the running holder (its process
    // number) or the reason the lock file could not be made. Empty while nothing failed.
    QString refusal() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
