/*
 * Splits a pushed caller-data text into identity and ten fields, and trims identities. The part
 * count is checked before any indexing, then three fields are fitted to fixed lengths. The parser
 * leaves the identity untrimmed; that is the second function's work.
 */
#include "console/link/callerdata.h"

#include "common/commandpacket.h"
#include "console/lines/callerrecord.h"

#include <QList>

namespace {
constexpr int StationField = 6;
constexpr int GenderField = 7;
constexpr int UserField = 9;
} // namespace

std::optional<CallerData> ParseCallerData(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(PacketFieldEnd);
    // Eleven fields each closed by the character 2 give twelve parts at least.
    if (parts.size() < 12)
        return std::nullopt;
    CallerData data;
    data.Identity = parts.at(0);
    // Part 0 is the identity, so part 7 lands in Fields[6], the station; parts from 11 on are
    // dropped.
    for (int k = 0; k < 10; ++k)
        data.Fields[k] = parts.at(k + 1);
    using Record = CallerRecordData;
    data.Fields[StationField] = Record::fixed(data.Fields[StationField], Record::StationLength);
    data.Fields[GenderField] = Record::fixed(data.Fields[GenderField], Record::GenderLength);
    data.Fields[UserField] = Record::fixed(data.Fields[UserField], Record::UserLength);
    return data;
}

QByteArray IdentityInCallerData(const QByteArray &identity)
{
    qsizetype first = 0;
    qsizetype last = identity.size();
    const auto blankOrNull = [](char c) { return c == ' ' || c == '\0'; };
    while (first < last && blankOrNull(identity.at(first)))
        ++first;
    // An all-blank identity arrives here with first equal to last and gives an empty result.
    while (last > first && blankOrNull(identity.at(last - 1)))
        --last;
    return identity.mid(first, last - first);
}
