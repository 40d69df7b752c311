#pragma once

#include "console/lines/callerrecord.h"
#include "console/link/linetimes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

// The calls on a console's rows when its server link was lost and is made again (an apply of
// Linehub's configuration, Linehub giving the console up or leaving the bus, a TCP link that
// dropped), and the one rule that decides each of them. The window tells this object the
// link's events (calls kept, line times in, caller data in, a pass over the rows, the moment
// the link last showed the calls as Linehub had them, a time request asked or answered, a new
// TCP connection, a store of the caller-data window) and does what it answers: look at the
// rows (`passRuns`), give a call back to a row (`Call::giveBack`: its caller data go to
// Linehub too), log an ended call (`takeEnded`), start a timer for a late look or a read of the
// times (`armLateLook`, `armTimesRead`), tell the user (`Call::unreadable`). The window holds
// nothing of the rule: each field that decides a kept call is here.
//
// Evidence is stamped on a monotonic clock (`Clock`, milliseconds) with the moment its question
// was asked, never the moment its answer was handled: the rows showed the calls as Linehub had
// them when a question was asked whose answer came (`seen`), or when the newest line states a
// pass drew were handled (a push counts when it was handled, in the order pushes came); a
// line's start is the moment its times were asked less Linehub's age of the state. Neither a
// reply's delay, an answer handled late nor a clock set by "&Sync Time" moves them. The window
// tells each line state Linehub gives (`lineState`): times asked before the console handled a
// change of the line's state are stale for that line, and are asked again before anything is
// decided on them.
//
// The rule, per kept call, by what Linehub's latest times say of the call's line and whether
// Linehub may have lost the call's caller data (`Call::dataMayBeLost`: Linehub left the bus,
// or a TCP link was made anew; an apply or a give-up loses none), first row that applies:
//
// clang-format off
//   | the call's line                               | lost? | the row                         | the call      |
//   |-----------------------------------------------|-------|---------------------------------|---------------|
//   | of another studio than the one read now       | any   | any                             | ended         |
//   | "!" (Linehub cannot read it)                  | yes   | any                             | ended, told   |
//   | "?" (Linehub is reading it), or stale (3)     | yes   | any                             | waits         |
//   | "!" or "?"                                    | no    | any                             | ended         |
//   | any other, no times yet, or stale             | any   | its own row moved on, its data  | back (2)      |
//   | a time, begun after the call was last seen    | any   | any                             | ended         |
//   | a time, begun before                          | any   | its state, its caller data      | back          |
//   | a time, begun before                          | any   | its own row, other caller data  | unlogged (1)  |
//   | a time, begun before, the call had no data    | any   | its own row, no data            | back          |
//   | "=" (read busy by a Linehub started again)    | yes   | its own row and state, no data  | given back    |
//   | "=", no times yet, or stale                   | any   | its state, its caller data      | back          |
//   | empty (read free) while the call waits late   | yes   | any                             | ended         |
//   | anything else once nothing waits              | any   |                                 | ended         |
// clang-format on
//
//   back:       the row gets the call's record, hold start and call number.
//   given back: as back, and the console's caller data go to Linehub, which lost them. Should
//               the line change state between the decision and Linehub's push of those very
//               data (it stored them on whatever the line held when they came), the window
//               withdraws them (empty caller data for the line) and logs the call once, ended.
//   ended:      logged once, as the console last saw it (a call without caller data is not
//               logged); the row's call number ends with it.
//   Data the caller-data window stored for a call not decided yet (`store`) come with it:
//   back or given back, they go to Linehub, which never had them; ended, they are logged.
//   unlogged:   (1) the same call whose data another console changed: that console logs it.
//   (2) "Moved on": the row is the call's own (its label) in another state a call goes on in
//   (held, then put on the air while the console was away), and Linehub's caller data for the
//   line are the call's: it is the same call (`Call::movedOn`), logged at its real end. "Its own
//   row" in the rows below it means in the call's state or moved on so.
//   (3) Stale: the times were asked before the console handled the line's last change of
//   state; they say nothing of the line (as no times), and are read again. An "=" handled
//   more than `FreshAnswerMs` after it was asked gives nothing back either: it is read again,
//   the call waiting its late wait meanwhile.
//   waits:      a row whose caller data have not come waits for them; a call whose data
//               Linehub may have lost waits for its row while Linehub reads the line, and
//               `LateMs` more from when it first said the line was read.
//
// "Its state": the row's letter is the call's, or the call was ready only by its caller data
// (a held line of a 30-line Pod) and the row, without them, shows it held. "Begun before":
// within `ClockToleranceMs` of the call's last sighting (Linehub's times are to the second).
// A late call is decided only on times read after the pass that shows its row (`noteTimes`
// makes them fresh, a pass stale) and asked after its line's last change: a line that went
// free and took a new call in between is never taken for the old one. Two calls of the same
// data in the same state go by the row's label, else neither. A label says nothing alone: with
// line numbers as labels, a line removed moves every later call onto another label.
//
// The one limit: a new caller put on a line in the same state while Linehub was down ("=")
// cannot be told from the same call, and gets its caller data; so does one put on it during a
// whole run of Linehub the console never linked to (a TCP console's "Reconnect?" unanswered
// while Linehub ended, started and ended again: nothing a TCP link gets says which run of
// Linehub it reaches), and one that took the line between a fresh "=" and the data's arrival
// at Linehub, when Linehub pushed that swap as one state.
class KeptCalls {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    struct Call {
        char letter = '\0';
        QString label;
        CallerRecordData record;
        QByteArray holdStart;
        // The record as the caller log gets it if the call is not found again: its hold or air
        // time closed when the console last saw the call.
        CallerRecordData ended;
        // Linehub may have lost the call's caller data when it was kept.
        bool dataMayBeLost = false;
        // Taken on its own row because Linehub has no caller data for the line: the console
        // gives them back.
        bool giveBack = false;
        // When the console last saw the call (`Clock`); unset (-1), the last sighting known
        // to this object when the call is kept.
        qint64 seenMs = -1;
        // The row's running-time start, for a row whose line Linehub cannot give a time for.
        QByteArray lineStart;
        // The row's call as the caller-data window knows it (`Cuebird::rowCall`).
        quint64 callNumber = 0;
        // Ended because Linehub cannot read its line: the user is told.
        bool unreadable = false;
        // Taken on its own row in another state than it had (held, then put on the air while
        // the console was away): the row's record closes the old state when the new one began.
        bool movedOn = false;
        // The row showed "S" only because its caller data made a held line of a 30-line Pod
        // ready: Linehub's own letter for the line is "H", as a row without the data shows it.
        bool readyByData = false;
        // Caller data typed for the call while the rule had not decided it (the caller-data
        // window's store): they go to Linehub with the call once it is the same call, and
        // are logged with it if it has ended.
        std::optional<std::array<QByteArray, 10>> typed;
    };
    using Fields = std::array<QByteArray, 10>;
    using FieldChanges = std::array<std::optional<QByteArray>, 10>;

