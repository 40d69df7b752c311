#pragma once

#include "console/lines/callerrecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// The calls on a bus console's rows when an apply of Linehub's configuration made the link
// register again: what the console knew of each call (its caller record, typed here, and its
// hold start) goes back to a row of the studio read anew only where it is the same call: the
// same studio, a row in the same state, and Linehub's caller data for the row's line the very
// data of the record. A label says nothing alone: with line numbers as labels, a line removed
// moves every later call onto another label and puts another call on the old one. Where two
// kept calls would fit a row, the one of the row's label goes, else none. A record without
// caller data goes to no row.
class KeptCalls {
public:
    struct Call {
        char letter = '\0';
        QString label;
        CallerRecordData record;
        QByteArray holdStart;
    };
    using Fields = std::array<QByteArray, 10>;

    // The rows' calls as they stand, in row order, for studio `studio`; calls of the studio kept
    // before and not given back yet (the link was lost again before its rows were read, or
    // while a row waited for its caller data) stay kept behind them.
    void keep(const QString &studio, QList<Call> calls);
    // Nothing is given back (Linehub left: its calls are not kept).
    void forget();
    bool isEmpty() const { return m_calls.isEmpty(); }

    // The first pass of the studio read anew, row by row: the kept call that is the call the
    // row shows (`letter`, `label`, Linehub's caller data `shown`), taken out. A row that shows
    // no caller data yet waits for its first caller data; once the pass is done, the calls not
    // taken stay only while a row waits.
    std::optional<Call> takeAtFirstPass(const QString &studio, int row, char letter,
                                        const QString &label, const Fields &shown);
    void firstPassDone();
    // Caller data for a waiting row after the first pass (`fromNobody`: Linehub's first push):
    // the kept call they are the data of, taken out; any caller data settle the row's wait.
    std::optional<Call> takeOnCallerData(int row, bool fromNobody, char letter,
                                         const QString &label, const Fields &data);

    // Two sets of caller fields hold the same data: each field as it travels (without control
    // codes, surrounding blanks and code 0).
    static bool SameCaller(const Fields &a, const Fields &b);

private:
    std::optional<Call> take(char letter, const QString &label, const Fields &data);

    QString m_studio;
    bool m_studioMatches = false;
    QList<Call> m_calls;
    // Rows whose caller data had not come at the first pass.
    QSet<int> m_waiting;
    bool m_placed = false;
};
