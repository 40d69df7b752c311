#pragma once

#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Another program, the ordinary SQLite tool, holding a database file until release(): in
// SQLite's exclusive locking mode (`Exclusive`: nobody else reads or writes the file, as a
// program that keeps it to itself does) or inside a write transaction (`Write`: others still
// read a write-ahead-log file, their writes wait). The tool waits up to 20 s for the file.
class SqliteToolLock {
public:
    enum class Mode { Exclusive, Write };

    explicit SqliteToolLock(const QString &path, Mode mode = Mode::Exclusive)
    {
        // Windows unloaded before (their connections with them) are gone, as they are once the
        // program's own event loop has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The tool says it holds the lock by a file of its own, not by its output, which it may
        // keep in a buffer until it ends.
        marker_ = dir_.filePath(QStringLiteral("held"));
        tool_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool_.start(QStringLiteral("sqlite3"), {path});
        QByteArray script = ".bail on\n.timeout 20000\n";
        script += mode == Mode::Exclusive ? "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
                                          : "BEGIN IMMEDIATE;\n";
        // A read, so that an exclusive hold has taken the file before it says so.
        script += "SELECT count(*) FROM sqlite_master;\n.system touch '" +
                  QFile::encodeName(marker_) + "'\n";
        tool_.write(script);
    }
    ~SqliteToolLock() { release(); }
    SqliteToolLock(const SqliteToolLock &) = delete;
    SqliteToolLock &operator=(const SqliteToolLock &) = delete;

    // Waits, letting events run, until the tool holds the file; false when it could not take
    // it (it then ends).
    bool held(int timeoutMs = 30000)
    {
        // The marker's arrival wakes the wait, also in a test where nothing else happens.
        QFileSystemWatcher watcher({dir_.path()});
        return waitUntil(
                   [this] {
                       return QFile::exists(marker_) || tool_.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               QFile::exists(marker_);
    }
    // The tool ends, and its lock with it.
    void release()
    {
        if (tool_.state() == QProcess::NotRunning)
            return;
        tool_.closeWriteChannel();
        if (!tool_.waitForFinished(20000))
            tool_.kill();
        tool_.waitForFinished(20000);
    }

private:
    QTemporaryDir dir_;
    QString marker_;
    QProcess tool_;
};
