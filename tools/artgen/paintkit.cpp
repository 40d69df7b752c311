/*
 * Provides the common drawing parts: panel surfaces, sunken and raised shapes, screws, lamp
 * sockets and key faces. The parts that draw on a caller's painter wrap their work in save and
 * restore, so pen, brush and clip do not leak out; drawKeyFace opens its own painter on the image
 * instead. Depth comes from gradients that assume light from above: a dark upper edge reads as
 * sunken, a light one as raised. The metal texture comes from a seeded generator, so equal size
 * and seed give equal pixels.
 */
#include "tools/artgen/paintkit.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <vector>

namespace artgen {

// A xorshift step: a state of 1 becomes 8193, stays so in the second line, and ends as 270369. The
// state must not be 0, since shifts and xors of 0 give 0 for ever.
quint32 Noise::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The remainder runs from 0 to 20000, so the result lies between -1 and 1 inclusive in steps of
// 0.0001; 10000 gives 0.
double Noise::signedUnit()
{
    return (next() % 20001u) / 10000.0 - 1.0;
}

namespace {

// Mixes a towards b by t (0 to 1).
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // The alpha is taken from a alone, so mixing in a tint never changes opacity.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF());
}

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Brushed metal: long horizontal streaks (a running mean of noise along each row) over a
// dark, slightly cool grey, with a little grain on top.
void brushMetal(QImage &image, quint32 seed)
{
    constexpr int streak = 40;
    const int width = image.width();
    // All values come from one sequence, so an extra or missing draw anywhere below changes the
    // whole texture after it.
    Noise noise(seed);
    // The extra cells feed the window at the right edge: the slide after the last pixel reads
    // index width + 39, the final element.
    std::vector<double> raw(width + streak);
    for (int y = 0; y < image.height(); ++y) {
        // One offset per row, up to 2.5 grey levels either way, keeps neighbouring rows distinct.
        const double rowShift = noise.signedUnit() * 2.5;
        for (double &value : raw)
            value = noise.signedUnit();
        double sum = 0;
        for (int k = 0; k < streak; ++k)
            sum += raw[k];
        // Treating the line as QRgb values needs a 32-bit image, which panelSurface supplies.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The terms add at most 2.5, 30 and 1.5 to the base of 60 in either direction, so
            // levels stay within 26 to 94.
            const double level = 60.0 + rowShift + sum / streak * 30.0 + noise.signedUnit() * 1.5;
            // The upper limit of 245 leaves room for the + 6 on blue, which would wrap round past
            // 255.
            const int v = qBound(0, int(std::lround(level)), 245);
            line[x] = qRgb(v, v + 2, v + 6);
            // Slides the window one pixel by adding the value that enters and removing the one
            // that leaves, so the cost per pixel does not grow with the streak length.
            sum += raw[x + streak] - raw[x];
        }
    }
}

} // namespace

// The result is opaque. The grey finish is one flat colour and ignores the seed.
QImage panelSurface(QSize size, Finish finish, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    if (finish == Finish::Grey)
        image.fill(QColor(0xc8, 0xc9, 0xcc));
    else
        brushMetal(image, seed);
    return image;
}

QImage transparentImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

