/*
 * Keeps the ledger of a run's faults, keyed by what is wrong and not by event. For each event
 * fresh has to be asked before close: close opens the new keys, after which fresh no longer
 * returns them. The lines for ended and still open faults share one wording.
 */
#include "bench/soak/soakfaults.h"

#include <QSet>

QList<Finding> findings(const QStringList &texts)
{
    QList<Finding> out;
    for (const QString &text : texts)
        out.append({text, text});
    return out;
}

QList<Finding> FaultLog::fresh(const QList<Finding> &found) const
{
    QList<Finding> out;
    QSet<QString> seen;
    for (const Finding &f : found) {
        // The second test drops a key found twice in one look; the first finding's text is the one
        // returned.
        if (!m_open.contains(f.key) && !seen.contains(f.key)) {
            seen.insert(f.key);
            out.append(f);
        }
    }
    return out;
}

namespace {

// The fault's first line (how a program ended was told in full when it broke) and its events.
QString span(const QString &fullText, int first, int last)
{
    const QString text = fullText.section(u'\n', 0, 0);
    return first == last ? QStringLiteral("%1, at event %2").arg(text).arg(first)
                         : QStringLiteral("%1, over events %2-%3").arg(text).arg(first).arg(last);
}

} // namespace

QStringList FaultLog::close(int event, const QList<Finding> &found)
{
    QSet<QString> keys;
    for (const Finding &f : found) {
        keys.insert(f.key);
        auto it = m_open.find(f.key);
        if (it == m_open.end()) {
            // Found after events 7 to 9 and gone after 10, a fault reads "over events 7-9". A key
            // that returns after its fault ended is counted again.
            m_open.insert(f.key, {f.text, event, event});
            ++m_count;
        } else {
            it->last = event;
            it->text = f.text;
        }
    }
    QStringList ended;
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        ended << span(it->text, it->first, it->last);
        // erase gives the next entry, so this path must not advance the iterator too.
        it = m_open.erase(it);
    }
    return ended;
}

QStringList FaultLog::stillOpen() const
{
    QStringList out;
    for (const Open &o : m_open)
        out << span(o.text, o.first, o.last) + QStringLiteral(" and to the end");
    return out;
}

QString counted(qint64 count, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}
