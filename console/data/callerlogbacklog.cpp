#include "console/data/callerlogbacklog.h"

#include <QSet>

#include <algorithm>
#include <utility>

bool CallerLogBacklog::waitsFor(CallerLog::Failure failure)
{
    return failure == CallerLog::Failure::Locked || failure == CallerLog::Failure::DiskFull ||
           failure == CallerLog::Failure::Unreadable;
}

void CallerLogBacklog::keep(const QString &path, const CallerLogEntry &entry,
                            CallerLog::Failure reason, const QString &error)
{
    m_rows.append({path, entry});
    m_reasons.insert(path, {reason, error});
}

void CallerLogBacklog::keepBehind(const QString &path, const CallerLogEntry &entry)
{
    m_rows.append({path, entry});
}

int CallerLogBacklog::waiting(const QString &path) const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [&](const Row &row) { return row.path == path; }));
}

QList<CallerLogBacklog::Waiting> CallerLogBacklog::waitingLogs() const
{
    QList<Waiting> logs;
    for (const Row &row : m_rows) {
        auto it = std::find_if(logs.begin(), logs.end(),
                               [&](const Waiting &log) { return log.path == row.path; });
        if (it == logs.end()) {
            const Reason reason = m_reasons.value(row.path);
            logs.append({row.path, 1, reason.failure, reason.error});
        } else {
            ++it->count;
        }
    }
    return logs;
}

void CallerLogBacklog::restore(const QList<Row> &rows, CallerLog::Failure reason,
                               const QString &error)
{
    for (const Row &row : rows) {
        if (!m_reasons.contains(row.path))
            m_reasons.insert(row.path, {reason, error});
    }
    m_rows = rows + m_rows;
}

bool CallerLogBacklog::moveAllTo(const QString &path)
{
    bool moved = false;
    Reason reason = m_reasons.value(path);
    for (Row &row : m_rows) {
        if (row.path == path)
            continue;
        if (!m_reasons.contains(path))
            reason = m_reasons.value(row.path);
        row.path = path;
        moved = true;
    }
    m_reasons.clear();
    if (!m_rows.isEmpty())
        m_reasons.insert(path, reason);
    return moved;
}

CallerLogBacklog::Pass CallerLogBacklog::flush(const Writer &write)
{
    Pass pass;
    QSet<QString> held;
    // Taken out first: a writer that lets events run may see rows kept meanwhile, which then
    // wait behind these.
    const QList<Row> rows = std::exchange(m_rows, {});
    QList<Row> kept;
    for (const Row &row : rows) {
        if (held.contains(row.path)) {
            kept.append(row);
            continue;
        }
        QString error;
        CallerLog::Failure failure = CallerLog::Failure::Refused;
        if (write(row.path, row.entry, &error, &failure)) {
            ++pass.written;
            if (!pass.took.contains(row.path))
                pass.took.append(row.path);
        } else {
            held.insert(row.path);
            m_reasons.insert(row.path, {failure, error});
            kept.append(row);
        }
    }
    m_rows = kept + m_rows;
    // A log without rows left has no reason to keep.
    for (auto it = m_reasons.begin(); it != m_reasons.end();) {
        if (waiting(it.key()) == 0)
            it = m_reasons.erase(it);
        else
            ++it;
    }
    return pass;
}
