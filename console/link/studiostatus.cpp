/*
 * Parses the studio status text into one flag per line and four device flags. The item count
 * decides how many leading items are lines, and a text that breaks the form is rejected whole,
 * with no partly filled status returned.
 */
#include "console/link/studiostatus.h"

#include "console/link/itemlist.h"
#include "platform/numbers.h"

namespace {
constexpr int FlagCount = 4;

std::optional<bool> flagOf(const QByteArray &item)
{
    if (item == "True")
        return true;
    if (item == "False")
        return false;
    return std::nullopt;
}
} // namespace

std::optional<StudioStatus> ParseStudioStatus(const QByteArray &text)
{
    if (text == StudioStatusError)
        return std::nullopt;
    const std::optional<QList<QByteArray>> items = TerminatedItems(text);
    if (!items || items->size() < FlagCount || items->size() - FlagCount > MaxStudioLines)
        return std::nullopt;

    // Twelve items mean eight lines; the check above keeps this at 0 to 20.
    const qsizetype lines = items->size() - FlagCount;
    StudioStatus status;
    for (qsizetype k = 0; k < lines; ++k) {
        const QByteArray &item = items->at(k);
        // Read as a number, "True" would pass for 0, a line without a unit.
        if (flagOf(item))
            return std::nullopt;
        status.LineHasUnit.append(leadingNumber(QString::fromLatin1(item)) != 0);
    }
    // The pointers stand in the order of the items, so item `lines` + 2 sets Phone1Available.
    bool *const flags[FlagCount] = {&status.Hybrid1Available, &status.Hybrid2Available,
                                    &status.Phone1Available, &status.Phone2Available};
    for (int f = 0; f < FlagCount; ++f) {
        const std::optional<bool> flag = flagOf(items->at(lines + f));
        if (!flag)
            return std::nullopt;
        *flags[f] = *flag;
    }
    return status;
}
