#include "tools/artgen/skins.h"

#include <QLinearGradient>

namespace artgen {

namespace {

quint32 seedOf(Finish finish, int rows, char panel)
{
    return 0x51f15eedu ^ (quint32(rows) << 8) ^ (quint32(panel) << 16) ^
           (finish == Finish::Metal ? 0x1000000u : 0x2000000u);
}

// A recess around controls, `margin` pixels clear of them.
QRectF around(const QRectF &controls, qreal margin)
{
    return controls.adjusted(-margin, -margin, margin, margin);
}

void drawCornerScrews(QPainter &painter, QSize size, Finish finish, bool top, bool bottom)
{
    const qreal right = size.width() - 6.5;
    const qreal low = size.height() - 6.5;
    if (top) {
        drawScrew(painter, QPointF(6.5, 6.5), finish, 35);
        drawScrew(painter, QPointF(right, 6.5), finish, 120);
    }
    if (bottom) {
        drawScrew(painter, QPointF(6.5, low), finish, 75);
        drawScrew(painter, QPointF(right, low), finish, 160);
    }
}

// The two columns every layout shares on the lower panel: the hold and drop buttons, under
// the hybrid-key channel, and the bottom of the row well.
void drawLowerColumns(QPainter &painter, Finish finish, qreal holdLeft, const QRectF &rowWell)
{
    const QRectF holdDrop = pxRect(holdLeft, 0, 750, 630);
    drawRecess(painter, holdDrop.adjusted(-4, -20, 4, 4), finish);
    drawRecess(painter, QRectF(rowWell.left(), -20, rowWell.width(), 23), finish);
}

// The message line with the sender's name standing above its right end.
void drawMessageArea(QPainter &painter, Finish finish, const QRectF &text, const QRectF &sender)
{
    drawRecess(painter, text.united(sender).adjusted(-6, -5, 6, 6), finish, 4);
    drawCaptionStrip(painter, sender.adjusted(-2, -1, 2, 1), finish);
}

void drawTray(QPainter &painter, Finish finish, const QRectF &buttons)
{
    drawRecess(painter, around(buttons, 4), finish, 4);
}

// Ten-row screen: rows from design Top 440, bands at 1260, keys at 300 and 675.
void paintUpperTen(QPainter &painter, QSize size, Finish finish)
{
    drawCornerScrews(painter, size, finish, true, false);
    drawCaptionStrip(painter, QRectF(14, 8, 592, 19.5), finish);
    drawRecess(painter, QRectF(16, 28.5, 58, size.height()), finish);
    drawRecess(painter, QRectF(80.5, 28, 524, size.height()), finish);
}

// Twenty-row screen: rows from design Top 395, long bands at 1310, keys at 290 and 665, the
// clocks in the right column at 10260.
void paintUpperTwenty(QPainter &painter, QSize size, Finish finish)
{
    drawCornerScrews(painter, size, finish, true, false);
    drawCaptionStrip(painter, QRectF(12, 6.5, 664.5, 19), finish);
    drawRecess(painter, QRectF(15.5, 25.5, 58, size.height()), finish);
    drawRecess(painter, QRectF(83.5, 25.5, 593, size.height()), finish);
    const QRectF clocks = pxRect(10260, 300, 1425, 1815).united(pxRect(10260, 2100, 1425, 1815));
    drawRecess(painter, clocks.adjusted(-5, -6, 5, 6), finish, 5);
}

// Ten-row screen: the design's places, which the ten-row layout keeps (the lamp in the button
// row, the event clock left of the time clock).
void paintLowerTen(QPainter &painter, QSize size, Finish finish)
{
    drawLowerColumns(painter, finish, 300, QRectF(80.5, 0, 524, 0));
    drawTray(painter, finish, pxRect(1500, 315, 4050, 315));
    drawTray(painter, finish, pxRect(8010, 315, 750, 315));
    drawLampSocket(painter, pxRect(7545, 360, 210, 210).center(), 10, finish);
    // Both analog clocks and the digital clock boxes share one bay.
    const QRectF clocks = pxRect(720, 840, 1425, 1815)
                              .united(pxRect(2280, 840, 1425, 1815))
                              .united(pxRect(825, 915, 2805, 1680));
    drawRecess(painter, clocks.adjusted(-7, -6, 7, 6), finish, 5);
    drawMessageArea(painter, finish, pxRect(4370, 1295, 4465, 1145), pxRect(6690, 1005, 2160, 210));
    drawCornerScrews(painter, size, finish, false, true);
}

// Message line of the twenty-row screen by shown-row count: Top and Height in twips.
struct MessagePlace {
    int top, height, senderTop;
};

MessagePlace messagePlace(int rows)
{
    static const int heights[] = {2650, 2340, 2020, 1720, 1390, 1080, 760, 660, 880, 660};
    const int height = heights[qBound(11, rows, 20) - 11];
    if (rows <= 17)
        return {1230, height, 960};
    if (rows == 18)
        return {1115, height, 840};
    return {rows == 19 ? 480 : 485, height, 210};
}

void paintLowerTwenty(QPainter &painter, QSize size, Finish finish, int rows)
{
    drawLowerColumns(painter, finish, 290, QRectF(83.5, 0, 593, 0));
    const MessagePlace message = messagePlace(rows);
    // The sender's name ends where the message line ends (design 1470 + 8440).
    drawMessageArea(painter, finish, pxRect(1470, message.top, 8440, message.height),
                    pxRect(1470 + 8440 - 2160, message.senderTop, 2160, 210));
    if (rows <= 18) {
        drawTray(painter, finish, pxRect(1310, 305, 4050, 315));
        drawTray(painter, finish, pxRect(9335, 305, 750, 315));
        drawLampSocket(painter, pxRect(8845, 260, 210, 210).center(), 10, finish);
    } else {
        const int setupTop = rows == 19 ? 1190 : 935;
        const int lampTop = rows == 19 ? 550 : 360;
        drawTray(painter, finish, pxRect(10610, setupTop, 750, 315));
        drawLampSocket(painter, pxRect(10850, lampTop, 210, 210).center(), 10, finish);
    }
    drawCornerScrews(painter, size, finish, false, true);
}

} // namespace

QImage upperSkin(Finish finish, int rows)
{
    const QSize size = rows <= 10 ? QSize(620, 240) : QSize(794, 548);
    QImage image = panelSurface(size, finish, seedOf(finish, rows, 'T'));
    QPainter painter(&image);
    preparePainter(painter);
    if (rows <= 10)
        paintUpperTen(painter, size, finish);
    else
        paintUpperTwenty(painter, size, finish);
    return image;
}

QSize lowerSkinSize(int rows)
{
    if (rows <= 10)
        return QSize(620, 200);
    return QSize(rows <= 18 ? 678 : 794, 522 - 21 * rows);
}

QImage lowerSkin(Finish finish, int rows, QSize size)
{
    QImage image = panelSurface(size, finish, seedOf(finish, rows, 'B'));
    QPainter painter(&image);
    preparePainter(painter);
    if (rows <= 10)
        paintLowerTen(painter, size, finish);
    else
        paintLowerTwenty(painter, size, finish, rows);
    return image;
}

QImage lowCover(Finish finish)
{
    const QSize size = finish == Finish::Metal ? QSize(107, 152) : QSize(108, 154);
    QImage image = panelSurface(size, finish, seedOf(finish, 0, 'C'));
    QPainter painter(&image);
    preparePainter(painter);
    drawPlate(painter, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1), finish, 5);
    drawCornerScrews(painter, size, finish, true, true);
    // A grille of slots across the middle.
    const qreal slotLeft = 20;
    const qreal slotWidth = size.width() - 2 * slotLeft;
    const int slots = 9;
    const qreal pitch = 9;
    const qreal firstTop = (size.height() - (slots - 1) * pitch - 4) / 2.0;
    for (int i = 0; i < slots; ++i)
        drawRecess(painter, QRectF(slotLeft, firstTop + i * pitch, slotWidth, 4.5), finish, 2);
    return image;
}

} // namespace artgen
