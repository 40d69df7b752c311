#include "platform/singleinstance.h"

#include "platform/lockfilejudge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

QString lockDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// The name becomes a file name: keep it to one path component.
QString lockFileName(QString name)
{
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("program");
    name.replace(u'/', u'_');
    name.replace(QChar(0), u'_');
    return name + QStringLiteral(".lock");
}

QString programName()
{
    return QCoreApplication::applicationName();
}

// Where the lock file's holder runs, when not on this computer: QLockFile judges a lock whose
// host name or machine id is not this machine's as another computer's, and so does this.
QString otherComputer(const QString &path, const QString &host)
{
    const LockFileJudge::Holder holder = LockFileJudge::holderOf(LockFileJudge::lookAt(path).bytes);
    const QByteArray machine = holder.named ? holder.machine : QByteArray();
    switch (LockFileJudge::computerOf(host, machine)) {
    case LockFileJudge::Computer::This:
        return {};
    case LockFileJudge::Computer::OtherHost:
        return QStringLiteral("the computer \"%1\"").arg(host);
    case LockFileJudge::Computer::OtherMachine:
        break;
    }
    // The same name, another machine: the ids tell the two apart.
    return QStringLiteral("a computer that has this computer's name \"%1\" but the machine id "
                          "%2 (this computer's is %3)")
        .arg(QSysInfo::machineHostName(), QString::fromLatin1(machine.left(64)),
             QString::fromLatin1(QSysInfo::machineUniqueId()));
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &directory)
    : m_path(QDir(directory.isEmpty() ? lockDirectory() : directory).filePath(lockFileName(name))),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // Age alone never makes a lock stale: only a holder that no longer runs does.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    if (m_lock->isLocked())
        return true;
    m_refusal.clear();
    m_blocked = false;
    // A leftover removed here may be replaced by another copy that starts at the same moment:
    // the next pass judges what stands there then.
    for (int pass = 0; pass < 3; ++pass) {
        switch (takeOverOrRefuse()) {
        case Step::Locked:
            m_refusal.clear();
            m_blocked = false;
            return true;
        case Step::Refused:
            return false;
        case Step::TryAgain:
            break;
        }
    }
    if (m_refusal.isEmpty())
        refuse(QStringLiteral("The lock file %1 could not be taken: another file keeps taking "
                              "its place.")
                   .arg(m_path),
               true);
    return false;
}

SingleInstance::Step SingleInstance::takeOverOrRefuse()
{
    // QLockFile makes only plain files, and reading anything else could wait for ever (a
    // pipe): a link or a special file in the lock's place is no lock and goes first.
    const QFileInfo standing(m_path);
    if (standing.isSymLink())
        return removeLeftover(QStringLiteral("a link, not a lock file"), false);
    if (standing.isDir()) {
        refuse(QStringLiteral("The lock file %1 is a directory, not a lock file. Remove it and "
                              "start %2 again.")
                   .arg(m_path, programName()),
               true);
        return Step::Refused;
    }
    if (standing.exists() && !standing.isFile())
        return removeLeftover(QStringLiteral("not a lock file"), false);

    // A lock of a holder on this machine that has died, or whose number has gone to another
    // program, QLockFile takes over by itself.
    if (m_lock->tryLock(0))
        return Step::Locked;
    switch (m_lock->error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        break;
    case QLockFile::PermissionError:
        refuse(QStringLiteral("Cannot make the lock file %1: permission denied.").arg(m_path),
               false);
        return Step::Refused;
    case QLockFile::UnknownError:
        refuse(QStringLiteral("Cannot make the lock file %1.").arg(m_path), false);
        return Step::Refused;
    }

    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock->getLockInfo(&pid, &host, &program)) {
        QFile file(m_path);
        if (file.exists() && !file.open(QIODevice::ReadOnly)) {
            // What it says cannot be known: it may be the live lock of another user's copy.
            refuse(QStringLiteral("The lock file %1 cannot be read (%2). If no %3 runs with it, "
                                  "delete it and start %3 again.")
                       .arg(m_path, file.errorString(), programName()),
                   true);
            return Step::Refused;
        }
        return removeLeftover(QStringLiteral("it names no process"), true);
    }
    const QString computer = otherComputer(m_path, host);
    if (!computer.isEmpty()) {
        refuse(QStringLiteral("The lock file %1 names process %2 on %3, which cannot be checked "
                              "from here. If %4 no longer runs there, delete the lock file and "
                              "start %4 again.")
                   .arg(m_path)
                   .arg(pid)
                   .arg(computer, programName()),
               true);
        return Step::Refused;
    }
    if (LockFileJudge::programRuns(pid, program)) {
        // The process it names runs, but a lock file nobody holds is not its lock: a copy of
        // its folder's lock, or a leftover whose number went to another copy.
        if (!LockFileJudge::held(m_path))
            return removeLeftover(QStringLiteral("%1 runs as process %2 but does not hold it")
                                      .arg(programName())
                                      .arg(pid),
                                  true);
        refuse(QStringLiteral("%1 is already running (process %2).").arg(programName()).arg(pid),
               true);
        return Step::Refused;
    }
    // QLockFile judged it stale too but could not remove it.
    return removeLeftover(QStringLiteral("no %1 runs as process %2").arg(programName()).arg(pid),
                          true);
}

SingleInstance::Step SingleInstance::removeLeftover(const QString &why, bool lockFile)
{
    const QByteArray native = QFile::encodeName(m_path);
    // QLockFile holds its file's own lock from the moment it makes the file, before it writes
    // what it holds: a file whose lock is held is being made or held by a running process.
    // (O_NOFOLLOW: a link put in its place meanwhile is removed, never what it points to.)
    const int fd =
        lockFile ? ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        refuse(QStringLiteral("Another running process holds the lock file %1.").arg(m_path), true);
        return Step::TryAgain;
    }
    const bool removed = ::unlink(native.constData()) == 0 || errno == ENOENT;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (removed)
        return Step::TryAgain;
    refuse(QStringLiteral("The lock file %1 is left over (%2) but cannot be removed: %3. Delete "
                          "it and start %4 again.")
               .arg(m_path, why, qt_error_string(error), programName()),
           true);
    return Step::Refused;
}

void SingleInstance::refuse(const QString &why, bool blocked)
{
    m_refusal = why;
    m_blocked = blocked;
}

void SingleInstance::unlock()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

bool SingleInstance::blocked() const
{
    return m_blocked;
}

QString SingleInstance::refusal() const
{
    return m_refusal;
}

QString SingleInstance::lockFilePath() const
{
    return m_path;
}
