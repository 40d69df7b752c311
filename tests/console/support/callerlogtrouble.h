#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// What keeps a caller log from being read or written, made for real: a small disk of the test's
// own that fills or turns read-only, a lock that another connection holds, and a folder that
// the test's own user cannot search.

// Puts the log at `log` in journal mode `mode` (e.g. "DELETE", "WAL"); true when it took.
inline bool setJournal(const QString &log, const QString &mode)
{
    bool set = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        db.setDatabaseName(log);
        QSqlQuery query(db);
        set = db.open() && query.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode)) &&
              query.next() && query.value(0).toString().compare(mode, Qt::CaseInsensitive) == 0;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    return set;
}

// A small disk of the test's own: a tmpfs mounted on a temporary folder (1 MiB, and at most
// `files` files when given), which a filler file fills to the last byte or empty files fill to
// the last file.
class SmallDisk {
public:
    explicit SmallDisk(int files = 0)
    {
        m_options = "size=1m";
        if (files > 0)
            m_options += ",nr_inodes=" + QByteArray::number(files);
        m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(),
                                               "tmpfs", 0, m_options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    // Mounts the disk again read-only, or writable; true when it took.
    bool setReadOnly(bool readOnly) const
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0), m_options.constData()) == 0;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes the filler until the disk takes no byte more.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
        return QStorageInfo(m_dir.path()).bytesAvailable() == 0;
    }
    bool free() const { return QFile::remove(path(QStringLiteral("filler"))); }

    // Makes empty files until the disk takes no file more.
    bool fillFiles()
    {
        for (;;) {
            const QString name = path(QStringLiteral("empty%1").arg(m_emptyFiles));
            const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                break;
            ::close(fd);
            ++m_emptyFiles;
        }
        struct statvfs disk {};
        return ::statvfs(QFile::encodeName(m_dir.path()).constData(), &disk) == 0 &&
               disk.f_favail == 0;
    }
    bool freeFiles()
    {
        bool removed = true;
        for (; m_emptyFiles > 0; --m_emptyFiles)
            removed =
                QFile::remove(path(QStringLiteral("empty%1").arg(m_emptyFiles - 1))) && removed;
        return removed;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_options;
    bool m_mounted = false;
    int m_emptyFiles = 0;
};

// Another connection holding the log locked inside a write transaction until release(). In a
// log with a rollback journal that keeps every other connection from reading it too; in a log
// with a write-ahead log others still read it, unless `exclusiveMode` holds it in SQLite's
// exclusive locking mode, as a program that keeps the file to itself does.
class LogLock {
public:
    explicit LogLock(const QString &path, bool exclusiveMode = false)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        m_held = db.open();
        if (m_held && exclusiveMode)
            m_held = QSqlQuery(db).exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        m_held = m_held && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~LogLock() { release(); }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (!QSqlDatabase::contains(Name))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(Name, false);
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(Name);
        m_held = false;
    }

private:
    inline static const QString Name = QStringLiteral("log-lock");
    bool m_held = false;
};

// The test's own file accesses (the console's in the test included) made as another user for
// the object's life: root passes every permission check, so a folder without search
// permission stops only another user. Files and folders made meanwhile belong to that user.
class AsOtherUser {
public:
    AsOtherUser()
    {
        ::setfsuid(Nobody);
        // An id that cannot be set leaves it as it is and answers the one in force.
        m_active = ::setfsuid(uid_t(-1)) == Nobody;
    }
    ~AsOtherUser() { ::setfsuid(0); }
    AsOtherUser(const AsOtherUser &) = delete;
    AsOtherUser &operator=(const AsOtherUser &) = delete;

    bool active() const { return m_active; }

private:
    static constexpr uid_t Nobody = 65534;
    bool m_active = false;
};
