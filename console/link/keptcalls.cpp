#include "console/link/keptcalls.h"

#include "console/data/callerdatatext.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

qint64 MonotonicNow()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

KeptCalls::KeptCalls(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = MonotonicNow;
}

qint64 KeptCalls::now() const
{
    return m_clock();
}

void KeptCalls::seen(const Moment &at)
{
    if (at.atMs >= m_seen.atMs)
        m_seen = at;
}

void KeptCalls::syncAsked(const Moment &at)
{
    // A few open requests are remembered; later ones are counted as the oldest (an older
    // moment only makes a sighting earlier).
    if (m_syncAsked.size() < 8)
        m_syncAsked.append(at);
}

std::optional<KeptCalls::Moment> KeptCalls::syncAnswered()
{
    if (m_syncAsked.isEmpty())
        return std::nullopt;
    return m_syncAsked.takeFirst();
}

void KeptCalls::connectionMade()
{
    // Requests an earlier connection sent are never answered on this one.
    m_syncAsked.clear();
    m_timesAsked = 0;
    m_timesRequests.clear();
    // The link starts from a string of its own, not Linehub's.
    m_lineLetters.clear();
}

void KeptCalls::lineState(int row, char letter)
{
    const auto known = m_lineLetters.constFind(row);
    if (known != m_lineLetters.cend() && *known != letter)
        m_changedMs.insert(row, now());
    m_lineLetters.insert(row, letter);
}

void KeptCalls::timesRequestSent(qint64 at)
{
    // A few open requests are remembered; a later one counts as the newest remembered (a
    // later moment only makes the times stale sooner).
    if (m_timesRequests.size() < 16)
        m_timesRequests.append(at);
    else
        m_timesRequests.last() = at;
}

std::optional<qint64> KeptCalls::timesRequestAnswered()
{
    if (m_timesRequests.isEmpty())
        return std::nullopt;
    return m_timesRequests.takeFirst();
}

bool KeptCalls::timesReplyIsOurs()
{
    if (m_timesAsked <= 0)
        return false;
    --m_timesAsked;
    return true;
}

KeptCalls::Looks KeptCalls::passRuns(bool firstOfLink, bool statesIn)
{
    Looks looks;
    looks.late = !firstOfLink && m_late;
    // Until the link's line states are in, the rows show the string the link started from
    // (a TCP link asks for the times before the states, and their reply arms a pass): no
    // state of Linehub's, so no kept call is looked for on them.
    if (firstOfLink && !statesIn)
        m_awaitStates = true;
    if (statesIn && (firstOfLink || m_awaitStates)) {
        m_awaitStates = false;
        looks.first = true;
    }
    return looks;
}

bool KeptCalls::armLateLook()
{
    if (!m_late || m_lateLookArmed)
        return false;
    m_lateLookArmed = true;
    return true;
}

bool KeptCalls::armTimesRead()
{
    if (!waitsForLinehub() || m_timesReadArmed)
        return false;
    m_timesReadArmed = true;
    return true;
}

void KeptCalls::keep(const QString &studio, QList<Call> calls)
{
    QList<Call> notBack = std::exchange(m_calls, {});
    if (studio != m_studio) {
        // The rows were read for another studio since: those calls are not to be found again.
        m_ended.append(std::move(notBack));
        notBack.clear();
    }
    m_studio = studio;
    const qint64 seen = m_seen.atMs >= 0 ? m_seen.atMs : now();
    for (Call &call : calls) {
        // Every call is kept until the rule decides it: one without caller data may get them
        // typed meanwhile. Only one with caller data is logged.
        if (call.letter != '\0' && call.letter != ' ') {
            if (call.seenMs < 0)
                call.seenMs = seen;
            m_calls.append(std::move(call));
        }
    }
    m_calls.append(std::move(notBack));
    m_waiting.clear();
    m_toldNone.clear();
    m_placed = false;
    m_late = false;
    m_words.clear();
    m_startedMs.clear();
    m_fresh = false;
    m_rowOfLabel.clear();
    m_awaitStates = false;
}

bool KeptCalls::holds(quint64 callNumber) const
{
    return callNumber != 0 &&
           std::any_of(m_calls.cbegin(), m_calls.cend(),
                       [&](const Call &call) { return call.callNumber == callNumber; });
}

