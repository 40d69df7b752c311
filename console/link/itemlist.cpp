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
