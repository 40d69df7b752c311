#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &directory)
    : m_path(QDir(directory.isEmpty() ? lockDirectory() : directory).filePath(lockFileName(name))),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // Age alone never makes a lock stale: only a dead holder does.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

void SingleInstance::unlock()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

bool SingleInstance::heldElsewhere() const
{
    return m_lock->error() == QLockFile::LockFailedError;
}

QString SingleInstance::refusal() const
{
    switch (m_lock->error()) {
    case QLockFile::NoError:
        return {};
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString program;
        if (m_lock->getLockInfo(&pid, &host, &program))
            return QStringLiteral("%1 is already running (process %2).")
                .arg(QCoreApplication::applicationName())
                .arg(pid);
        return QStringLiteral("%1 is already running (lock file %2).")
            .arg(QCoreApplication::applicationName(), m_path);
    }
    case QLockFile::PermissionError:
        return QStringLiteral("Cannot make the lock file %1: permission denied.").arg(m_path);
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("Cannot make the lock file %1.").arg(m_path);
}

QString SingleInstance::lockFilePath() const
{
    return m_path;
}
