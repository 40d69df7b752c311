#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <optional>

// The line-times text (TimesReply 130, or `SerialInput.GetTimes` over the bus) as `GetTheTimes`
// takes it in: per studio line the date and time its current state began (empty for none), then
// the server's current date and time; every item followed by the character 3. Dates and times
// are in the one shared form (FormatDateTime).

struct LineTimes {
    // Per studio line, in order: the time of day its state began on the server's clock, or
    // nothing for an item of two characters or fewer (the line keeps its `LineStart`).
    QList<std::optional<QTime>> Started;
    // What each line's item says of the line: a time its state began (`StartedAt`, date and
    // time on the server's clock), or one of Linehub's words of one character for a line it
    // cannot give a time for.
    enum class Word {
        Time,        // `StartedAt` holds when the state began
        None,        // an empty item: the line is free (or Linehub keeps no time for it)
        StartUnknown, // "=": Linehub read a busy state after it started; when it began is unknown
        Reading,     // "?": Linehub has not read the line since it started, and is reading it
        Unreadable,  // "!": Linehub has not read the line since it started, and cannot now
    };
    QList<Word> Words;
    QList<QDateTime> StartedAt;
    QDateTime ServerNow;
};

// Nothing when the text does not hold exactly `numLines` line items and the server's time
// (an empty text included, which the caller tests for first: it only empties the rows' times),
// when it is cut short, or when the server's time or a line item longer than two characters is
// not a date and time.
std::optional<LineTimes> ParseLineTimes(const QByteArray &text, int numLines);

// The `LineStart` texts ("hh:mm:ss", 24-hour) on the console's clock: each start moved by the
// difference between the console's and the server's time of day in whole seconds. Nothing for
// a line that keeps its old start.
QList<std::optional<QByteArray>> LineStartTexts(const LineTimes &times,
                                                const QDateTime &consoleNow);
