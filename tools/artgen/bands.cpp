/*
 * Paints three kinds of small picture on a transparent image: row bands, column marks and caller
 * icons. Bands and marks take their colours from one shared table, so a mark has the same shade as
 * the edge of its band, while icons derive their highlight, shadow and rim from a single base
 * colour.
 */
#include "tools/artgen/bands.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace artgen {

namespace {

struct BandShades {
    QColor top, bottom, border;
};

// A value outside the three enumerators falls past the switch and yields default-constructed,
// invalid colours.
BandShades shades(BandColour colour)
{
    switch (colour) {
    case BandColour::White:
        return {QColor(0xff, 0xff, 0xff), QColor(0xd9, 0xdc, 0xe0), QColor(0x7a, 0x80, 0x88)};
    case BandColour::Green:
        return {QColor(0xd4, 0xf7, 0xcc), QColor(0x8e, 0xd8, 0x83), QColor(0x2e, 0x6e, 0x27)};
    case BandColour::Red:
        return {QColor(0xff, 0xd2, 0xcd), QColor(0xf0, 0x86, 0x7e), QColor(0x8e, 0x24, 0x1e)};
    }
    return {};
}

} // namespace

QImage rowBand(BandColour colour, int width)
{
    QImage image = transparentImage(QSize(width, 21));
    QPainter painter(&image);
    preparePainter(painter);
    const BandShades s = shades(colour);
    // Rows follow each other every 21 pixels: a pixel of air above and below keeps them apart.
    const QRectF band(0.5, 1.5, width - 1.0, 18.0);
    QPainterPath path;
    // The outline runs from y 1.5 to 19.5, so the 1-pixel border covers rows 1 to 19 and leaves
    // rows 0 and 20 clear. A radius of 9 is half the height of 18, which makes the ends
    // semicircles.
    path.addRoundedRect(band, 9.0, 9.0);
    QLinearGradient body(0, band.top(), 0, band.bottom());
    body.setColorAt(0, s.top);
    body.setColorAt(0.45, s.top);
    body.setColorAt(1, s.bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPath(path);

    // A soft gloss along the upper half.
    QPainterPath gloss;
    gloss.addRoundedRect(band.adjusted(4, 1.5, -4, -10), 4, 4);
    // The gloss spans y 3 to 9.5, and so does this gradient; change both together or the shine
    // ends in a visible step.
    QLinearGradient shine(0, band.top() + 1.5, 0, band.top() + 8);
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(shine);
    painter.drawPath(gloss);

    // The border comes last, over the edge of the fill.
    painter.setPen(QPen(s.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return image;
}

QImage columnMark(BandColour colour)
{
    // A small diamond in the band's edge colour, set pixel by pixel.
    static const char *const rows[5] = {"..#..", ".###.", "#####", ".###.", "..#.."};
    QImage image = transparentImage(QSize(5, 5));
    // The border shades are opaque, so this value is the same with or without premultiplied alpha.
    const QRgb ink = shades(colour).border.rgba();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (rows[y][x] == '#')
                image.setPixel(x, y, ink);
        }
    }
    return image;
}

QImage callerIcon(IconColour colour)
{
    QColor base;
    switch (colour) {
    case IconColour::Blue:
        base = QColor(0x2a, 0x6c, 0xe6);
        break;
    case IconColour::Green:
        base = QColor(0x22, 0xb8, 0x35);
        break;
    case IconColour::Red:
        base = QColor(0xe2, 0x24, 0x1c);
        break;
    case IconColour::Yellow:
        base = QColor(0xf5, 0xc8, 0x12);
        break;
    }
    QImage image = transparentImage(QSize(16, 6));
    QPainter painter(&image);
    preparePainter(painter);
    // The half-pixel inset lets the 1-pixel rim fill the outermost pixels of the 16 x 6 image
    // exactly.
    const QRectF lamp(0.5, 0.5, 15, 5);
    QLinearGradient body(0, lamp.top(), 0, lamp.bottom());
    body.setColorAt(0, base.lighter(150));
    body.setColorAt(0.5, base);
    body.setColorAt(1, base.darker(130));
    painter.setPen(QPen(base.darker(220), 1.0));
    painter.setBrush(body);
    painter.drawRoundedRect(lamp, 2.5, 2.5);
    return image;
}

} // namespace artgen