// Render hints belong to the painter, not the image, so each new painter needs this call.
void preparePainter(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QColor recessColour(Finish finish)
{
    return finish == Finish::Metal ? QColor(0, 0, 0, 120) : QColor(0, 0, 0, 30);
}

void drawRecess(QPainter &painter, const QRectF &rect, Finish finish, qreal radius)
{
    painter.save();
    // A 1-pixel pen is centred on its path, so the half-pixel inset makes it cover whole pixels
    // and stay within a rectangle given in whole numbers.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = roundedPath(inner, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(recessColour(finish));
    painter.drawPath(path);

    // Shadow under the upper and left lips.
    painter.setClipPath(path);
    // The clip set above keeps the two square shadow strips inside the rounded corners. Each strip
    // is as deep as its gradient, 5 pixels at the top and 3 at the left, so it fades out exactly
    // at its end.
    QLinearGradient top(0, inner.top(), 0, inner.top() + 5);
    top.setColorAt(0, QColor(0, 0, 0, finish == Finish::Metal ? 120 : 60));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(inner.left(), inner.top(), inner.width(), 5), top);
    QLinearGradient left(inner.left(), 0, inner.left() + 3, 0);
    left.setColorAt(0, QColor(0, 0, 0, finish == Finish::Metal ? 80 : 40));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(inner.left(), inner.top(), 3, inner.height()), left);
    painter.setClipping(false);

    // Dark upper edge, lit lower edge.
    QLinearGradient edge(0, inner.top(), 0, inner.bottom());
    // The clip is off again by now, as it would cut away the outer half of this stroke.
    edge.setColorAt(0, QColor(0, 0, 0, finish == Finish::Metal ? 170 : 110));
    edge.setColorAt(0.5, QColor(0, 0, 0, finish == Finish::Metal ? 60 : 30));
    edge.setColorAt(1, QColor(255, 255, 255, finish == Finish::Metal ? 70 : 210));
    painter.setPen(QPen(QBrush(edge), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// Has the dark-to-light edge of a recess, but an opaque body, so the panel texture does not show
// behind a caption.
void drawCaptionStrip(QPainter &painter, const QRectF &rect, Finish finish)
{
    painter.save();
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = roundedPath(inner, 3);
    QLinearGradient body(0, inner.top(), 0, inner.bottom());
    if (finish == Finish::Metal) {
        body.setColorAt(0, QColor(0x12, 0x14, 0x17));
        body.setColorAt(1, QColor(0x1d, 0x20, 0x24));
    } else {
        body.setColorAt(0, QColor(0x3f, 0x48, 0x52));
        body.setColorAt(1, QColor(0x4e, 0x58, 0x63));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPath(path);
    QLinearGradient edge(0, inner.top(), 0, inner.bottom());
    edge.setColorAt(0, QColor(0, 0, 0, 180));
    edge.setColorAt(1, QColor(255, 255, 255, finish == Finish::Metal ? 60 : 200));
    painter.setPen(QPen(QBrush(edge), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// The counterpart of drawRecess, with the light edge on top. The sheen is translucent, so the
// surface beneath stays visible.
void drawPlate(QPainter &painter, const QRectF &rect, Finish finish, qreal radius)
{
    painter.save();
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = roundedPath(inner, radius);
    QLinearGradient sheen(inner.topLeft(), inner.bottomRight());
    sheen.setColorAt(0, QColor(255, 255, 255, finish == Finish::Metal ? 22 : 40));
    sheen.setColorAt(1, QColor(0, 0, 0, finish == Finish::Metal ? 20 : 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    painter.drawPath(path);
    QLinearGradient edge(0, inner.top(), 0, inner.bottom());
    edge.setColorAt(0, QColor(255, 255, 255, finish == Finish::Metal ? 90 : 230));
    edge.setColorAt(1, QColor(0, 0, 0, finish == Finish::Metal ? 200 : 110));
    painter.setPen(QPen(QBrush(edge), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(QPen(QColor(0, 0, 0, finish == Finish::Metal ? 140 : 60), 1.0));
    // This outline reaches one pixel beyond the given rectangle, so callers need that margin
    // around a plate. Raising the radius by 1 keeps the corners concentric.
    painter.drawPath(roundedPath(inner.adjusted(-1, -1, 1, 1), radius + 1));
    painter.restore();
}

void drawScrew(QPainter &painter, QPointF c, Finish finish, qreal angleDegrees)
{
    painter.save();
    constexpr qreal r = 3.2;
    // The highlight sits up and to the left of the centre. The far rim is about 4.8 from it and
    // the gradient is 5.12 long, so the rim nearly reaches the dark colour.
    QRadialGradient head(c + QPointF(-1.0, -1.2), r * 1.6);
    head.setColorAt(0,
                    finish == Finish::Metal ? QColor(0xb8, 0xbc, 0xc2) : QColor(0xf4, 0xf4, 0xf5));
    head.setColorAt(1,
                    finish == Finish::Metal ? QColor(0x44, 0x48, 0x4e) : QColor(0x8e, 0x91, 0x95));
    painter.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
    painter.setBrush(head);
    painter.drawEllipse(c, r, r);
    // The y axis points down, so a growing angle turns the slot clockwise. The slot passes through
    // the centre, so angles 180 degrees apart look the same.
    const qreal a = qDegreesToRadians(angleDegrees);
    const QPointF d(std::cos(a) * (r - 0.8), std::sin(a) * (r - 0.8));
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(c - d, c + d);
    painter.restore();
}

// The ring is lit from the upper left and the well is darkest at its top, which makes it look
// hollow. The well is 2.5 smaller in radius than the ring, so the radius must exceed 2.5.
void drawLampSocket(QPainter &painter, QPointF c, qreal radius, Finish finish)
{
    painter.save();
    QLinearGradient ring(c - QPointF(radius, radius), c + QPointF(radius, radius));
    ring.setColorAt(0,
                    finish == Finish::Metal ? QColor(0xc4, 0xc8, 0xce) : QColor(0xff, 0xff, 0xff));
    ring.setColorAt(1,
                    finish == Finish::Metal ? QColor(0x2a, 0x2d, 0x31) : QColor(0x80, 0x83, 0x87));
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1.0));
    painter.setBrush(ring);
    painter.drawEllipse(c, radius, radius);
    QLinearGradient well(c - QPointF(0, radius), c + QPointF(0, radius));
    well.setColorAt(0, QColor(0x08, 0x09, 0x0a));
    well.setColorAt(1, QColor(0x30, 0x33, 0x37));
    painter.setPen(Qt::NoPen);
    painter.setBrush(well);
    painter.drawEllipse(c, radius - 2.5, radius - 2.5);
    painter.restore();
}

// Fills the whole image with one key, so its size comes from the image. The order matters: body
// first, then the bevel or inner shadow, and the border last to cover their outer ends.
void drawKeyFace(QImage &image, KeyState state, qreal radius, QColor tint)
{
    QPainter painter(&image);
    preparePainter(painter);
    const QRectF outer = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = roundedPath(outer, radius);

    QColor top, bottom, border;
    switch (state) {
    case KeyState::Up:
        top = QColor(0xf5, 0xf6, 0xf8);
        bottom = QColor(0xbb, 0xc0, 0xc7);
        border = QColor(0x34, 0x38, 0x3e);
        break;
    case KeyState::Down:
        // The gradient is reversed against the raised key, darker above than below, so the key
        // looks pressed in.
        top = QColor(0x9c, 0xa2, 0xaa);
        bottom = QColor(0xc9, 0xcd, 0xd3);
        border = QColor(0x22, 0x25, 0x29);
        break;
    case KeyState::Disabled:
        top = QColor(0xa6, 0xa9, 0xad);
        bottom = QColor(0x96, 0x99, 0x9e);
        border = QColor(0x6a, 0x6e, 0x73);
        break;
    }
    // An invalid tint means none, and a disabled key stays grey. The lower end takes more of the
    // tint: a raised key's top red of 245 moves 12 percent towards 111, to about 229, while the
    // bottom moves 22 percent.
    if (tint.isValid() && state != KeyState::Disabled) {
        top = mix(top, tint, 0.12);
        bottom = mix(bottom, tint, 0.22);
    }
    QLinearGradient body(0, outer.top(), 0, outer.bottom());
    body.setColorAt(0, top);
    body.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPath(outline);

    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    // The inner corner follows the outer one at a distance of 1 pixel; the lower bound of 0.5
    // keeps the radius positive for nearly square keys.
    const QPainterPath innerPath = roundedPath(inner, qMax<qreal>(radius - 1, 0.5));
    if (state == KeyState::Up) {
        QLinearGradient bevel(0, inner.top(), 0, inner.bottom());
        bevel.setColorAt(0, QColor(255, 255, 255, 230));
        bevel.setColorAt(0.55, QColor(255, 255, 255, 40));
        bevel.setColorAt(1, QColor(0, 0, 0, 90));
        painter.setPen(QPen(QBrush(bevel), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(innerPath);
    } else if (state == KeyState::Down) {
        // Keeps the shadow strips from spilling past the rounded corners into the transparent
        // area.
        painter.setClipPath(outline);
        QLinearGradient shade(0, outer.top(), 0, outer.top() + 4);
        shade.setColorAt(0, QColor(0, 0, 0, 110));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), 4), shade);
        QLinearGradient side(outer.left(), 0, outer.left() + 3, 0);
        side.setColorAt(0, QColor(0, 0, 0, 80));
        side.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(outer.left(), outer.top(), 3, outer.height()), side);
        painter.setClipping(false);
    }
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace artgen
