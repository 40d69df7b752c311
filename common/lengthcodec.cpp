#include "common/lengthcodec.h"

#include "common/trace.h"

#include <limits>

QByteArray ZeroFill(const QByteArray &text, int width)
{
    if (text.size() >= width)
        return text;
    return QByteArray(width - text.size(), '0') + text;
}

QByteArray SizeEncode(int value)
{
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) {
        TraceModuleError("SizeEncode", QStringLiteral("Overflow: %1").arg(value));
        return {};
    }
    // Four hex digits of the 16-bit form: the first two are the high byte, the last two the low.
    const QByteArray digits = ZeroFill(QByteArray::number(quint16(qint16(value)), 16), 4);
    QByteArray encoded;
    encoded.append(char(digits.left(2).toUInt(nullptr, 16)));
    encoded.append(char(digits.mid(2, 2).toUInt(nullptr, 16)));
    return encoded;
}
