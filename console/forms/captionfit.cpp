#include "console/forms/captionfit.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>

bool CaptionFit::fits(const QFont &font, const QString &text, QSize room, int flags)
{
    if (text.isEmpty())
        return true;
    const QFontMetrics fm(font);
    const bool wrap = flags & Qt::TextWordWrap;
    // Measured as laid out in a box as high as the room: a wrapped caption breaks at its width.
    const QRect box(0, 0, room.width(), wrap ? room.height() : fm.height());
    const QRect needed = fm.boundingRect(box, flags, text);
    if (needed.width() > room.width())
        return false;
    return !wrap || needed.height() <= room.height();
}

const QFont &CaptionFit::fontFor(const QFont &font, const QString &text, QSize room, int flags,
                                 int spare)
{
    if (m_valid && font == m_font && text == m_text && room == m_room && flags == m_flags &&
        spare == m_spare)
        return m_fitted;
    m_font = font;
    m_text = text;
    m_room = room;
    m_flags = flags;
    m_spare = spare;
    m_valid = true;
    m_fitted = font;
    const int pixels = font.pixelSize();
    // A control without room yet (not laid out) or a font already at the floor keeps its size.
    if (pixels <= FloorPixels || room.isEmpty())
        return m_fitted;
    const QSize narrower(std::max(1, room.width() - spare), room.height());
    if (fits(font, text, narrower, flags))
        return m_fitted;
    // The largest size that leaves the spare pixels free, else the largest that fits at all,
    // else the floor.
    for (const QSize r : {narrower, room}) {
        for (int px = pixels; px >= FloorPixels; --px) {
            m_fitted.setPixelSize(px);
            if (fits(m_fitted, text, r, flags))
                return m_fitted;
        }
    }
    m_fitted.setPixelSize(FloorPixels);
    return m_fitted;
}
