#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The studio status text (StudioStatusReply 129, or `SerialInput.GetStudioStatus` over the bus)
// as `GetStudioStat` takes it in: one item per studio line (the line's unit line number, 0 when
// it has none), then "True" or "False" for hybrid 1, hybrid 2, phone 1 and phone 2; every item
// followed by the character 3.

// The server's text for a status it could not build: nothing changes, and it is no fault.
inline const QByteArray StudioStatusError = QByteArrayLiteral("ERROR");

// A studio has at most 20 lines (a 30-line Pod serves a studio with 20).
inline constexpr int MaxStudioLines = 20;

struct StudioStatus {
    // Per studio line, in order: true when the line has a unit line number (its `LineCheck`
    // box checked and enabled), false when it has none (unchecked and disabled).
    QList<bool> LineHasUnit;
    bool Hybrid1Available = false;
    bool Hybrid2Available = false;
    bool Phone1Available = false;
    bool Phone2Available = false;

    // `NumLines`.
    int numLines() const { return int(LineHasUnit.size()); }
};

// Nothing when the text is not a studio status ("ERROR" included, which the caller tests for
// first): empty, cut short (its last item without its character 3), not ending in exactly four
// "True"/"False" items, a "True"/"False" among the line items, or more than MaxStudioLines
// lines. A line item counts by the number it starts with (blanks skipped; 0 without digits).
std::optional<StudioStatus> ParseStudioStatus(const QByteArray &text);
