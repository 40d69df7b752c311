#include "console/forms/captionfit.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>

namespace {

// The caption as drawn: "&" marks the next letter ("&&" is one "&") when mnemonics show.
QString shownText(const QString &text, int flags)
{
    if (!(flags & Qt::TextShowMnemonic))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

} // namespace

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
    if (wrap)
        return needed.height() <= room.height();
    // A single line is drawn from the top: its letters end above the room's bottom edge (a
    // control made shorter than its text, as a clock's read-out in a window made lower).
    const QRect ink = fm.tightBoundingRect(shownText(text, flags));
    return fm.ascent() + ink.bottom() < room.height();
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
