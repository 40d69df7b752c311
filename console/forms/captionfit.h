#pragma once

#include <QFont>
#include <QSize>
#include <QString>

// The font a caption is drawn in: the control's own drawn font while the caption fits its
// room, else the largest smaller size that fits, down to a floor (below it the caption clips).
// The design's faces are narrower than the ones that stand in for them here, so a caption laid
// out for its control can outgrow it once the window shrinks and the text keeps its size.
// Only the drawing changes: the control's font settings stay as they were set.
//
// Keeps the last answer, so a control repainted with the same caption, font and room measures
// nothing again.
class CaptionFit {
public:
    // The smallest size a caption is shrunk to: 6 points, as at 96 dots per inch.
    static constexpr int FloorPixels = 8;

    // `flags` are the Qt::TextFlag bits the caption is drawn with (mnemonics, word wrap). A
    // single-line caption fits by its width and by its letters' height, drawn from the room's
    // top; a wrapped one by its width and its lines' height.
    // `spare` pixels of the width are kept free where some size allows it; where none does,
    // the caption may use the whole width.
    const QFont &fontFor(const QFont &font, const QString &text, QSize room, int flags,
                         int spare = 0);

    // Whether `text` drawn in `font` with `flags` (from the top of `room`) fits within it.
    static bool fits(const QFont &font, const QString &text, QSize room, int flags);

private:
    QFont m_font;
    QString m_text;
    QSize m_room;
    int m_flags = 0;
    int m_spare = 0;
    bool m_valid = false;
    QFont m_fitted;
};
