/*
 * Chooses the background images for a number of shown rows and tells which to load again when that
 * number changes. variantOf sorts a row count into a layout, transitionOf compares two counts, and
 * filesFor turns the result into names from skinSetFor. generatedSize works from a file name to an
 * image size. Nothing is kept between calls, and unsupported input gives None, Outside or an empty
 * result.
 */
#include "console/layout/skinfiles.h"

#include <QRegularExpression>

namespace skins {

Variant variantOf(int rows)
{
    if (rows >= 0 && rows <= 10)
        return Variant::Ten;
    // Tested before the range below, which also contains 19 and would make it Twenty.
    if (rows == 19)
        return Variant::Nineteen;
    if (rows >= 11 && rows <= 20)
        return Variant::Twenty;
    return Variant::None;
}

Transition transitionOf(int laidOut, int rows)
{
    const Variant from = variantOf(laidOut);
    const Variant to = variantOf(rows);
    if (from == Variant::None || to == Variant::None)
        return {Reload::Outside, false};
    if (from == to) {
        // These counts share their top images, while the bottom ones are named by count: going
        // from 12 to 15 reloads only 15BM.jpg and 15BG.jpg.
        if (to == Variant::Twenty && rows != laidOut)
            return {Reload::Lower, false};
        return {Reload::Unchanged, false};
    }
    // The flag is true only when the ten-row layout is entered or left; 19 to 20 gives false.
    return {Reload::Full, from == Variant::Ten || to == Variant::Ten};
}

SkinSet skinSetFor(int rows)
{
    switch (variantOf(rows)) {
    case Variant::Ten:
        return {QStringLiteral("10TM.jpg"), QStringLiteral("10TG.jpg"), QStringLiteral("10BM.jpg"),
                QStringLiteral("10BG.jpg")};
    case Variant::Twenty:
    case Variant::Nineteen: {
        const QString top =
            variantOf(rows) == Variant::Nineteen ? QStringLiteral("19") : QStringLiteral("20");
        const QString n = QString::number(rows);
        return {top + QStringLiteral("TM.jpg"), top + QStringLiteral("TG.jpg"),
                n + QStringLiteral("BM.jpg"), n + QStringLiteral("BG.jpg")};
    }
    case Variant::None:
        break;
    }
    return {};
}

QStringList filesFor(int laidOut, int rows)
{
    const Transition t = transitionOf(laidOut, rows);
    const SkinSet set = skinSetFor(rows);
    switch (t.reload) {
    case Reload::Full:
        if (variantOf(rows) == Variant::Ten)
            return {set.blackTop, set.blackBottom, set.greyTop, set.greyBottom};
        return {set.blackBottom, set.greyBottom, set.blackTop, set.greyTop};
    case Reload::Lower:
        return {set.blackBottom, set.greyBottom};
    case Reload::Unchanged:
    case Reload::Outside:
        break;
    }
    return {};
}

QSize generatedSize(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)([TB])([MG])\\.jpg$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return {};
    const int rows = m.captured(1).toInt();
    const bool upper = m.captured(2).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    if (upper) {
        if (rows == 10)
            return {620, 240};
        if (rows == 19 || rows == 20)
            return {794, 548};
        return {};
    }
    if (rows == 10)
        return {620, 200};
    // Each row takes 21 off the height: 11 rows give 291 and 20 give 102.
    if (rows >= 11 && rows <= 20)
        return {rows <= 18 ? 678 : 794, 522 - 21 * rows};
    return {};
}

} // namespace skins
