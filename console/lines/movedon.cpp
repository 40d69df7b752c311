/*
 * Updates a kept call's hold and on-air times from the state its row shows now and the state it
 * had before. The row's new letter and line start must be in place first, since both are read
 * here.
 */
#include "console/lines/movedon.h"

#include "common/datetimetext.h"
#include "console/clocks/linetimes.h"
#include "console/clocks/timeofday.h"
#include "console/lines/rowaccess.h"
#include "console/shell/consolestate.h"

#include <QTime>

#include <cstring>

namespace {

// strchr also finds the terminating '\0', so an empty letter has to be ruled out first.
bool isOneOf(char letter, const char *letters)
{
    return letter != '\0' && std::strchr(letters, letter) != nullptr;
}

} // namespace

void CarryCallOver(ConsoleState &s, int row, char was, const QDateTime &now)
{
    const char shown = rowOf(s.LineStatusChar, row);
    // In seconds since midnight: 10:00:00 is 36000.
    const int began =
        parseTimeOfDay(rowOf(s.LineStart, row)).value_or(now.time().msecsSinceStartOfDay() / 1000);
    CallerRecordData &record = rowOf(s.CallerRecord, row);
    // A call coming from 'L' or 'K' keeps the times it has.
    if ((shown == 'N' || shown == 'C') && !isOneOf(was, "LK")) {
        // Put on the air: its hold ends.
        record.Time_Placed_On_Air = timePlacedOnAirText(began);
        if (const auto held = durationText(rowOf(s.HoldStart, row), began))
            record.Time_On_Hold = *held;
    } else if (shown == 'S' || shown == 'H') {
        // Held, or made ready: its hold counts from then, and a time on the air ends.
        rowOf(s.HoldStart, row) = FormatDateTime(QDateTime(now.date(), QTime(0, 0).addSecs(began)));
        // A call never on the air has no time to close.
        if (!record.Time_Placed_On_Air.trimmed().isEmpty()) {
            if (const auto aired = durationText(record.Time_Placed_On_Air, began))
                record.Time_On_Air = *aired;
        }
    }
}
