#include "console/data/backloglock.h"

#include "console/data/backlogfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// The program a process runs, as QLockFile names it in its locks: the file name of its
// executable; empty when it cannot be looked up (another user's process, a process gone).
QString programOf(const QString &pid)
{
    QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (running.endsWith(QLatin1String(" (deleted)")))
        running.chop(10);
    return running.isEmpty() ? QString() : QFileInfo(running).fileName();
}

// Whether `pid` is a running `program`: a number that went to another program since does not
// count, as QLockFile judges.
bool programRuns(qint64 pid, const QString &program)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return false;
    return programOf(QString::number(pid)) == program;
}

// What a look at a lock file found, without following a link or waiting on a pipe.
struct Look {
    enum Hold { Free, Held, Unknown };
    int openError = 0; // why it could not be opened (0: it was)
    Hold hold = Unknown;
    struct stat status {};
    QByteArray bytes;
};

Look lookAt(const QString &lockPath)
{
    Look look;
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        look.openError = errno;
        return look;
    }
    if (::fstat(fd, &look.status) != 0 || !S_ISREG(look.status.st_mode)) {
        ::close(fd);
        look.openError = EINVAL;
        return look;
    }
    // The holder keeps the file's own lock for as long as it holds the lock file.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        look.hold = Look::Free;
    else if (errno == EWOULDBLOCK)
        look.hold = Look::Held;
    look.bytes.resize(MaxLockFileSize + 1);
    qsizetype got = 0;
    while (got < look.bytes.size()) {
        const ssize_t n = ::read(fd, look.bytes.data() + got, size_t(look.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    look.bytes.resize(got);
    ::close(fd);
    return look;
}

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
    const QList<QByteArray> lines = look.bytes.split('\n');
    bool number = false;
    *pid = lines.constFirst().toLongLong(&number);
    // Three whole lines at least: the process, the program, the host.
    if (!number || *pid <= 0 || lines.size() < 4)
        return QStringLiteral("names no process");
    const QString program = QString::fromUtf8(lines.at(1));
    if (program != programOf(QStringLiteral("self")))
        return QStringLiteral("is a lock of another program (\"%1\")").arg(program.left(64));
    const QString host = QString::fromUtf8(lines.at(2));
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return QStringLiteral("is a lock of the computer \"%1\"").arg(host.left(64));
    const QByteArray machine = lines.size() > 4 ? lines.at(3).trimmed() : QByteArray();
    const QByteArray thisMachine = QSysInfo::machineUniqueId();
    if (!machine.isEmpty() && !thisMachine.isEmpty() && machine != thisMachine)
        return QStringLiteral("is a lock of another computer (machine id %1)")
            .arg(QString::fromLatin1(machine.left(64)));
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
            const Look look = lookAt(lockPath);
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
                const bool runs =
                    nobodys.isEmpty() && programRuns(pid, programOf(QStringLiteral("self")));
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
    if (mayBeRunning || !nobodys.isEmpty() || lookAt(lockPath).hold == Look::Held)
        return Outcome::Busy;
    problems->append(QStringLiteral("The lock file %1 names no running Cuebird but cannot be "
                                    "taken over, so the calls kept in %2 are left there. %3")
                         .arg(lockPath, path, deleteAdvice(path)));
    return Outcome::NotTaken;
}
