#include "platform/numbers.h"

#include <QByteArray>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>
#include <stdlib.h>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads from text with blanks removed; `pos` walks the original text so that
// the blanks can be skipped between any two characters.
class Scanner {
public:
    explicit Scanner(const QString &text) : m_text(text) { skipBlanks(); }

    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }
    void take()
    {
        ++m_pos;
        skipBlanks();
    }
    qsizetype position() const { return m_pos; }
    void rewind(qsizetype pos) { m_pos = pos; }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
            ++m_pos;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

template <typename T> std::optional<T> roundToInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    if (rounded < double(std::numeric_limits<T>::min()) ||
        rounded > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(rounded);
}

} // namespace

double leadingNumber(const QString &text)
{
    Scanner in(text);
    QByteArray number;

    if (in.peek() == u'+' || in.peek() == u'-') {
        number += char(in.peek().unicode());
        in.take();
    }
    bool digits = false;
    bool point = false;
    for (;;) {
        const QChar c = in.peek();
        if (isDigit(c)) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        number += char(c.unicode());
        in.take();
    }
    if (!digits)
        return 0.0;

    // An exponent counts only when digits follow its letter (and sign).
    const QChar e = in.peek();
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        const qsizetype mark = in.position();
        QByteArray exponent("e");
        in.take();
        if (in.peek() == u'+' || in.peek() == u'-') {
            exponent += char(in.peek().unicode());
            in.take();
        }
        bool expDigits = false;
        while (isDigit(in.peek())) {
            exponent += char(in.peek().unicode());
            expDigits = true;
            in.take();
        }
        if (expDigits)
            number += exponent;
        else
            in.rewind(mark);
    }

    // strtod in the C locale: the decimal point is always '.', an overflow
    // gives an infinity of the right sign and an underflow (near) zero.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.constData(), nullptr, cLocale);
}

std::optional<qint16> toInt16(double value)
{
    return roundToInteger<qint16>(value);
}

std::optional<qint32> toInt32(double value)
{
    return roundToInteger<qint32>(value);
}
