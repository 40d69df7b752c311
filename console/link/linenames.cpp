/*
 * Cuts a text of fixed-width, blank-padded name fields by position alone.
 */
#include "console/link/linenames.h"

#include "common/trimblanks.h"

namespace {
constexpr int FieldWidth = 10;
}

int FindLongestName(const QByteArray &text)
{
    int longest = 0;
    for (qsizetype at = 0; at + FieldWidth <= text.size(); at += FieldWidth)
        longest = qMax(longest, int(TrimBlanks(text.mid(at, FieldWidth)).size()));
    return longest;
}

QByteArray LineNameField(const QByteArray &text, int j)
{
    // Field 2 starts at index 10; 0 or less would give a negative start.
    if (j < 1)
        return {};
    return TrimBlanks(text.mid(qsizetype(j - 1) * FieldWidth, FieldWidth));
}
