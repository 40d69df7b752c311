#include "console/data/backloglock.h"

#include "console/data/backlogfile.h"

#include "platform/lockfilejudge.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file holds a process number, a program, a host name and the machine's ids, a line each:
// a few dozen bytes.
constexpr off_t MaxLockFileSize = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

using LockFileJudge::Look;
using LockFileJudge::programOf;

// Why the lock file seen in `look` is nobody's, as the words after "The lock file <path>";
// empty when it names a console of this user on this computer, whose process number goes to
// *pid.
QString nobodysBecause(const Look &look, qint64 *pid)
{
    if (look.status.st_uid != ::geteuid())
        return QStringLiteral("is another user's file");
    if (look.status.st_nlink > 1)
        return QStringLiteral("is one of %1 names of one file, not a lock of its own")
            .arg(qulonglong(look.status.st_nlink));
    if (look.bytes.trimmed().isEmpty())
        return QStringLiteral("is empty");
    const LockFileJudge::Holder holder = LockFileJudge::holderOf(look.bytes);
    *pid = holder.pid;
    if (!holder.named)
        return QStringLiteral("names no process");
    if (holder.program != programOf(QStringLiteral("self")))
        return QStringLiteral("is a lock of another program (\"%1\")").arg(holder.program.left(64));
    switch (LockFileJudge::computerOf(holder.host, holder.machine)) {
    case LockFileJudge::Computer::OtherHost:
        return QStringLiteral("is a lock of the computer \"%1\"").arg(holder.host.left(64));
    case LockFileJudge::Computer::OtherMachine:
        return QStringLiteral("is a lock of another computer (machine id %1)")
            .arg(QString::fromLatin1(holder.machine.left(64)));
    case LockFileJudge::Computer::This:
        break;
    }
    return {};
}

QString deleteAdvice(const QString &path)
{
    return QStringLiteral("If no Cuebird runs in %1, delete the lock file: the calls kept in %2 "
                          "are then written to their caller log at the next start.")
        .arg(QFileInfo(path).absolutePath(), path);
}

} // namespace

BacklogLock::Outcome BacklogLock::take(const QString &path, std::unique_ptr<QLockFile> *lock,
                                       QStringList *problems)
{
    const QString lockPath = path + QStringLiteral(".lock");
    QString nobodys;
    bool mayBeRunning = false;
    struct stat status {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            nobodys = QStringLiteral("is not a regular file");
        } else if (status.st_size > MaxLockFileSize) {
            nobodys =
                QStringLiteral("is larger than any lock (%1 bytes)").arg(qint64(status.st_size));
        } else {
            const Look look = LockFileJudge::lookAt(lockPath, MaxLockFileSize);
            if (look.openError == ENOENT) {
                // Gone meanwhile: the lock below is made afresh.
            } else if (look.openError != 0) {
                problems->append(
                    QStringLiteral("The lock file %1 cannot be read (%2): whether a "
                                   "running Cuebird holds it cannot be told, so the "
                                   "calls kept in %3 are left there. %4")
                        .arg(lockPath, systemError(look.openError), path, deleteAdvice(path)));
                return Outcome::NotTaken;
            } else if (look.hold == Look::Held) {
                return Outcome::Busy;
            } else {
                qint64 pid = 0;
                nobodys = nobodysBecause(look, &pid);
                const bool runs = nobodys.isEmpty() && LockFileJudge::programRuns(
                                                           pid, programOf(QStringLiteral("self")));
                // A process of this program that does not hold the file's lock holds no lock
                // by it: the number is another run's, or the file a copy of another folder's.
                if (runs && look.hold == Look::Free)
                    nobodys = QStringLiteral("names process %1, which does not hold it").arg(pid);
                mayBeRunning = runs;
            }
        }
    }
    if (!nobodys.isEmpty()) {
        QString why;
        const QString aside = BacklogFile::moveAside(lockPath, &why);
        if (aside.isEmpty()) {
            problems->append(QStringLiteral("The lock file %1 %2, so no console holds %3, but it "
                                            "cannot be moved aside (%4): the calls kept in %3 are "
                                            "left there. %5")
                                 .arg(lockPath, nobodys, path, why, deleteAdvice(path)));
            return Outcome::NotTaken;
        }
        problems->append(QStringLiteral("The lock file %1 %2, so no console held %3. The lock "
                                        "file was moved aside as %4. Nothing was lost: the calls "
                                        "kept in %3 are taken up as usual, and %4 may be deleted.")
                             .arg(lockPath, nobodys, path, aside));
    }
    auto taken = std::make_unique<QLockFile>(lockPath);
    // Held as long as its console runs, however long that is.
    taken->setStaleLockTime(0);
    if (taken->tryLock(0)) {
        *lock = std::move(taken);
        return Outcome::Held;
    }
    switch (taken->error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        break;
    case QLockFile::PermissionError:
        problems->append(
            QStringLiteral("The lock file %1 cannot be made: permission denied.").arg(lockPath));
        return Outcome::FolderRefuses;
    case QLockFile::UnknownError:
        problems->append(QStringLiteral("The lock file %1 cannot be made (the disk may be full).")
                             .arg(lockPath));
        return Outcome::FolderRefuses;
    }
    // Taken by a console that started at this moment, or the running console it names.
    if (mayBeRunning || !nobodys.isEmpty() || LockFileJudge::lookAt(lockPath).hold == Look::Held)
        return Outcome::Busy;
    problems->append(QStringLiteral("The lock file %1 names no running Cuebird but cannot be "
                                    "taken over, so the calls kept in %2 are left there. %3")
                         .arg(lockPath, path, deleteAdvice(path)));
    return Outcome::NotTaken;
}
