#pragma once

// Shared drawing helpers of the artwork generator: surfaces, recesses, raised keys and the
// small fittings (screws, lamp sockets) that the skins and faces are made of. Everything is
// drawn from fixed numbers, so a picture comes out byte for byte the same on every build.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace artgen {

// 15 twips are one pixel of every picture.
constexpr qreal px(qreal twips)
{
    return twips / 15.0;
}
inline QRectF pxRect(qreal left, qreal top, qreal width, qreal height)
{
    return QRectF(px(left), px(top), px(width), px(height));
}

// The two finishes of the console: dark brushed metal and flat light grey.
enum class Finish { Metal, Grey };

// The look of a key or button face.
enum class KeyState { Up, Down, Disabled };

// A small deterministic generator (xorshift32), so the noise never depends on the library.
class Noise {
public:
    explicit Noise(quint32 seed) : state(seed ? seed : 0x9e3779b9u) {}
    quint32 next();
    // Uniform in [-1, 1].
    double signedUnit();

private:
    quint32 state;
};

// A new opaque image filled with the finish's panel surface.
QImage panelSurface(QSize size, Finish finish, quint32 seed);
// A new fully transparent image for pictures with shaped edges.
QImage transparentImage(QSize size);

// A painter with antialiasing, as every picture is drawn.
void preparePainter(QPainter &painter);

// A sunken area (the wells that hold rows, buttons, clocks and the message line). The rectangle
// may reach past the image to leave an edge open.
void drawRecess(QPainter &painter, const QRectF &rect, Finish finish, qreal radius = 3.0);
// A dark strip that carries light captions on either finish.
void drawCaptionStrip(QPainter &painter, const QRectF &rect, Finish finish);
// A raised plate with bevelled edges.
void drawPlate(QPainter &painter, const QRectF &rect, Finish finish, qreal radius = 4.0);
// A slotted screw head centred at c.
void drawScrew(QPainter &painter, QPointF c, Finish finish, qreal angleDegrees);
// The bezel that a round lamp sits in.
void drawLampSocket(QPainter &painter, QPointF c, qreal radius, Finish finish);

// A key face filling the image: light body, bevel by state. tint shifts the body colour.
void drawKeyFace(QImage &image, KeyState state, qreal radius, QColor tint = QColor());

// Colours of the finishes.
QColor recessColour(Finish finish);

} // namespace artgen
