/*
 * Builds a column's stored entry from its tick box, width text and place in the order list.
 */
#include "console/shell/columnentry.h"

#include "common/trimblanks.h"
#include "platform/numbers.h"

qint16 columnOrderIndex(const QStringList &orderList, const QString &caption)
{
    const QString wanted = TrimBlanks(caption);
    // Stopping before 99 keeps a real place from being mistaken for NotShown.
    for (qsizetype i = 0; i < orderList.size() && i < ColumnEntry::NotShown; ++i) {
        if (TrimBlanks(orderList.at(i)) == wanted)
            return qint16(i);
    }
    return ColumnEntry::NotShown;
}

std::optional<qint16> widthBoxValue(const QString &widthText)
{
    return toInt16(leadingNumber(widthText));
}

std::optional<ColumnEntry> columnEntry(bool ticked, const QString &widthText,
                                       const QStringList &orderList, const QString &caption)
{
    const auto width = widthBoxValue(widthText);
    // The width is checked before the tick, so "40000" fails even for an unticked column.
    if (!width)
        return std::nullopt;
    ColumnEntry entry;
    entry.width = *width;
    if (ticked) {
        entry.shown = true;
        // This can be 99 while shown is true.
        entry.order = columnOrderIndex(orderList, caption);
    }
    return entry;
}