    explicit KeptCalls(Clock clock = {});
    qint64 now() const;

    // A moment on both of the console's clocks: `Clock` and the PC clock's time of day.
    struct Moment {
        qint64 atMs = -1;
        int timeOfDay = -1;
    };
    // The rows showed the calls as Linehub had them at `at` (the moment the question whose
    // answer proved the link was asked). Only a later moment counts.
    void seen(const Moment &at);
    qint64 lastSeen() const { return m_seen.atMs; }
    // The PC clock's time of day at the last sighting, -1 before any: a call not found again
    // is logged with its hold or air time closed then.
    int lastSeenTimeOfDay() const { return m_seen.timeOfDay; }

    // Over TCP: a time request went at `at`, or its answer came (the oldest open one's
    // moment, for the window to note as a sighting). A new connection answers nothing the
    // earlier one asked (`connectionMade`); a change of studio group keeps the connection,
    // and the replies to its requests still come.
    void syncAsked(const Moment &at);
    std::optional<Moment> syncAnswered();
    void connectionMade();

    // The rows' calls as they stand, in row order, for studio `studio`; calls of the studio kept
    // before and not given back yet (the link was lost again before its rows were read, or
    // while a row waited for its caller data) stay kept behind them; those of another studio
    // have ended.
    void keep(const QString &studio, QList<Call> calls);
    bool isEmpty() const { return m_calls.isEmpty(); }
    // Call `callNumber` is kept and not decided yet.
    bool holds(quint64 callNumber) const;
    // The caller-data window stores `changes` for call `callNumber`, not decided yet: they
    // are the call's (`Call::typed`). False when no such call is kept.
    bool store(quint64 callNumber, const FieldChanges &changes);
    // `record` with the caller fields `fields`, each as the caller-data window stores it.
    static void PutFields(CallerRecordData &record, const Fields &fields);

