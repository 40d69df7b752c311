/*
 * Reads the preferred studio group out of a stored profile and tells whether that number may be
 * acted on.
 */
#include "console/link/profilegroup.h"

#include "common/commandpacket.h"
#include "common/trace.h"
#include "platform/numbers.h"

int ExtractMessageGroup(const QByteArray &profileTail)
{
    const qsizetype first = profileTail.indexOf(PacketItemEnd);
    if (first < 0)
        return -1;
    qsizetype fieldEnd = first;
    qsizetype fieldStart = first;
    // The mark at `first` closes the first field, so two passes move the bounds over the second
    // field and onto the third.
    for (int field = 0; field < 2; ++field) {
        fieldStart = fieldEnd + 1;
        if (fieldStart >= profileTail.size())
            return 0;
        fieldEnd = profileTail.indexOf(PacketItemEnd, fieldStart);
        if (fieldEnd < 0)
            return 0;
    }
    const QByteArray group = profileTail.mid(fieldStart, fieldEnd - fieldStart);
    if (group.isEmpty())
        return -1;
    const double value = leadingNumber(QString::fromLatin1(group));
    const std::optional<qint16> rounded = toInt16(value);
    if (!rounded) {
        TraceModuleError("ExtractMessageGroup", QStringLiteral("Overflow"));
        return 0;
    }
    return *rounded;
}

bool IsProfileGroup(int group)
{
    // Both 0 and -1, the results of `ExtractMessageGroup` for a profile without a usable group,
    // fail here.
    return group >= 1 && group <= 255;
}
