/*
 * Converts between raw bytes and a one-line printable form. Escaping doubles every backslash, so a
 * backslash in the output always starts an escape and unescapeBytes() can restore the exact bytes.
 * The reverse is more lenient, also taking lower-case hex digits and escapes for printable
 * characters.
 */
#include "tools/podsim/textescape.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray escapeBytes(const QByteArray &bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative; the unsigned copy keeps the range
        // test and the table indexes right, giving "\xE9".
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (b >= 0x20 && b < 0x7f)
            text += c;
        else
            text += QByteArray("\\x") + Hex[b >> 4] + Hex[b & 0x0f];
    }
    return text;
}

std::optional<QByteArray> unescapeBytes(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\\') {
            bytes += text.at(i);
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text.at(i)) {
        case '\\':
            bytes += '\\';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'x': {
            // Both digits must be there: "\x4" at the end of the text is refused, while "\x41"
            // yields "A" and skips past its digits.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text.at(i + 1));
            const int low = hexValue(text.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}
