#include "console/link/keptcalls.h"

#include "console/data/callerdatatext.h"

#include <utility>

void KeptCalls::keep(const QString &studio, QList<Call> calls)
{
    m_studio = studio;
    m_calls.clear();
    for (Call &call : calls)
        m_calls.append(Kept{std::move(call)});
    m_placed = false;
}

void KeptCalls::forget()
{
    m_calls.clear();
    m_placed = false;
}

std::optional<KeptCalls::Call> KeptCalls::takeAtFirstPass(const QString &studio, int row,
                                                          char letter, const QString &label,
                                                          const Fields &shown)
{
    if (row < 0 || row >= m_calls.size() || !m_calls.at(row))
        return std::nullopt;
    Kept &kept = *m_calls[row];
    const Call &call = kept.call;
    const bool sameRow = studio == m_studio && call.letter != '\0' && call.letter != ' ' &&
                         letter == call.letter && label == call.label && call.record.holdsData();
    if (!sameRow) {
        m_calls[row].reset();
        return std::nullopt;
    }
    if (!SameCaller(CallerFieldsOf(call.record), shown)) {
        // Another caller's data decide it; none yet, the row waits for Linehub's.
        if (SameCaller(shown, Fields{}))
            kept.waiting = true;
        else
            m_calls[row].reset();
        return std::nullopt;
    }
    return std::exchange(m_calls[row], std::nullopt)->call;
}

void KeptCalls::firstPassDone()
{
    // Only a call whose row waits for its caller data stays; rows the pass did not reach (no
    // such row now) keep nothing.
    m_placed = true;
    bool waiting = false;
    for (std::optional<Kept> &kept : m_calls) {
        if (kept && !kept->waiting)
            kept.reset();
        waiting = waiting || kept.has_value();
    }
    if (!waiting)
        m_calls.clear();
}

std::optional<KeptCalls::Call> KeptCalls::takeOnCallerData(int row, bool fromNobody,
                                                           const Fields &data)
{
    if (!m_placed || row < 0 || row >= m_calls.size() || !m_calls.at(row))
        return std::nullopt;
    const Kept kept = *std::exchange(m_calls[row], std::nullopt);
    if (!fromNobody || !SameCaller(CallerFieldsOf(kept.call.record), data))
        return std::nullopt;
    return kept.call;
}

bool KeptCalls::SameCaller(const Fields &a, const Fields &b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (CallerDataField(a.at(k)) != CallerDataField(b.at(k)))
            return false;
    }
    return true;
}
