/*
 * Converts between Windows-1252 bytes and QString through one 32-entry table, indexed directly for
 * decoding and searched for encoding. Codes outside 128 to 159 equal their Unicode numbers and
 * bypass it.
 */
#include "common/cp1252.h"

#include <QList>

#include <array>

namespace {
// Codes 128 to 159; 0 marks a code that Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t unicodeOf(uchar code)
{
    if (code >= 0x80 && code <= 0x9F) {
        const char16_t mapped = HighControlRange[code - 0x80];
        return mapped ? mapped : char16_t(code);
    }
    return char16_t(code);
}

char ansiOf(char32_t point)
{
    if (point < 0x80 || (point >= 0xA0 && point <= 0xFF))
        return char(point);
    // The euro sign 0x20AC matches entry 0 and gives byte 0x80. An undefined entry matches only
    // its own code, so 0x81 returns as 0x81.
    for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
        const char16_t mapped = HighControlRange[i];
        const char32_t code = char32_t(0x80 + i);
        if (mapped ? point == mapped : point == code)
            return char(code);
    }
    return '?';
}
} // namespace

QString FromAnsi(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(QChar(unicodeOf(uchar(byte))));
    return text;
}

QByteArray ToAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // toUcs4 joins a surrogate pair into one point, so a character beyond U+FFFF gives one '?'
    // instead of two.
    for (const char32_t point : text.toUcs4())
        bytes.append(ansiOf(point));
    return bytes;
}
