#include "tools/artgen/clocks.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace artgen {

namespace {

constexpr QSize faceSize(95, 121);
// The hands turn about design point (720, 950) of the face (705, 945 for the event clock's
// counter hand): both are within a pixel of this centre.
constexpr QPointF dialCentre(47.5, 63.3);
// Where the red picture lies inside the face: design (120, 340), rounded to whole pixels.
constexpr QPoint redClockOrigin(8, 23);
constexpr QSize redClockSize(80, 81);

void drawWindow(QPainter &painter, const QRectF &rect)
{
    painter.save();
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient body(0, inner.top(), 0, inner.bottom());
    body.setColorAt(0, QColor(0xdd, 0xe0, 0xd6));
    body.setColorAt(0.3, QColor(0xf0, 0xf2, 0xea));
    body.setColorAt(1, QColor(0xf4, 0xf5, 0xef));
    painter.setPen(QPen(QColor(0x0a, 0x0b, 0x0c), 1.0));
    painter.setBrush(body);
    painter.drawRoundedRect(inner, 2, 2);
    painter.restore();
}

void drawDial(QPainter &painter, QColor accent, bool red)
{
    painter.save();
    const QPointF c = dialCentre;
    // Bezel: a dark rim, the accent ring, a fine inner line.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0c, 0x0d, 0x0f));
    painter.drawEllipse(c, 36.5, 36.5);
    QLinearGradient ring(c - QPointF(30, 30), c + QPointF(30, 30));
    ring.setColorAt(0, accent.lighter(140));
    ring.setColorAt(1, accent.darker(170));
    painter.setBrush(ring);
    painter.drawEllipse(c, 35.5, 35.5);
    painter.setBrush(QColor(0x15, 0x16, 0x18));
    painter.drawEllipse(c, 33.0, 33.0);

    QRadialGradient face(c - QPointF(6, 8), 40);
    if (red) {
        face.setColorAt(0, QColor(0xff, 0x6a, 0x58));
        face.setColorAt(1, QColor(0xb0, 0x12, 0x0b));
    } else {
        face.setColorAt(0, QColor(0xff, 0xff, 0xfb));
        face.setColorAt(1, QColor(0xd6, 0xd7, 0xcf));
    }
    painter.setBrush(face);
    painter.drawEllipse(c, 32.2, 32.2);

    const QColor minorInk = red ? QColor(255, 230, 225, 200) : QColor(0x5a, 0x5c, 0x60);
    const QColor majorInk = red ? QColor(0xff, 0xff, 0xff) : QColor(0x1a, 0x1b, 0x1d);
    for (int tick = 0; tick < 60; ++tick) {
        const qreal a = qDegreesToRadians(tick * 6.0);
        const QPointF d(std::sin(a), -std::cos(a));
        const bool hour = tick % 5 == 0;
        const bool quarter = tick % 15 == 0;
        const qreal inner = quarter ? 24.5 : hour ? 26.5 : 29.3;
        painter.setPen(QPen(hour ? majorInk : minorInk,
                            quarter ? 2.4
                            : hour  ? 1.6
                                    : 0.8,
                            Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(c + d * inner, c + d * 31.2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(red ? QColor(0x5a, 0x05, 0x02) : QColor(0x1a, 0x1b, 0x1d));
    painter.drawEllipse(c, 2.2, 2.2);
    painter.restore();
}

QImage paintFace(ClockKind kind, bool red)
{
    QImage image = transparentImage(faceSize);
    QPainter painter(&image);
    preparePainter(painter);
    const QRectF outer = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient body(0, 0, 0, faceSize.height());
    body.setColorAt(0, QColor(0x3a, 0x3e, 0x44));
    body.setColorAt(1, QColor(0x1b, 0x1d, 0x21));
    painter.setPen(QPen(QColor(0x07, 0x08, 0x09), 1.0));
    painter.setBrush(body);
    painter.drawRoundedRect(outer, 6, 6);
    QLinearGradient bevel(0, 1.5, 0, faceSize.height() - 1.5);
    bevel.setColorAt(0, QColor(255, 255, 255, 90));
    bevel.setColorAt(0.5, QColor(255, 255, 255, 10));
    bevel.setColorAt(1, QColor(0, 0, 0, 120));
    painter.setPen(QPen(QBrush(bevel), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 5, 5);

    // Caption window (TIME, or what the count-down runs to) and read-out window. The read-out
    // window spans the rows of the read-out labels (design Top 1535, 225 high); the red picture,
    // cut from a face like this one, meets its top edge without a seam.
    drawWindow(painter, QRectF(5, 6, 85, 16.5));
    drawWindow(painter, QRectF(5, 102, 85, 16));

    const QColor accent =
        kind == ClockKind::RealTime ? QColor(0x4f, 0x86, 0xd0) : QColor(0xd9, 0xa0, 0x31);
    drawDial(painter, red ? QColor(0x9a, 0x14, 0x0c) : accent, red);
    return image;
}

} // namespace

QImage clockFace(ClockKind kind)
{
    return paintFace(kind, false);
}

QImage redClockFace()
{
    // Cut from a red event face, so that it meets the face around it without a seam.
    return paintFace(ClockKind::Event, true).copy(QRect(redClockOrigin, redClockSize));
}

} // namespace artgen
