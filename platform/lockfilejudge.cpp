/*
 * Gathers the evidence about a lock file: its flock state, the text in it, the process that text
 * names and the computer it came from. lookAt() takes the state and the bytes through one
 * descriptor, so both are of the same file even if the path is replaced meanwhile. Its bytes are
 * meant for holderOf(), whose fields in turn suit programRuns() and computerOf(). The functions
 * share no state, and the decision is left to the caller.
 */
#include "platform/lockfilejudge.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace LockFileJudge {

QString programOf(const QString &pid)
{
    QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // Linux adds these ten characters to the link when the executable was removed or replaced
    // while running, as an update does.
    if (running.endsWith(QLatin1String(" (deleted)")))
        running.chop(10);
    return running.isEmpty() ? QString() : QFileInfo(running).fileName();
}

bool programRuns(qint64 pid, const QString &program)
{
    // kill() takes 0 and negative numbers as process groups, and a number too large for pid_t
    // would be cut down to some other process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 delivers nothing and only tests for the process. A refusal for lack of rights still
    // means that it exists.
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return false;
    const QString running = programOf(QString::number(pid));
    return !running.isEmpty() && running == QFileInfo(program).fileName();
}

namespace {
int openLock(const QString &path)
{
    // O_CLOEXEC also keeps a program started meanwhile from inheriting the descriptor, and with it
    // a lock taken in holdOf().
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

Look::Hold holdOf(int fd)
{
    // Success means this process now has the lock itself, until the caller closes the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Look::Free;
    return errno == EWOULDBLOCK ? Look::Held : Look::Unknown;
}
} // namespace

Look lookAt(const QString &path, qsizetype maxBytes)
{
    Look look;
    const int fd = openLock(path);
    if (fd < 0) {
        look.openError = errno;
        return look;
    }
    if (::fstat(fd, &look.status) != 0 || !S_ISREG(look.status.st_mode)) {
        ::close(fd);
        look.openError = EINVAL;
        return look;
    }
    look.hold = holdOf(fd);
    // The extra byte shows an oversized file: with the limit at 4096, getting 4097 bytes means
    // there was more than allowed.
    look.bytes.resize(maxBytes + 1);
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

bool held(const QString &path)
{
    const int fd = openLock(path);
    if (fd < 0)
        return true;
    const bool isHeld = holdOf(fd) == Look::Held;
    ::close(fd);
    return isHeld;
}

Holder holderOf(const QByteArray &bytes)
{
    Holder holder;
    // "12\napp\nhost\n" splits into four pieces, the last one empty, while "12\napp\nhost" gives
    // three and is refused, since its host may be cut short. A refused text can still leave its
    // number in pid, so named has to be checked first.
    const QList<QByteArray> lines = bytes.split('\n');
    bool number = false;
    holder.pid = lines.constFirst().toLongLong(&number);
    // Three whole lines at least: the process, the program, the host.
    if (!number || holder.pid <= 0 || lines.size() < 4)
        return holder;
    holder.named = true;
    holder.program = QString::fromUtf8(lines.at(1));
    holder.host = QString::fromUtf8(lines.at(2));
    // By the same count, a fifth piece proves that the id's line was finished.
    holder.machine = lines.size() > 4 ? lines.at(3).trimmed() : QByteArray();
    return holder;
}

Computer computerOf(const QString &host, const QByteArray &machine)
{
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return Computer::OtherHost;
    const QByteArray thisMachine = QSysInfo::machineUniqueId();
    // The ids decide only when both are known; a missing one leaves the lock counted as this
    // computer's.
    if (!machine.isEmpty() && !thisMachine.isEmpty() && machine != thisMachine)
        return Computer::OtherMachine;
    return Computer::This;
}

} // namespace LockFileJudge
