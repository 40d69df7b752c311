#include "console/data/callerlogbacklog.h"

#include <QSet>

#include <algorithm>
#include <utility>

void CallerLogBacklog::keep(const QString &path, const CallerLogEntry &entry)
{
    m_rows.append({path, entry});
}

int CallerLogBacklog::waiting(const QString &path) const
{
    int count = 0;
    for (const auto &row : m_rows)
        count += row.first == path ? 1 : 0;
    return count;
}

QList<QPair<QString, int>> CallerLogBacklog::waitingLogs() const
{
    QList<QPair<QString, int>> logs;
    for (const auto &row : m_rows) {
        auto it = std::find_if(logs.begin(), logs.end(), [&](const QPair<QString, int> &log) {
            return log.first == row.first;
        });
        if (it == logs.end())
            logs.append({row.first, 1});
        else
            ++it->second;
    }
    return logs;
}

CallerLogBacklog::Pass CallerLogBacklog::flush(const Writer &write)
{
    Pass pass;
    QSet<QString> stillLocked;
    // Taken out first: a writer that lets events run may see rows kept meanwhile, which then
    // wait behind these.
    const QList<QPair<QString, CallerLogEntry>> rows = std::exchange(m_rows, {});
    QList<QPair<QString, CallerLogEntry>> kept;
    for (const auto &row : rows) {
        if (stillLocked.contains(row.first)) {
            kept.append(row);
            continue;
        }
        QString error;
        bool locked = false;
        if (write(row.first, row.second, &error, &locked)) {
            ++pass.written;
        } else if (locked) {
            stillLocked.insert(row.first);
            kept.append(row);
        } else {
            pass.refused.append({row.first, error});
        }
    }
    m_rows = kept + m_rows;
    return pass;
}