    // The first pass of the studio read anew, row by row: the kept call that is the call the
    // row shows (`letter`, `label`, Linehub's caller data `shown`), taken out. A row that shows
    // no caller data waits for its first caller data, unless Linehub has said it has none
    // for the line; once the pass is done, the calls not taken stay only while a row waits.
    std::optional<Call> takeAtFirstPass(const QString &studio, int row, char letter,
                                        const QString &label, const Fields &shown);
    void firstPassDone();
    // Caller data pushed for `row` (`fromNobody`: Linehub's first push; empty: Linehub has none
    // for the line). Whether Linehub has none is noted for the first pass and the late looks;
    // for a row waiting after the first pass, the kept call they are the data of is taken out,
    // and any caller data settle the row's wait.
    std::optional<Call> takeOnCallerData(const QString &studio, int row, bool fromNobody,
                                         char letter, const QString &label, const Fields &data);
    // The line times of `studio`, row by row, with Linehub's age of each line's state in
    // milliseconds (-1 for none), asked at `askedAtMs` (a line's start is that moment less its
    // age). Read with the studio, and again before each late look. What they say of a row
    // whose state changed after they were asked (`lineState`) is stale: nothing is decided
    // on it, and the times are read again.
    void noteTimes(const QString &studio, const QList<LineTimes::Word> &words,
                   const QList<qint64> &agesMs, qint64 askedAtMs);
    // The console handled Linehub's state `letter` of row `row`'s line now (a push, a reply or
    // a read of the line-status string): a letter other than the last one Linehub gave for the
    // row is a change of the line's state. The rows emptied (a lost link, a change of group),
    // what Linehub gave before says nothing (`forgetLineStates`).
    void lineState(int row, char letter);
    void forgetLineStates() { m_lineLetters.clear(); }
    // The moment of the row's last change of state handled, -1 for none.
    qint64 changedAt(int row) const { return m_changedMs.value(row, -1); }
    // Over TCP: a times request went at `at`; the answer to the oldest open one says when the
    // reply that came was asked (replies come in the order asked). Nothing when no request
    // is open (a new connection answers none of an earlier one's).
    void timesRequestSent(qint64 at);
    std::optional<qint64> timesRequestAnswered();
    // A pass has shown the rows: the times read before it say nothing of what it shows.
    void passShown() { m_fresh = false; }
    static constexpr int LateMs = 10000;
    bool late() const { return m_late; }
    // A pass over the rows (`firstOfLink`: the first since the link read a studio; `statesIn`:
    // it shows the link's line states). What the window looks for on the rows it drew: the
    // late calls, and the first look (`takeAtFirstPass`), which waits for a pass that shows
    // the states.
    struct Looks {
        bool late = false;
        bool first = false;
    };
    Looks passRuns(bool firstOfLink, bool statesIn);
    // The window's two timers. The late look runs `LateLookMs` after the calls went late; the
    // times are read again every `TimesIntervalMs` while `waitsForLinehub`. Each `arm...`
    // answers true once, when the window is to start its timer, until it says it fired.
    static constexpr int LateLookMs = LateMs + 100;
    static constexpr int TimesIntervalMs = 2000;
    bool armLateLook();
    void lateLookFired() { m_lateLookArmed = false; }
    bool armTimesRead();
    void timesReadFired() { m_timesReadArmed = false; }
    // Over TCP the times are read again by a request whose reply is the kept calls' alone:
    // one asked, and whether a reply that comes is one of them (replies come in the order
    // asked).
    void timesAsked() { ++m_timesAsked; }
    bool timesReplyIsOurs();
    // A late call waits for times read after the rows' last pass, or for Linehub to read its
    // line: the times are to be read again.
    bool waitsForLinehub() const;
    // A start within this of the console's last sight of a call counts as before it: Linehub's
    // times are to the second.
    static constexpr int ClockToleranceMs = 2000;
    // A call's data go back to a Linehub started again only on an "=" handled at most this long
    // after it was asked: Linehub may push a swap (free, then a new caller in the same state)
    // as one state, which the console cannot see, so an answer handled late is asked again.
    static constexpr int FreshAnswerMs = 400;
    // A late look at `row` (its letter, label, and whether it shows no caller data).
    std::optional<Call> takeLate(const QString &studio, int row, char letter, const QString &label,
                                 bool showsNone);
    // Past the wait: the late calls have ended.
    void expireLate();
    // The calls found to have ended since the last look, in the order they were kept.
    QList<Call> takeEnded() { return std::exchange(m_ended, {}); }

