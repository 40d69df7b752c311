/*
 * Holds caller log rows in one list across all logs, with the last failure of each log kept beside
 * it by path. Rows enter at the back through keep and keepBehind, or at the front through restore,
 * and leave when flush hands them to a writer that succeeds. Logs that fail are held back until
 * the pass is over, so a pass may span several flush calls. A reason stays only while its log has
 * rows.
 */
#include "console/data/callerlogbacklog.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

bool CallerLogBacklog::waitsFor(CallerLog::Failure failure)
{
    return failure == CallerLog::Failure::Locked || failure == CallerLog::Failure::DiskFull ||
           failure == CallerLog::Failure::Unreadable;
}

bool CallerLogBacklog::refusesForGood(CallerLog::Failure failure)
{
    // ReadOnly is in neither this rule nor waitsFor, so rows of a read-only log stay with it when
    // another log is chosen.
    return failure == CallerLog::Failure::Missing || failure == CallerLog::Failure::Refused;
}

void CallerLogBacklog::append(const QString &path, const CallerLogEntry &entry)
{
    m_rows.append({path, entry, ++m_lastId});
}

void CallerLogBacklog::keep(const QString &path, const CallerLogEntry &entry,
                            CallerLog::Failure reason, const QString &error)
{
    append(path, entry);
    m_reasons.insert(path, {reason, error});
}

void CallerLogBacklog::keepBehind(const QString &path, const CallerLogEntry &entry)
{
    // The log's reason is left as it is: no try was made for this row.
    append(path, entry);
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
    QList<Row> restored;
    for (const Row &row : rows) {
        if (!m_reasons.contains(row.path))
            m_reasons.insert(row.path, {reason, error});
        // Rows get fresh ids, as those of an earlier run could equal ids given in this one. An id
        // therefore tells rows apart but not their order.
        restored.append({row.path, row.entry, ++m_lastId});
    }
    m_rows = restored + m_rows;
}

bool CallerLogBacklog::moveAllTo(const QString &path)
{
    bool moved = false;
    std::optional<Reason> reason;
    if (m_reasons.contains(path))
        reason = m_reasons.value(path);
    for (Row &row : m_rows) {
        // A log without a recorded reason reads as Locked here, so its rows stay.
        if (row.path == path || !refusesForGood(m_reasons.value(row.path).failure))
            continue;
        if (!reason)
            reason = m_reasons.value(row.path);
        row.path = path;
        moved = true;
    }
    if (!moved)
        return false;
    // A log whose rows all went has no reason left; the chosen one keeps its own, or the first
    // moved row's until a try says more.
    for (auto it = m_reasons.begin(); it != m_reasons.end();) {
        if (it.key() != path && waiting(it.key()) == 0)
            it = m_reasons.erase(it);
        else
            ++it;
    }
    m_reasons.insert(path, *reason);
    // If the chosen log already failed in the pass under way, the moved rows still get a try in
    // it.
    m_held.remove(path);
    return true;
}

CallerLogBacklog::Pass CallerLogBacklog::flush(const Writer &write, int most,
                                               const std::function<void(const Row &)> &written)
{
    Pass pass;
    // Rows are taken off the front as they are written; a row kept meanwhile (a writer that
    // lets events run) waits behind them.
    qsizetype at = 0;
    while (at < m_rows.size()) {
        // A copy, since the writer may let events run that change the list.
        const Row row = m_rows.at(at);
        if (m_held.contains(row.path)) {
            ++at;
            continue;
        }
        // Checked after the held logs are skipped, so a pass with only held rows left still counts
        // as over. With most = 2 and rows A1 B1 A2 A3, B failing, this call writes A1 and A2 and
        // stops at A3; the next skips B1, writes A3 and ends the pass.
        if (most >= 0 && pass.written >= most) {
            pass.over = false;
            break;
        }
        QString error;
        CallerLog::Failure failure = CallerLog::Failure::Refused;
        if (write(row.path, row.entry, &error, &failure)) {
            // Found again by id, as its position may have shifted during the write.
            const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                         [&](const Row &kept) { return kept.id == row.id; });
            if (it != m_rows.end())
                m_rows.erase(it);
            ++pass.written;
            if (!pass.took.contains(row.path))
                pass.took.append(row.path);
            if (written)
                written(row);
        } else {
            m_held.insert(row.path);
            m_reasons.insert(row.path, {failure, error});
            ++at;
        }
    }
    if (pass.over)
        m_held.clear();
    // A log without rows left has no reason to keep.
    for (auto it = m_reasons.begin(); it != m_reasons.end();) {
        if (waiting(it.key()) == 0)
            it = m_reasons.erase(it);
        else
            ++it;
    }
    return pass;
}
