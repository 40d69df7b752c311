#include "console/forms/fontspec.h"

#include "console/forms/captionfit.h"

#include <algorithm>
#include <cmath>

namespace {

// The original desktop's dialog face is drawn in the sans face with Arial's metrics, so
// captions designed for it fit their places.
void substituteDesktopFaces()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QFont FontSpec::drawnFont(double scale) const
{
    substituteDesktopFaces();
    QFont f(name);
    // Faces of the original desktop that this machine lacks fall back to a sans face.
    f.setStyleHint(QFont::SansSerif);
    const double own = double(size) * 96.0 / 72.0;
    // The text growth never draws a font smaller than a caption may be shrunk to (nor than
    // its own size, where that is smaller still).
    const int floor = std::min(int(std::lround(own)), CaptionFit::FloorPixels);
    const int px = std::max({1, floor, int(std::lround(own * scale))});
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethrough);
    return f;
}

FontSpec FontSpec::fromQFont(const QFont &font)
{
    FontSpec s;
    s.name = font.family();
    s.size =
        font.pointSizeF() > 0 ? float(font.pointSizeF()) : float(font.pixelSize() * 72.0 / 96.0);
    s.bold = font.bold();
    s.italic = font.italic();
    s.underline = font.underline();
    s.strikethrough = font.strikeOut();
    return s;
}

QFont FontSpec::toQFont() const
{
    QFont f(name);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethrough);
    return f;
}
