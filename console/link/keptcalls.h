#pragma once

#include "console/lines/callerrecord.h"

#include <QByteArray>
#include <QDeadlineTimer>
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
    // A call whose data Linehub may have lost and that was not found at the first pass waits
    // `LateMs` more for its row: a Linehub just started may not have read its Pods yet and
    // show the line free. Each later pass looks at the rows again (`takeLate`); past the wait
    // the call has ended.
    static constexpr int LateMs = 10000;
    bool late() const { return m_late; }
    std::optional<Call> takeLate(int row, char letter, const QString &label, bool showsNone);
    // Past the wait: the late calls have ended.
    void expireLate();
    // The calls found to have ended since the last look, in the order they were kept.
    QList<Call> takeEnded() { return std::exchange(m_ended, {}); }

    // Two sets of caller fields hold the same data: each field as it travels (without control
    // codes, surrounding blanks and code 0).
    static bool SameCaller(const Fields &a, const Fields &b);

private:
    std::optional<Call> take(char letter, const QString &label, const Fields &data);
    std::optional<Call> takeOnItsRow(char letter, const QString &label);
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
};
