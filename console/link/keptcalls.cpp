#include "console/link/keptcalls.h"

#include "console/data/callerdatatext.h"

#include <utility>

void KeptCalls::keep(const QString &studio, QList<Call> calls)
{
    QList<Call> notBack = studio == m_studio ? std::exchange(m_calls, {}) : QList<Call>{};
    m_studio = studio;
    m_calls.clear();
    for (Call &call : calls) {
        // Only a call the console holds caller data of can be known again.
        if (call.letter != '\0' && call.letter != ' ' && call.record.holdsData())
            m_calls.append(std::move(call));
    }
    m_calls.append(std::move(notBack));
    m_waiting.clear();
    m_placed = false;
}

void KeptCalls::forget()
{
    m_calls.clear();
    m_waiting.clear();
    m_placed = false;
}

std::optional<KeptCalls::Call> KeptCalls::takeAtFirstPass(const QString &studio, int row,
                                                          char letter, const QString &label,
                                                          const Fields &shown)
{
    if (m_calls.isEmpty() || m_placed || studio != m_studio)
        return std::nullopt;
    if (SameCaller(shown, Fields{})) {
        // Linehub's caller data for the line have not come yet.
        m_waiting.insert(row);
        return std::nullopt;
    }
    return take(letter, label, shown);
}

void KeptCalls::firstPassDone()
{
    m_placed = true;
    if (m_waiting.isEmpty())
        m_calls.clear();
}

std::optional<KeptCalls::Call> KeptCalls::takeOnCallerData(int row, bool fromNobody, char letter,
                                                           const QString &label, const Fields &data)
{
    if (!m_placed || !m_waiting.remove(row))
        return std::nullopt;
    std::optional<Call> call = fromNobody ? take(letter, label, data) : std::nullopt;
    if (m_waiting.isEmpty())
        m_calls.clear();
    return call;
}

std::optional<KeptCalls::Call> KeptCalls::take(char letter, const QString &label,
                                               const Fields &data)
{
    qsizetype found = -1;
    int fitting = 0;
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        if (call.letter != letter || !SameCaller(CallerFieldsOf(call.record), data))
            continue;
        ++fitting;
        if (found < 0 || call.label == label)
            found = i;
    }
    // Two calls of the same data in the same state: only the row's own label tells them apart.
    if (found < 0 || (fitting > 1 && m_calls.at(found).label != label))
        return std::nullopt;
    return m_calls.takeAt(found);
}

bool KeptCalls::SameCaller(const Fields &a, const Fields &b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (CallerDataField(a.at(k)) != CallerDataField(b.at(k)))
            return false;
    }
    return true;
}
