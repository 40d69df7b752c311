#pragma once

#include "console/lines/callerrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The calls on a bus console's rows when an apply of Linehub's configuration made the link
// register again: what the console knew of each call (its caller record, typed here, and its
// hold start) goes back to a row of the studio read anew only where it is the same call: the
// same studio, the same row label and state, and Linehub's caller data for the line the very
// data of the record. A label alone says nothing: with line numbers as labels, a line removed
// shifts every later line onto another label. A record without caller data goes to no row.
class KeptCalls {
public:
    struct Call {
        char letter = '\0';
        QString label;
        CallerRecordData record;
        QByteArray holdStart;
    };
    using Fields = std::array<QByteArray, 10>;

    // The rows' calls as they stand, in row order, for studio `studio`.
    void keep(const QString &studio, QList<Call> calls);
    // Nothing is given back (Linehub left, or gave the console up: its calls are not kept).
    void forget();
    bool isEmpty() const { return m_calls.isEmpty(); }

    // The first pass of the studio read anew, row by row: the call kept for `row` when it is
    // the same call as the row shows (`letter`, `label`, Linehub's caller data `shown`), taken
    // out. A row whose studio, label and state match but that shows no caller data yet waits
    // for its first caller data; every other kept call is let go once the pass is done.
    std::optional<Call> takeAtFirstPass(const QString &studio, int row, char letter,
                                        const QString &label, const Fields &shown);
    void firstPassDone();
    // Caller data for `row` after the first pass: the call waiting for it when they are its
    // own (`fromNobody`, Linehub's first push, and the record's data), taken out; any caller
    // data settle the row's wait.
    std::optional<Call> takeOnCallerData(int row, bool fromNobody, const Fields &data);

    // Two sets of caller fields hold the same data: each field as it travels (without control
    // codes, surrounding blanks and code 0).
    static bool SameCaller(const Fields &a, const Fields &b);

private:
    struct Kept {
        Call call;
        // The first pass found its row the same but Linehub's caller data not yet come.
        bool waiting = false;
    };
    QString m_studio;
    // Indexed by row; a row without a kept call holds nothing.
    QList<std::optional<Kept>> m_calls;
    bool m_placed = false;
};
