#include "console/link/allowedgroups.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"

QList<bool> AllowedStudioGroups(const QByteArray &buffer, const QStringList &captions)
{
    QList<bool> enabled(captions.size(), false);
    // An empty Buffer splits into no names at all.
    const QList<QByteArray> names =
        buffer.isEmpty() ? QList<QByteArray>() : buffer.split(PacketItemEnd);
    if (names.size() < 2)
        return enabled;
    for (const QByteArray &name : names) {
        const QString text = FromAnsi(name);
        for (qsizetype i = 0; i < captions.size(); ++i) {
            if (captions.at(i).compare(text, Qt::CaseInsensitive) == 0)
                enabled[i] = true;
        }
    }
    return enabled;
}
