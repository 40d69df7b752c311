#include "console/link/keptcalls.h"

#include "console/data/callerdatatext.h"

#include <utility>

void KeptCalls::keep(const QString &studio, QList<Call> calls)
{
    QList<Call> notBack = std::exchange(m_calls, {});
    if (studio != m_studio) {
        // The rows were read for another studio since: those calls are not to be found again.
        m_ended.append(std::move(notBack));
        notBack.clear();
    }
    m_studio = studio;
    for (Call &call : calls) {
        // Only a call the console holds caller data of can be known again, or is logged.
        if (call.letter != '\0' && call.letter != ' ' && call.record.holdsData())
            m_calls.append(std::move(call));
    }
    m_calls.append(std::move(notBack));
    m_waiting.clear();
    m_toldNone.clear();
    m_placed = false;
    m_late = false;
}

std::optional<KeptCalls::Call> KeptCalls::takeAtFirstPass(const QString &studio, int row,
                                                          char letter, const QString &label,
                                                          const Fields &shown)
{
    if (m_calls.isEmpty() || m_placed || studio != m_studio)
        return std::nullopt;
    if (SameCaller(shown, Fields{})) {
        // Linehub has said it has no caller data for the line: only the call of this row
        // whose data Linehub may have lost is known again.
        if (m_toldNone.contains(row))
            return takeOnItsRow(letter, label);
        // Linehub's caller data for the line have not come yet.
        m_waiting.insert(row);
        return std::nullopt;
    }
    return take(letter, label, shown);
}

void KeptCalls::firstPassDone()
{
    if (m_placed)
        return;
    m_placed = true;
    if (m_waiting.isEmpty())
        settle();
}

std::optional<KeptCalls::Call> KeptCalls::takeOnCallerData(int row, bool fromNobody, char letter,
                                                           const QString &label, const Fields &data)
{
    const bool none = SameCaller(data, Fields{});
    // Noted for the first pass and the late looks, which read the data themselves from the
    // rows; a row that waited is told it now, and its call may come back only late.
    if (none)
        m_toldNone.insert(row);
    else
        m_toldNone.remove(row);
    if (!m_placed || m_late)
        return std::nullopt;
    if (!m_waiting.remove(row))
        return std::nullopt;
    std::optional<Call> call;
    if (none)
        call = takeOnItsRow(letter, label);
    else if (fromNobody)
        call = take(letter, label, data);
    if (m_waiting.isEmpty())
        settle();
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

std::optional<KeptCalls::Call> KeptCalls::takeOnItsRow(char letter, const QString &label)
{
    if (label.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        if (call.dataMayBeLost && call.letter == letter && call.label == label) {
            Call taken = m_calls.takeAt(i);
            taken.giveBack = true;
            return taken;
        }
    }
    return std::nullopt;
}

void KeptCalls::settle()
{
    QList<Call> late;
    for (Call &call : m_calls) {
        if (call.dataMayBeLost && !m_late)
            late.append(std::move(call));
        else
            m_ended.append(std::move(call));
    }
    m_calls = std::move(late);
    m_late = !m_calls.isEmpty();
    if (m_late)
        m_lateUntil.setRemainingTime(LateMs);
}

std::optional<KeptCalls::Call> KeptCalls::takeLate(int row, char letter, const QString &label,
                                                   bool showsNone)
{
    if (!m_late)
        return std::nullopt;
    if (m_lateUntil.hasExpired()) {
        expireLate();
        return std::nullopt;
    }
    if (!showsNone || !m_toldNone.contains(row))
        return std::nullopt;
    std::optional<Call> call = takeOnItsRow(letter, label);
    if (m_calls.isEmpty())
        m_late = false;
    return call;
}

void KeptCalls::expireLate()
{
    if (!m_late || !m_lateUntil.hasExpired())
        return;
    m_ended.append(std::move(m_calls));
    m_calls.clear();
    m_late = false;
}

bool KeptCalls::SameCaller(const Fields &a, const Fields &b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (CallerDataField(a.at(k)) != CallerDataField(b.at(k)))
            return false;
    }
    return true;
}