bool KeptCalls::store(quint64 callNumber, const FieldChanges &changes)
{
    if (callNumber == 0)
        return false;
    for (Call &call : m_calls) {
        if (call.callNumber != callNumber)
            continue;
        if (!call.typed)
            call.typed = CallerFieldsOf(call.record);
        for (std::size_t k = 0; k < changes.size(); ++k) {
            if (changes.at(k))
                (*call.typed)[k] = *changes.at(k);
        }
        // Should the call end, it is logged with them.
        PutFields(call.ended, *call.typed);
        return true;
    }
    return false;
}

void KeptCalls::PutFields(CallerRecordData &record, const Fields &fields)
{
    record.Name = fields[0];
    record.Street = fields[1];
    record.City = fields[2];
    record.State = fields[3];
    record.ZipCode = fields[4];
    record.PhoneNumber = fields[5];
    record.setStation(fields[6]);
    record.setGender(fields[7]);
    record.Comments = fields[8];
    record.setUser(fields[9]);
}

bool KeptCalls::ofTheStudio(const QString &studio)
{
    if (studio == m_studio)
        return true;
    // Nothing of one studio is given to another: the calls still kept are logged as last seen.
    endAll();
    return false;
}

void KeptCalls::endAll()
{
    for (Call &call : m_calls)
        m_ended.append(std::move(call));
    m_calls.clear();
    m_waiting.clear();
    m_late = false;
}

void KeptCalls::noteTimes(const QString &studio, const QList<LineTimes::Word> &words,
                          const QList<qint64> &agesMs, qint64 askedAtMs)
{
    // Another studio's times say nothing of these calls' lines.
    if (studio != m_studio)
        return;
    // A late call whose line Linehub has read since the last times waits `LateMs` from now for
    // the line's state to reach its row.
    if (m_late) {
        for (const Call &call : std::as_const(m_calls)) {
            // What the last times said, stale or not: the line was still being read then.
            const int row = m_rowOfLabel.value(call.label, -1);
            if (row >= 0 && row < m_words.size() && m_words.at(row) == LineTimes::Word::Reading &&
                row < words.size() && words.at(row) != LineTimes::Word::Reading)
                m_lateUntilMs = now() + LateMs;
        }
    }
    m_words = words;
    m_timesAskedMs = askedAtMs;
    m_timesAnswerAgeMs = now() - askedAtMs;
    m_startedMs.clear();
    // Linehub answered after the question went, so a start counted from that moment is never
    // late by the reply's delay, nor by a console that handled the answer late. It may fall
    // before the clock's zero (a state older than the console's run).
    for (const qint64 age : agesMs)
        m_startedMs.append(age >= 0 ? std::optional<qint64>(askedAtMs - age) : std::nullopt);
    m_fresh = true;
}

std::optional<LineTimes::Word> KeptCalls::word(int row) const
{
    if (row < 0 || row >= m_words.size() || stale(row))
        return std::nullopt;
    return m_words.at(row);
}

bool KeptCalls::freshForGiveBack() const
{
    return m_timesAskedMs >= 0 && m_timesAnswerAgeMs <= FreshAnswerMs;
}

bool KeptCalls::heldUnconfirmed(int row) const
{
    return row >= 0 && row < m_words.size() &&
           m_words.at(row) == LineTimes::Word::StartUnknown && (stale(row) || !freshForGiveBack());
}

bool KeptCalls::stale(int row) const
{
    // Times asked before the line's last change say what the line held before it: an answer
    // of the old call, handled while (or after) the console saw the line go on to another.
    if (row < 0 || row >= m_words.size())
        return false;
    const auto changed = m_changedMs.constFind(row);
    return changed != m_changedMs.cend() && *changed > m_timesAskedMs;
}

bool KeptCalls::linehubRead(int row) const
{
    const std::optional<LineTimes::Word> line = word(row);
    return line != LineTimes::Word::Reading && line != LineTimes::Word::Unreadable;
}

KeptCalls::Since KeptCalls::since(int row, const Call &call) const
{
    if (word(row) != LineTimes::Word::Time || row < 0 || row >= m_startedMs.size() ||
        !m_startedMs.at(row) || call.seenMs < 0)
        return Since::Unknown;
    return *m_startedMs.at(row) > call.seenMs + ClockToleranceMs ? Since::After : Since::Before;
}

bool KeptCalls::waitsForLinehub() const
{
    if (!m_late)
        return false;
    // Nothing is decided on times older than the rows' last pass.
    if (!m_fresh)
        return true;
    return std::any_of(m_calls.cbegin(), m_calls.cend(), [this](const Call &call) {
        const int row = m_rowOfLabel.value(call.label, -1);
        return stale(row) || heldUnconfirmed(row) || word(row) == LineTimes::Word::Reading;
    });
}

