#pragma once

#include "console/data/callerlog.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The rows of calls that ended while their caller log could not take them: the log was there
// but could not be used now (another program held it locked, its disk was full, it could not
// be read). Each row is kept with the log it was meant for, in the order the calls ended, and
// written oldest first once that log takes rows again; a log chosen meanwhile gets none of
// them. While rows wait for a log, a missing file (deleted or moved away meanwhile) keeps them
// too.
class CallerLogBacklog {
public:
    // Writes one row into the log at `path`, as CallerLog::AddEntry does.
    using Writer = std::function<bool(const QString &path, const CallerLogEntry &entry,
                                      QString *error, CallerLog::Failure *failure)>;

    // Whether a log that failed this way is there but cannot be used now: the console keeps
    // its path, and a call that ends meanwhile is kept for it. The one rule for both.
    static bool waitsFor(CallerLog::Failure failure);
    // Whether rows kept for a log stay kept after a try that failed this way: as waitsFor, and
    // a file that went away meanwhile.
    static bool keepsFor(CallerLog::Failure failure);

    // A row given up: its log refused it for another reason (it turned read-only, it is no
    // caller log any more).
    struct Refused {
        QString path;
        QString error;
    };
    struct Pass {
        int written = 0;
        QList<Refused> refused;
    };
    // A log with rows kept: how many, why the last try failed and what it said.
    struct Waiting {
        QString path;
        int count = 0;
        CallerLog::Failure reason = CallerLog::Failure::Locked;
        QString error;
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

    // One pass over the kept rows, oldest first. A log that still cannot take them (locked,
    // full, missing) keeps its rows for the next pass, and is tried only once in the pass. A
    // row written, or refused for another reason, leaves the backlog.
    Pass flush(const Writer &write);

private:
    struct Row {
        QString path;
        CallerLogEntry entry;
    };
    struct Reason {
        CallerLog::Failure failure = CallerLog::Failure::Locked;
        QString error;
    };
    QList<Row> m_rows;
    // What the last try of each log with rows kept met.
    QHash<QString, Reason> m_reasons;
};
