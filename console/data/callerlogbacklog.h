#pragma once

#include "console/data/callerlog.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The rows of calls that ended while their caller log could not take them: the log was there
// but could not be used now (another program held it locked, its disk was full, it could not
// be read, it was read-only, missing or refused them), whatever the log did before. Each row is
// kept with the log it was meant for, in the order the calls ended, and written oldest first
// once that log takes rows again. A kept row is never given up by a failed try: only the
// user's choice of another log moves there the rows whose log is gone or refuses them for good.
class CallerLogBacklog {
public:
    // Writes one row into the log at `path`, as CallerLog::AddEntry does.
    using Writer = std::function<bool(const QString &path, const CallerLogEntry &entry,
                                      QString *error, CallerLog::Failure *failure)>;

    // Whether a log that failed this way is there but cannot be used now: the console keeps
    // its path, and a call that ends meanwhile is kept for it. The one rule for both.
    static bool waitsFor(CallerLog::Failure failure);

    struct Pass {
        int written = 0;
        // The logs that took a row in the pass.
        QStringList took;
        // Every row was met: the next flush starts a new pass.
        bool over = true;
    };
    // A log with rows kept: how many, why the last try failed and what it said.
    struct Waiting {
        QString path;
        int count = 0;
        CallerLog::Failure reason = CallerLog::Failure::Locked;
        QString error;
    };
    // A kept row and the log it is meant for; `id` tells it apart from every other row kept in
    // this run (the backlog gives it).
    struct Row {
        QString path;
        CallerLogEntry entry;
        quint64 id = 0;
    };

    // Keeps a row for the log at `path`; `reason` and `error` are what the last try met.
    void keep(const QString &path, const CallerLogEntry &entry, CallerLog::Failure reason,
              const QString &error);
    // Keeps a row behind those already kept for its log, which has some.
    void keepBehind(const QString &path, const CallerLogEntry &entry);
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The rows kept for the log at `path`.
    int waiting(const QString &path) const;
    // Every log with rows kept, in the order their first row was kept.
    QList<Waiting> waitingLogs() const;
    // Every kept row, oldest first.
    const QList<Row> &rows() const { return m_rows; }
    // Rows kept by an earlier run, put before any kept in this one; `reason` and `error` stand
    // for their logs until a try says more.
    void restore(const QList<Row> &rows, CallerLog::Failure reason, const QString &error);
    // The user chose the log at `path`: the rows kept for a log that is gone or refuses them
    // for good (its last try found no file, or no caller log in it) go to it, in the order
    // kept; rows whose log was only locked, full, unreadable or read-only for a moment stay
    // with it. True when a row changed its log.
    bool moveAllTo(const QString &path);
    // Whether a log that failed this way is gone or refuses rows for good, as far as the
    // console can tell: only such rows follow the user's choice of another log.
    static bool refusesForGood(CallerLog::Failure failure);

    // Writes the kept rows, oldest first, at most `most` of them (all when negative). A log that
    // cannot take them keeps its rows for the next pass, whatever the reason, and is tried only
    // once in the pass. A row written leaves the backlog and is handed to `written`. A pass
    // cut short by `most` goes on at the next call; `Pass::over` tells when it has met every
    // row.
    Pass flush(const Writer &write, int most = -1,
               const std::function<void(const Row &)> &written = {});

    // The next flush starts a new pass: every log gets its try again.
    void beginPass() { m_held.clear(); }

private:
    struct Reason {
        CallerLog::Failure failure = CallerLog::Failure::Locked;
        QString error;
    };
    void append(const QString &path, const CallerLogEntry &entry);
    QList<Row> m_rows;
    // What the last try of each log with rows kept met.
    QHash<QString, Reason> m_reasons;
    // The logs that failed in the pass under way.
    QSet<QString> m_held;
    quint64 m_lastId = 0;
};