std::optional<KeptCalls::Call> KeptCalls::takeAtFirstPass(const QString &studio, int row,
                                                          char letter, const QString &label,
                                                          const Fields &shown)
{
    if (m_calls.isEmpty() || !ofTheStudio(studio) || m_placed)
        return std::nullopt;
    if (!label.isEmpty())
        m_rowOfLabel.insert(label, row);
    // A row in a state no kept call had holds none of them: it waits for nothing (a line
    // without a port never gets caller data).
    if (std::none_of(m_calls.cbegin(), m_calls.cend(), [&](const Call &call) {
            return InState(call, letter, label) || MovedOn(call, letter, label);
        }))
        return std::nullopt;
    if (SameCaller(shown, Fields{})) {
        // Linehub has said it has no caller data for the line: only the call of this row
        // whose data Linehub lost is known again.
        if (m_toldNone.contains(row))
            return takeNone(row, letter, label);
        // Linehub's caller data for the line have not come yet.
        m_waiting.insert(row);
        return std::nullopt;
    }
    std::optional<Call> call = take(row, letter, label, shown);
    if (!call)
        dropChanged(row, letter, label, shown);
    return call;
}

void KeptCalls::firstPassDone()
{
    if (m_placed)
        return;
    m_placed = true;
    if (m_waiting.isEmpty())
        settle();
}

std::optional<KeptCalls::Call> KeptCalls::takeOnCallerData(const QString &studio, int row,
                                                           bool fromNobody, char letter,
                                                           const QString &label, const Fields &data)
{
    // Data pushed for a studio the calls are not of go to none of them (the change of studio
    // ends them at its first pass).
    if (studio != m_studio)
        return std::nullopt;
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
        call = takeNone(row, letter, label);
    else if (fromNobody)
        call = take(row, letter, label, data);
    if (!call && !none)
        dropChanged(row, letter, label, data);
    if (m_waiting.isEmpty())
        settle();
    return call;
}

std::optional<KeptCalls::Call> KeptCalls::take(int row, char letter, const QString &label,
                                               const Fields &data)
{
    // What a row shows of a line Linehub has not read is no state of Linehub's (a TCP link
    // starts from the string it had).
    if (!linehubRead(row))
        return std::nullopt;
    qsizetype found = -1;
    int fitting = 0;
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        // A state that began after the console last saw the call is another call's, whatever
        // its data; but a call that moved on (held, then on the air) while the console was
        // away is still the one whose data Linehub holds for its line.
        if (!SameCaller(CallerFieldsOf(call.record), data) ||
            !((InState(call, letter, label) && since(row, call) != Since::After) ||
              MovedOn(call, letter, label)))
            continue;
        ++fitting;
        if (found < 0 || call.label == label)
            found = i;
    }
    // Two calls of the same data in the same state: only the row's own label tells them apart.
    if (found < 0 || (fitting > 1 && m_calls.at(found).label != label))
        return std::nullopt;
    return movedTo(m_calls.takeAt(found), letter, label);
}

KeptCalls::Call KeptCalls::movedTo(Call call, char letter, const QString &label)
{
    call.movedOn = MovedOn(call, letter, label);
    return call;
}

std::optional<KeptCalls::Call> KeptCalls::takeOnItsRow(int row, char letter, const QString &label)
{
    // Only a line Linehub read busy after its own start ("=") is one whose data it lost. A
    // line with a time is one whose state it saw begin: its data are the truth, and a line
    // without them holds a new call (or one whose data a console emptied). A free line, or a
    // word read while it was free, holds no call to give anything to.
    if (label.isEmpty() || word(row) != LineTimes::Word::StartUnknown || !freshForGiveBack())
        return std::nullopt;
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        if (call.dataMayBeLost && InState(call, letter, label) && call.label == label) {
            Call taken = m_calls.takeAt(i);
            taken.giveBack = true;
            return taken;
        }
    }
    return std::nullopt;
}

std::optional<KeptCalls::Call> KeptCalls::takeNone(int row, char letter, const QString &label)
{
    if (std::optional<Call> call = takeOnItsRow(row, letter, label))
        return call;
    // Linehub saw the line's state begin before the console last saw the call, and has no
    // caller data for it: the same call, if the console had none either.
    if (label.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        if (!call.record.holdsData() && OnItsRow(call, letter, label) &&
            since(row, call) == Since::Before)
            return movedTo(m_calls.takeAt(i), letter, label);
    }
    return std::nullopt;
}

