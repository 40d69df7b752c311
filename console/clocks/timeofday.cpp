/*
 * Reads and writes times of day as seconds since midnight, keeping no state between calls.
 * parseTimeOfDay works from the outside in: it drops a leading date, takes off AM or PM, then
 * reads hour, minutes and seconds and refuses whatever is left over. The formatters split the
 * seconds by 3600 and 60; those for a time of day first wrap the value into one day, while those
 * for a span only raise a negative one to 0.
 */
#include "console/clocks/timeofday.h"

#include <QList>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A date in front of the time: digits with '/', '-' or '.' between them.
bool looksLikeDate(QStringView word)
{
    bool separator = false;
    for (QChar c : word) {
        if (c == u'/' || c == u'-' || c == u'.')
            separator = true;
        else if (!isDigit(c))
            return false;
    }
    // The separator is tested first, so front() and back() are not reached for an empty word.
    // "12/14/2026" passes, while "8:32" has already failed at its colon.
    return separator && isDigit(word.front()) && isDigit(word.back());
}

std::optional<int> twoDigits(QStringView text, qsizetype at, int limit)
{
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return std::nullopt;
    const int value = (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
    if (value > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> parseTimeOfDay(QStringView text)
{
    QList<QStringView> words = text.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && looksLikeDate(words.front()))
        words.removeFirst();
    if (words.isEmpty() || words.size() > 2)
        return std::nullopt;

    QStringView time = words[0];
    QStringView half;
    if (words.size() == 2) {
        half = words[1];
    } else if (time.size() > 2 && !isDigit(time.back())) {
        // "8:32AM" parts into "8:32" and "AM". A stray ending such as "8:32x" gives "2x" here,
        // which is refused below.
        half = time.right(2);
        time.chop(2);
    }
    int halfOffset = -1; // -1: 24-hour form; else 0 for AM, 12 for PM
    if (!half.isEmpty()) {
        if (half.compare(u"AM", Qt::CaseInsensitive) == 0)
            halfOffset = 0;
        else if (half.compare(u"PM", Qt::CaseInsensitive) == 0)
            halfOffset = 12;
        else
            return std::nullopt;
    }

    // At most two digits count as the hour, so "123:00" stops at the 3, which is not a colon, and
    // is refused.
    qsizetype pos = 0;
    while (pos < time.size() && pos < 2 && isDigit(time[pos]))
        ++pos;
    if (pos == 0 || pos >= time.size() || time[pos] != u':')
        return std::nullopt;
    int hour = time.left(pos).toInt();
    const auto minutes = twoDigits(time, pos + 1, 59);
    if (!minutes)
        return std::nullopt;
    pos += 3;
    int seconds = 0;
    if (pos < time.size()) {
        if (time[pos] != u':')
            return std::nullopt;
        const auto parsed = twoDigits(time, pos + 1, 59);
        // The seconds must end the text: in "12:30:455" pos is 5, and 5 + 3 falls short of the 9
        // characters.
        if (!parsed || pos + 3 != time.size())
            return std::nullopt;
        seconds = *parsed;
    }

    if (halfOffset < 0) {
        if (hour > 23)
            return std::nullopt;
    } else {
        if (hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the half day is added: 12:05 AM gives hour 0, 12:05
        // PM gives 12 and 8:00 PM gives 20.
        hour = hour % 12 + halfOffset;
    }
    return hour * 3600 + *minutes * 60 + seconds;
}

std::optional<int> parseTimeOfDay(const QByteArray &text)
{
    return parseTimeOfDay(QString::fromLatin1(text));
}

QString formatHhMmSs(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatHMmSs(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatTimeAmPm(int timeOfDay)
{
    // A C++ remainder keeps the sign of the dividend, hence the added day and second remainder: -5
    // becomes 86395, which is 23:59:55.
    const int wrapped = ((timeOfDay % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
    const int hour = wrapped / 3600;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(wrapped / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(wrapped % 60, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString formatClockText(qint64 timeOfDay)
{
    // Wrapped while still 64 bits wide, so the cast to int cannot overflow; left(8) then cuts off
    // the half of the day.
    return formatTimeAmPm(int(((timeOfDay % SecondsPerDay) + SecondsPerDay) % SecondsPerDay))
        .left(8);
}

int secondsSince(int from, int to)
{
    const int span = to - from;
    return span < 0 ? span + SecondsPerDay : span;
}
