/*
 * Matches the names in the reply against the menu captions through a case-folded index, and
 * returns one flag per caption.
 */
#include "console/link/allowedgroups.h"

#include "console/link/itemlist.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"

#include <QHash>

QList<bool> AllowedStudioGroups(const QByteArray &buffer, const QStringList &captions,
                                qsizetype *dropped)
{
    QList<bool> enabled(captions.size(), false);
    if (dropped)
        *dropped = 0;
    // An empty Buffer splits into no names at all; one ending in a character 3 has an empty
    // last name.
    if (buffer.isEmpty())
        return enabled;
    QList<QByteArray> names = ListedNames(buffer, dropped);
    // "A" followed by a character 3 thus counts as two names and passes the check below, while "A"
    // alone does not.
    if (buffer.endsWith(PacketItemEnd) && names.size() < MaxListedNames)
        names.append(QByteArray());
    if (names.size() < 2)
        return enabled;
    // Each caption keeps a list of positions, so items with equal captions are all enabled.
    QHash<QString, QList<qsizetype>> items;
    for (qsizetype i = 0; i < captions.size(); ++i)
        items[captions.at(i).toCaseFolded()].append(i);
    for (const QByteArray &name : std::as_const(names)) {
        const auto found = items.constFind(FromAnsi(name).toCaseFolded());
        if (found == items.cend())
            continue;
        for (const qsizetype i : *found)
            enabled[i] = true;
    }
    return enabled;
}
