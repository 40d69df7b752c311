/*
 * Splits a text at PacketItemEnd; the strict reading only adds a check before the lenient one,
 * while the capped reading scans by itself.
 */
#include "console/link/itemlist.h"

#include "common/commandpacket.h"

std::optional<QList<QByteArray>> TerminatedItems(const QByteArray &text)
{
    if (text.isEmpty() || !text.endsWith(PacketItemEnd))
        return std::nullopt;
    return ListedItems(text);
}

QList<QByteArray> ListedItems(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    QList<QByteArray> items = text.split(PacketItemEnd);
    // A last character 3 ends the last item; nothing follows it.
    if (text.endsWith(PacketItemEnd))
        items.removeLast();
    return items;
}

QList<QByteArray> ListedNames(const QByteArray &text, qsizetype *dropped)
{
    QList<QByteArray> names;
    qsizetype left = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(PacketItemEnd, from);
        if (end < 0)
            end = text.size();
        // Past the cap the scan only counts: 257 names give 255 kept and 2 left out.
        if (names.size() < MaxListedNames)
            names.append(text.mid(from, end - from));
        else
            ++left;
        // After a closing PacketItemEnd this equals the text's size, so no empty name follows.
        from = end + 1;
    }
    if (dropped)
        *dropped = left;
    return names;
}
