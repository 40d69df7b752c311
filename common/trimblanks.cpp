/*
 * Both overloads share one template that moves two indexes inward and copies what lies between.
 */
#include "common/trimblanks.h"

namespace {
template <typename Text, typename Blank> Text trimmed(const Text &text, Blank blank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == blank)
        ++begin;
    // Stops at begin, so text of blanks alone gives an empty result.
    while (end > begin && text.at(end - 1) == blank)
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

QByteArray TrimBlanks(const QByteArray &text)
{
    return trimmed(text, ' ');
}

QString TrimBlanks(const QString &text)
{
    return trimmed(text, u' ');
}
