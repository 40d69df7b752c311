#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The previous-instance test: a lock file named after the program, in the
// user's runtime directory (one copy per login) or in a directory given (one
// copy per folder). Only a live holder on this machine keeps the lock. What
// names no such holder is left over and replaced: a lock of a process that has
// died or is another program, a file that names no process (empty, damaged,
// unreadable), a link (the link goes, never what it points to), a pipe or other
// special file. A directory in its place, a lock of another computer (which
// cannot be checked from here) and a leftover that cannot be removed are
// refused with what is wrong and how to clear it.
class SingleInstance {
public:
    // `name` defaults to the application name, `directory` to the user's
    // runtime directory (the temporary directory when there is none).
    explicit SingleInstance(const QString &name = {}, const QString &directory = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the lock (or already held it).
    bool tryLock();
    // Gives the lock up (its file goes); safe when it is not held.
    void unlock();
    // The last tryLock() failed because something stands at the lock file's place that this
    // process may not take over (a live holder, another computer's lock, a directory, a
    // leftover it cannot remove), not because no lock file could be made there.
    bool blocked() const;
    QString lockFilePath() const;
    // Why the last tryLock() failed, for the operator: the running holder (its process
    // number), what else stands in the way and how to clear it, or the reason the lock file
    // could not be made. Empty while nothing failed.
    QString refusal() const;

private:
    enum class Step { Locked, TryAgain, Refused };
    Step takeOverOrRefuse();
    Step removeLeftover(const QString &why, bool lockFile);
    void refuse(const QString &why, bool blocked);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QString m_refusal;
    bool m_blocked = false;
};
