#pragma once

#include "console/data/callerlog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The rows of calls that ended while their caller log could not take them: the log was there
// but could not be used now (another program held it locked, its disk was full, it could not
// be read), or a log that took rows before refused them now, for whatever reason. Each row is
// kept with the log it was meant for, in the order the calls ended, and written oldest first
// once that log takes rows again. A kept row is never given up by a failed try: only the
// user's choice of another log moves the rows to the log chosen.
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
    };
    // A log with rows kept: how many, why the last try failed and what it said.
    struct Waiting {
        QString path;
        int count = 0;
        CallerLog::Failure reason = CallerLog::Failure::Locked;
        QString error;
    };
    // A kept row and the log it is meant for.
    struct Row {
        QString path;
        CallerLogEntry entry;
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
    // The user chose the log at `path`: every kept row goes to it, in the order kept. True when
    // a row changed its log.
    bool moveAllTo(const QString &path);

    // One pass over the kept rows, oldest first. A log that cannot take them keeps its rows
    // for the next pass, whatever the reason, and is tried only once in the pass. A row
    // written leaves the backlog.
    Pass flush(const Writer &write);

private:
    struct Reason {
        CallerLog::Failure failure = CallerLog::Failure::Locked;
        QString error;
    };
    QList<Row> m_rows;
    // What the last try of each log with rows kept met.
    QHash<QString, Reason> m_reasons;
};
