/*
 * Turns the line-times text into a LineTimes, and that into start texts on the console's clock.
 * Parsing is all or nothing: one bad item rejects the whole text. The three lists grow together,
 * so an index means the same line in each.
 */
#include "console/link/linetimes.h"

#include "common/datetimetext.h"
#include "console/clocks/linetimes.h"
#include "console/link/itemlist.h"

namespace {
// An item this short is no time (the server sends an empty one for a free line).
constexpr qsizetype MinTimeItem = 3;
} // namespace

std::optional<LineTimes> ParseLineTimes(const QByteArray &text, int numLines)
{
    const std::optional<QList<QByteArray>> items = TerminatedItems(text);
    // The extra item is the server's time: 4 lines need 5 items. A negative count is refused
    // first, as -1 would match an empty list, on which last() must not be called.
    if (numLines < 0 || !items || items->size() != numLines + 1)
        return std::nullopt;

    LineTimes times;
    times.ServerNow = ParseDateTime(items->last());
    if (!times.ServerNow.isValid())
        return std::nullopt;
    for (int i = 0; i < numLines; ++i) {
        const QByteArray &item = items->at(i);
        if (item.size() < MinTimeItem) {
            times.Started.append(std::nullopt);
            times.StartedAt.append(QDateTime());
            times.Words.append(item == "?"   ? LineTimes::Word::Reading
                               : item == "!" ? LineTimes::Word::Unreadable
                               : item == "=" ? LineTimes::Word::StartUnknown
                                             : LineTimes::Word::None);
            continue;
        }
        const QDateTime started = ParseDateTime(item);
        if (!started.isValid())
            return std::nullopt;
        times.Started.append(started.time());
        times.StartedAt.append(started);
        times.Words.append(LineTimes::Word::Time);
    }
    return times;
}

QList<std::optional<QByteArray>> LineStartTexts(const LineTimes &times, const QDateTime &consoleNow)
{
    // Whole seconds: QTime::secsTo leaves the milliseconds out.
    const int offset = times.ServerNow.time().secsTo(consoleNow.time());
    QList<std::optional<QByteArray>> starts;
    for (const std::optional<QTime> &started : times.Started) {
        if (!started) {
            starts.append(std::nullopt);
            continue;
        }
        // addSecs wraps at midnight. With the server at 23:59:58 and the console at 00:00:03 the
        // offset is -86395, and a start of 23:59:50 still becomes 23:59:55.
        starts.append(lineStartText(started->addSecs(offset)));
    }
    return starts;
}
