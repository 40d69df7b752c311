#pragma once

#include "console/data/callerlog.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// The rows of calls that ended while another program held their caller log locked. Each row is
// kept with the log it was meant for, in the order the calls ended, and written oldest first
// once that log takes rows again; a log chosen meanwhile gets none of them.
class CallerLogBacklog {
public:
    // Writes one row into the log at `path`, as CallerLog::AddEntry does.
    using Writer = std::function<bool(const QString &path, const CallerLogEntry &entry,
                                      QString *error, bool *locked)>;

    // A row given up: its log refused it for another reason than a lock (the file went away,
    // it turned read-only, it is no caller log any more).
    struct Refused {
        QString path;
        QString error;
    };
    struct Pass {
        int written = 0;
        QList<Refused> refused;
    };

    void keep(const QString &path, const CallerLogEntry &entry);
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The rows kept for the log at `path`.
    int waiting(const QString &path) const;
    // Every log with rows kept, and how many, in the order their first row was kept.
    QList<QPair<QString, int>> waitingLogs() const;

    // One pass over the kept rows, oldest first. A log that is still locked keeps its rows for
    // the next pass, and is tried only once in the pass (one short wait per log). A row
    // written, or refused for another reason, leaves the backlog.
    Pass flush(const Writer &write);

private:
    QList<QPair<QString, CallerLogEntry>> m_rows;
};
