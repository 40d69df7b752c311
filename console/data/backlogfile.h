#pragma once

#include "console/data/callerlogbacklog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// The caller log's backlog on disk: the calls kept for a caller log that could not take them, as
// a file in the console's start folder, so that an exit, a crash or a kill leaves them for the
// next start. Each console running in the folder has a file of its own, held by a lock file
// beside it while it runs: "KeptCalls.json" for the first, "KeptCalls-2.json", "KeptCalls-3.json"
// and so on for consoles started while the earlier ones run. The file is written whole (a
// temporary file that replaces the old one) each time calls are kept, and each call written to
// its log is marked written in place at once, so a crash writes at most the call in hand again.
// It is removed once none is kept. It is a JSON object:
//   {"format": "Cuebird kept calls 2",
//    "calls": [{"written": 0, "log": "<path of the caller log>", "fields": [<14 texts>]}, ...]}
// in the order the calls ended; "written" is 0 or 1 (a call already in its log); the fields are
// those of "Caller Records" in field order, each byte of the console's single-byte text as the
// character of the same number (U+0000-U+00FF). Files of the first format ("Cuebird kept calls
// 1", the calls without "written") are read too.
class BacklogFile {
public:
    BacklogFile();
    ~BacklogFile();
    BacklogFile(const BacklogFile &) = delete;
    BacklogFile &operator=(const BacklogFile &) = delete;

    // The file of the `slot`th console in the folder `directory` (1 for the first).
    static QString pathIn(const QString &directory, int slot = 1);
    // At most this many consoles keep calls in one folder.
    static constexpr int MaxSlots = 99;
    // No backlog comes near this size (tens of thousands of calls); a larger file is no
    // backlog of this console.
    static constexpr qint64 MaxSize = qint64(64) << 20;

    // What the start found in the folder: the calls to write, in order, and what the user is
    // told (a file that was moved aside, or left because it cannot be read, rewritten or
    // removed now).
    struct TakeUp {
        QList<CallerLogBacklog::Row> rows;
        QStringList problems;
    };
    // Takes this console's own file in `directory` (the first one nobody holds) and the calls
    // of every file there that nobody holds: its own first, then the others in their order,
    // each other file removed once its calls are in this console's file. A file that cannot be
    // rewritten or removed is left and its calls not taken, so they are never written twice.
    TakeUp claim(const QString &directory);
    // This console's file; empty while none is held.
    QString path() const { return m_path; }
    // Whether a claim was made (held or not).
    bool claimed() const { return m_claimed; }

    // Writes `rows` to this console's file (removes it when there are none). False with the
    // reason in *error when the file cannot be written; the old file then stays as it was.
    bool save(const QList<CallerLogBacklog::Row> &rows, QString *error);
    // Marks the row `id` of the last save written, in place. False with the reason in *error
    // when the mark cannot be made (the next save leaves the row out all the same).
    bool markWritten(quint64 id, QString *error);

    // What a look at a file of kept calls found.
    enum class Read {
        Calls,      // the calls still to write (none when there is no file)
        Unreadable, // it cannot be read now: it stays as it is
        Foreign,    // no file of kept calls (not a regular file, too large, anything unexpected)
    };
    static Read load(const QString &path, QList<CallerLogBacklog::Row> *rows, QString *error);
    // Moves the file at `path` aside under a name not yet taken ("<name>.unreadable", then
    // "<name>.unreadable-2" and so on); the name it took, or empty with the reason in *error.
    static QString moveAside(const QString &path, QString *error);

private:
    // Writes `rows` to the file at `path`, remembering where each row's mark is.
    static bool write(const QString &path, const QList<CallerLogBacklog::Row> &rows,
                      QHash<quint64, qint64> *marks, QString *error);
    // Reads the file at `path` for the start: its calls, or why they are not taken.
    bool takeUp(const QString &path, QList<CallerLogBacklog::Row> *rows, QStringList *problems);

    QString m_path;
    bool m_claimed = false;
    std::unique_ptr<QLockFile> m_lock;
    // Where each row of the last save has its mark in the file.
    QHash<quint64, qint64> m_marks;
};
