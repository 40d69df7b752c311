#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// The one judge of the lock files QLockFile makes, for whoever finds one in its way: whether a
// process holds it, which process and program it names, whether that program runs and whether
// the lock is this computer's. A lock file holds the holder's process number, its program, its
// host name and its machine's id, a line each; the holder keeps the file's own lock (flock) for
// as long as it holds the lock file.
namespace LockFileJudge {

// The program a process runs, as QLockFile names it in its locks: the file name of its
// executable. `pid` is a process number or "self"; empty when it cannot be looked up (another
// user's process, a process gone).
QString programOf(const QString &pid);

// Whether `pid` is a running `program` (compared by file name): a number that went to another
// program since does not count, as QLockFile judges, and neither does a process whose program
// cannot be looked up.
bool programRuns(qint64 pid, const QString &program);

// What a look at a lock file found, without following a link or waiting on a pipe.
struct Look {
    enum Hold { Free, Held, Unknown };
    int openError = 0; // why it could not be opened (0: it was; EINVAL: no regular file)
    Hold hold = Unknown;
    struct stat status {};
    QByteArray bytes; // at most maxBytes + 1 of them
};
Look lookAt(const QString &path, qsizetype maxBytes = 4096);

// Whether a process holds the lock file's own lock; what cannot be looked at counts as held
// (it is then judged by what it says).
bool held(const QString &path);

// What a lock file says, read from its whole lines only (a line cut short says nothing): the
// process, the program and the host at least, then the machine's id.
struct Holder {
    bool named = false; // a process number above 0 and the three lines
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machine;
};
Holder holderOf(const QByteArray &bytes);

// Whose computer a lock is of, by its host name and machine id: this one's when both say
// nothing else. QLockFile judges alike.
enum class Computer { This, OtherHost, OtherMachine };
Computer computerOf(const QString &host, const QByteArray &machine);

} // namespace LockFileJudge
