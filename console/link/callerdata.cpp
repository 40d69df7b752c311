#include "console/link/callerdata.h"

#include "common/commandpacket.h"

#include <QList>

namespace {
constexpr int StationField = 6;
constexpr int GenderField = 7;
constexpr int UserField = 9;
} // namespace

QByteArray FitField(const QByteArray &text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    return text + QByteArray(width - text.size(), ' ');
}

std::optional<CallerData> ParseCallerData(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(PacketFieldEnd);
    // Eleven fields each closed by the character 2 give twelve parts at least.
    if (parts.size() < 12)
        return std::nullopt;
    CallerData data;
    data.Identity = parts.at(0);
    for (int k = 0; k < 10; ++k)
        data.Fields[k] = parts.at(k + 1);
    data.Fields[StationField] = FitField(data.Fields[StationField], 10);
    data.Fields[GenderField] = FitField(data.Fields[GenderField], 6);
    data.Fields[UserField] = FitField(data.Fields[UserField], 100);
    return data;
}

QByteArray IdentityInCallerData(const QByteArray &identity)
{
    qsizetype first = 0;
    qsizetype last = identity.size();
    const auto blankOrNull = [](char c) { return c == ' ' || c == '\0'; };
    while (first < last && blankOrNull(identity.at(first)))
        ++first;
    while (last > first && blankOrNull(identity.at(last - 1)))
        --last;
    return identity.mid(first, last - first);
}
