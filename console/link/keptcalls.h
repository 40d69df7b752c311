#pragma once

#include "console/lines/callerrecord.h"
#include "console/link/linetimes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// The calls on a console's rows when its server link was lost and is made again (an apply of
// Linehub's configuration, Linehub giving the console up or leaving the bus, a TCP link that
// dropped): what the console knew of each call (its caller record, typed here, and its hold
// start) goes back to a row of the studio read anew only where it is the same call: the same
// studio, a row in the same state, and Linehub's caller data for the row's line the very data of
// the record. A label says nothing alone: with line numbers as labels, a line removed moves
// every later call onto another label and puts another call on the old one. Where two kept
// calls would fit a row, the one of the row's label goes, else none. A record without caller
// data goes to no row.
//
// Where Linehub may have lost its caller data (it left the bus and came back, or a TCP link
// dropped: Linehub may have been started again), a call is also known again on its own row
// (same label and state) when Linehub tells it has no caller data for the line; its data are
// then to be given back to Linehub (`Call::giveBack`).
//
// A kept call that is not found again (its row free, another call on it, another studio, or
// the row's caller data another caller's) ended while the console was away: it is handed out by
// `takeEnded` to be logged, with the durations of `Call::ended`.
//
// What Linehub knows of each line decides first (`noteTimes`, the line times read with the
// studio): a line whose state began after the console last saw a call (`Call::seen`) holds
// another call, whatever its data look like, and one whose state began before holds the same
// call, even when another console changed its data since (the call then goes unlogged here, as
// after any push from another sender). Only where Linehub cannot say when the state began (it
// read the line after it started) do the label, the state and the caller data decide as above.
// A line Linehub has not read yet since it started keeps its call waiting for as long as
// Linehub says it is reading it; one Linehub says it cannot read ends its call, to be logged
// and told (`Call::unreadable`).
class KeptCalls {
public:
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
        // When the console last saw the call (its own clock).
        QDateTime seen;
        // The row's running-time start, for a row whose line Linehub cannot give a time for.
        QByteArray lineStart;
        // The row's call as the caller-data window knows it (`Cuebird::rowCall`).
        quint64 callNumber = 0;
        // Ended because Linehub cannot read its line: the user is told.
        bool unreadable = false;
        // The row showed "S" only because its caller data made a held line of a 30-line Pod
        // ready: Linehub's own letter for the line is "H", as a row without the data shows it.
        bool readyByData = false;
    };
    using Fields = std::array<QByteArray, 10>;

    // The rows' calls as they stand, in row order, for studio `studio`; calls of the studio kept
    // before and not given back yet (the link was lost again before its rows were read, or
    // while a row waited for its caller data) stay kept behind them; those of another studio
    // have ended.
    void keep(const QString &studio, QList<Call> calls);
    bool isEmpty() const { return m_calls.isEmpty(); }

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
    std::optional<Call> takeOnCallerData(int row, bool fromNobody, char letter,
                                         const QString &label, const Fields &data);
    // The line times of the studio read anew, row by row, with each start on the console's
    // clock. Read with the studio, and again while a call waits for Linehub to read its line.
    void noteTimes(const QList<LineTimes::Word> &words, const QList<QDateTime> &started);
    // A call whose data Linehub may have lost and that was not found at the first pass waits
    // for its row while Linehub says it is reading its line, and `LateMs` more from the first
    // pass, or from the times that first said the line was read, for the line's state to reach
    // the row: a Linehub just started reads its Pods one after another, each port a second
    // after the one before. Each later pass looks at the rows again (`takeLate`); past the wait
    // the call has ended, and at once where Linehub says it cannot read the line.
    static constexpr int LateMs = 10000;
    bool late() const { return m_late; }
    // A late call waits while Linehub reads its line: the times are to be read again.
    bool waitsForLinehub() const;
    // The times of a start that lies within this of the console's last sight of a call count
    // as before it: both clocks are read to the second.
    static constexpr int ClockToleranceMs = 2000;
    std::optional<Call> takeLate(int row, char letter, const QString &label, bool showsNone);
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
    LineTimes::Word word(int row) const;
    bool linehubRead(int row) const;
    std::optional<Call> take(int row, char letter, const QString &label, const Fields &data);
    std::optional<Call> takeOnItsRow(int row, char letter, const QString &label);
    // A row of label `label` in state `letter` is in the state the call was in: a call ready
    // only by its caller data is a held line on its own row while the row shows none.
    static bool InState(const Call &call, char letter, const QString &label);
    // The same call (by the times) whose data another console changed: it leaves the kept
    // calls unlogged.
    void dropChanged(int row, char letter, const QString &label, const Fields &data);
    // No row waits any more: every call not given back has ended, but for the late ones.
    void settle();

    QString m_studio;
    QList<Call> m_calls;
    QList<Call> m_ended;
    // Rows whose caller data had not come at the first pass.
    QSet<int> m_waiting;
    // Rows for which Linehub has said, since the calls were kept, that it has no caller data.
    QSet<int> m_toldNone;
    bool m_placed = false;
    bool m_late = false;
    QDeadlineTimer m_lateUntil;
    // The latest times, per row, and the row each label was seen on at the first pass.
    QList<LineTimes::Word> m_words;
    QList<QDateTime> m_started;
    QHash<QString, int> m_rowOfLabel;
};
