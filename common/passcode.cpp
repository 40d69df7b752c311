/*
 * Shifts each byte by a key that travels as the first character, and reverses the shift by reading
 * that key back. Both directions give up the whole result at the first byte out of range, never
 * returning a partial text.
 */
#include "common/passcode.h"

#include "common/trace.h"

#include <QTime>

#include <algorithm>

namespace {
// Nothing left once leading and trailing blanks are removed (blanks only, not other white
// space: a tab is a character like any other here).
bool isBlank(const QByteArray &text)
{
    // Also true for an empty text, so the server variant returns before the traced failure below.
    return std::all_of(text.begin(), text.end(), [](char byte) { return byte == ' '; });
}
} // namespace

QByteArray PassEncode(const QByteArray &plain, std::optional<int> second)
{
    const int now = second.value_or(QTime::currentTime().second());
    if (now < 0 || now > 59) {
        TraceModuleError("PassEncode", QStringLiteral("Invalid second %1").arg(now));
        return {};
    }
    const int key = now + PassKeyAddend;
    QByteArray scrambled;
    scrambled.reserve(plain.size() + 1);
    scrambled.append(char(key));
    for (const char byte : plain) {
        // At second 10 the key is 43, so "A" (65) becomes 108. The highest byte that fits depends
        // on the second: 222 at second 0, 163 at second 59.
        const int code = uchar(byte) + key;
        if (code > 255) {
            TraceModuleError("PassEncode",
                             QStringLiteral("Character code %1 out of range").arg(code));
            return {};
        }
        scrambled.append(char(code));
    }
    return scrambled;
}

QByteArray PassDecode(const QByteArray &scrambled, DecodeVariant variant)
{
    if (variant == DecodeVariant::Server && isBlank(scrambled))
        return {};
    if (scrambled.isEmpty()) {
        TraceModuleError("PassDecode", QStringLiteral("Empty text has no key"));
        return {};
    }
    const int key = uchar(scrambled.at(0));
    QByteArray plain;
    plain.reserve(scrambled.size() - 1);
    for (qsizetype i = 1; i < scrambled.size(); ++i) {
        // The uchar casts keep bytes above 127 positive; a signed char would make them negative
        // and fail here.
        const int code = uchar(scrambled.at(i)) - key;
        if (code < 0) {
            TraceModuleError("PassDecode",
                             QStringLiteral("Character code %1 out of range").arg(code));
            return {};
        }
        plain.append(char(code));
    }
    return plain;
}