    // Two sets of caller fields hold the same data: each field as it travels (without control
    // codes, surrounding blanks and code 0).
    static bool SameCaller(const Fields &a, const Fields &b);

private:
    enum class Since { Unknown, Before, After };
    // Whether row `row`'s state began before the console last saw `call`, by the times.
    Since since(int row, const Call &call) const;
    // The word of row `row`'s line; nothing before any times of the studio came.
    // A row whose state changed after the times were asked has no word.
    std::optional<LineTimes::Word> word(int row) const;
    // The row's state changed after the latest times were asked.
    bool stale(int row) const;
    // The latest times were handled within `FreshAnswerMs` of being asked: recent enough to
    // give a call's data back on their "=".
    bool freshForGiveBack() const;
    // What a Linehub started again reads of the line ("="), stale or not fresh enough to give
    // a call's data back on: the times are read again first.
    bool heldUnconfirmed(int row) const;
    bool linehubRead(int row) const;
    // The studio read now is not the kept calls': every kept call has ended.
    bool ofTheStudio(const QString &studio);
    std::optional<Call> take(int row, char letter, const QString &label, const Fields &data);
    std::optional<Call> takeOnItsRow(int row, char letter, const QString &label);
    // A row whose line Linehub has no caller data for: the call whose data it lost ("="), or
    // the call without caller data whose state began before it was last seen.
    std::optional<Call> takeNone(int row, char letter, const QString &label);
    // A row of label `label` in state `letter` is in the state the call was in: a call ready
    // only by its caller data is a held line on its own row while the row shows none.
    static bool InState(const Call &call, char letter, const QString &label);
    // A call goes on in state `letter`.
    static bool GoesOnIn(char letter);
    // The call's own row, in another state the call goes on in (held, then on the air).
    static bool MovedOn(const Call &call, char letter, const QString &label);
    // The call's own row, in its state or moved on.
    static bool OnItsRow(const Call &call, char letter, const QString &label);
    // `call`, taken for a row in state `letter`: `movedOn` says whether it changed state.
    static Call movedTo(Call call, char letter, const QString &label);
    // The same call (by the times) whose data another console changed: it leaves the kept
    // calls unlogged.
    void dropChanged(int row, char letter, const QString &label, const Fields &data);
    // No row waits any more: every call not given back has ended, but for the late ones.
    void settle();
    void endAll();

    Clock m_clock;
    Moment m_seen;
    // Over TCP: the moments of the time requests not answered yet, oldest first, and the
    // times requests the kept calls asked for on this connection and not answered yet.
    QList<Moment> m_syncAsked;
    int m_timesAsked = 0;
    // A first pass of the link ran before its line states were in: the next pass that shows
    // them is the first look.
    bool m_awaitStates = false;
    bool m_lateLookArmed = false;
    bool m_timesReadArmed = false;
    QString m_studio;
    QList<Call> m_calls;
    QList<Call> m_ended;
    // Rows whose caller data had not come at the first pass.
    QSet<int> m_waiting;
    // Rows for which Linehub has said, since the calls were kept, that it has no caller data.
    QSet<int> m_toldNone;
    bool m_placed = false;
    bool m_late = false;
    qint64 m_lateUntilMs = 0;
    // The latest times, per row (each start on `Clock`), whether they came after the last
    // pass, and the row each label was seen on at the first pass.
    QList<LineTimes::Word> m_words;
    QList<std::optional<qint64>> m_startedMs;
    // When the latest times were asked, and when the console handled each row's last change
    // of state.
    qint64 m_timesAskedMs = -1;
    // How long after they were asked the latest times were handled.
    qint64 m_timesAnswerAgeMs = 0;
    QHash<int, qint64> m_changedMs;
    QHash<int, char> m_lineLetters;
    // Over TCP: the moments of the times requests not answered yet, oldest first.
    QList<qint64> m_timesRequests;
    bool m_fresh = false;
    QHash<QString, int> m_rowOfLabel;
};