void KeptCalls::dropChanged(int row, char letter, const QString &label, const Fields &data)
{
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Call &call = m_calls.at(i);
        if (OnItsRow(call, letter, label) && since(row, call) == Since::Before &&
            !SameCaller(CallerFieldsOf(call.record), data)) {
            // The console that changed the data logs the call.
            m_calls.removeAt(i);
            return;
        }
    }
}

void KeptCalls::settle()
{
    QList<Call> late;
    for (Call &call : m_calls) {
        // Where Linehub may have lost its data, a call waits for its row while Linehub is
        // still reading the line (or gave no word, as before it said so); a line it has read
        // holds the call's end, and one it cannot read ends the call, told.
        // A line whose times are stale is asked again before anything is decided.
        const int row = m_rowOfLabel.value(call.label, -1);
        const std::optional<LineTimes::Word> line = word(row);
        if (call.dataMayBeLost && !m_late &&
            (m_words.isEmpty() || line == LineTimes::Word::Reading || stale(row) ||
             heldUnconfirmed(row)))
            late.append(std::move(call));
        else {
            call.unreadable = call.dataMayBeLost && line == LineTimes::Word::Unreadable;
            m_ended.append(std::move(call));
        }
    }
    m_calls = std::move(late);
    m_late = !m_calls.isEmpty();
    if (m_late)
        m_lateUntilMs = now() + LateMs;
}

std::optional<KeptCalls::Call> KeptCalls::takeLate(const QString &studio, int row, char letter,
                                                   const QString &label, bool showsNone)
{
    if (!m_late)
        return std::nullopt;
    if (!ofTheStudio(studio))
        return std::nullopt;
    expireLate();
    // Decided only on times read after the pass that shows the row, and asked after the
    // line's last change.
    if (!m_late || !m_fresh || stale(row))
        return std::nullopt;
    if (!showsNone || !m_toldNone.contains(row))
        return std::nullopt;
    std::optional<Call> call = takeOnItsRow(row, letter, label);
    if (m_calls.isEmpty())
        m_late = false;
    return call;
}

void KeptCalls::expireLate()
{
    if (!m_late)
        return;
    // A call whose line Linehub is still reading, or whose times are stale, waits; one whose
    // line it cannot read, one whose line it read free, and one whose line holds a state begun
    // since the call was last seen have ended now; the others once the wait is over.
    QList<Call> waiting;
    for (Call &call : m_calls) {
        const int row = m_rowOfLabel.value(call.label, -1);
        const std::optional<LineTimes::Word> line = word(row);
        if (line == LineTimes::Word::Unreadable) {
            call.unreadable = true;
            m_ended.append(std::move(call));
        } else if (line == LineTimes::Word::None || since(row, call) == Since::After) {
            m_ended.append(std::move(call));
        } else if (line == LineTimes::Word::Reading || stale(row) || now() < m_lateUntilMs) {
            // Stale times (asked before the line's last change) are read again first.
            waiting.append(std::move(call));
        } else {
            m_ended.append(std::move(call));
        }
    }
    m_calls = std::move(waiting);
    m_late = !m_calls.isEmpty();
}

bool KeptCalls::InState(const Call &call, char letter, const QString &label)
{
    return call.letter == letter || (call.readyByData && letter == 'H' && call.label == label);
}

bool KeptCalls::GoesOnIn(char letter)
{
    // Ready, held, on the air, locked on the air, on a screener phone, or on a numbered
    // phone: a call goes on in any of these. A ring, a free or busied line, one in use
    // elsewhere or locked out holds no call of the console's.
    return (letter != '\0' && std::strchr("SHNCLKPO", letter) != nullptr) || quint8(letter) > 127;
}

bool KeptCalls::MovedOn(const Call &call, char letter, const QString &label)
{
    return !label.isEmpty() && call.label == label && !InState(call, letter, label) &&
           GoesOnIn(call.letter) && GoesOnIn(letter);
}

bool KeptCalls::OnItsRow(const Call &call, char letter, const QString &label)
{
    return !label.isEmpty() && call.label == label &&
           (InState(call, letter, label) || MovedOn(call, letter, label));
}

bool KeptCalls::SameCaller(const Fields &a, const Fields &b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (CallerDataField(a.at(k)) != CallerDataField(b.at(k)))
            return false;
    }
    return true;
}
