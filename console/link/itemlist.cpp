#include "console/link/itemlist.h"

#include "common/commandpacket.h"

std::optional<QList<QByteArray>> TerminatedItems(const QByteArray &text)
{
    if (text.isEmpty() || !text.endsWith(PacketItemEnd))
        return std::nullopt;
    QList<QByteArray> items = text.split(PacketItemEnd);
    // The last character 3 ends the last item; nothing follows it.
    items.removeLast();
    return items;
}
