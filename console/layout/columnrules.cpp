#include "console/layout/columnrules.h"

#include "platform/errors.h"
#include "platform/numbers.h"

namespace columnrules {

int PixelEdge(int x)
{
    // The remainder of a negative position counts from the pixel below it, as for a positive.
    const int r = ((x % 15) + 15) % 15;
    switch (r) {
    case 0:
        return x - 3;
    case 1:
        return x + 2;
    case 2:
        return x + 1;
    case 13:
        return x - 1;
    case 14:
        return x - 2;
    default:
        return x;
    }
}

qint16 Checked16(double twips)
{
    const std::optional<qint16> value = toInt16(twips);
    if (!value)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
    return *value;
}

std::optional<double> TypedWidth(const QString &text)
{
    const double w = leadingNumber(text);
    if (!(w >= 0))
        return std::nullopt;
    if (!toInt16(w))
        return std::nullopt;
    return w;
}

} // namespace columnrules
