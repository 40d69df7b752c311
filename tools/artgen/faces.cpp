/*
 * Draws the faces of buttons and keys, and short words in a built-in pixel font. The face
 * functions choose only a size, a corner radius and sometimes a tint, and leave the shading for
 * each state to drawKeyFace. The inscription looks up each letter in a small table and copies its
 * dots into the image.
 */
#include "tools/artgen/faces.h"

#include <cstring>

namespace artgen {

QImage centreFace(KeyState state)
{
    QImage image = transparentImage(QSize(90, 21));
    drawKeyFace(image, state, 3.0, QColor(0x6f, 0x9c, 0xd8));
    return image;
}

QImage rightEdgeFace(KeyState state)
{
    // Fully rounded ends set the column buttons apart from the row of centre buttons.
    QImage image = transparentImage(QSize(90, 21));
    // The outline is 20 pixels high after its half-pixel inset, so a radius of 9.5 comes close to
    // a full semicircle.
    drawKeyFace(image, state, 9.5, QColor(0x6f, 0x9c, 0xd8));
    return image;
}

QImage setupFace(KeyState state)
{
    QImage image = transparentImage(QSize(50, 21));
    drawKeyFace(image, state, 3.0, QColor(0xd8, 0xb0, 0x5a));
    return image;
}

QImage dropFace(KeyState state, bool wide)
{
    QImage image = transparentImage(QSize(wide ? 50 : 25, 21));
    drawKeyFace(image, state, 3.0);
    return image;
}

QImage kappaFace(KeyState state)
{
    QImage image = transparentImage(QSize(25, 21));
    drawKeyFace(image, state, 3.5);
    return image;
}

namespace {

// Six rows of four characters, where '#' is ink. Each row needs all four, because inscription
// indexes columns 0 to 3 unchecked.
struct Glyph {
    char letter;
    const char *rows[6];
};

constexpr Glyph glyphs[] = {
    {'H', {"#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "####"}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#"}},
    {'P', {"###.", "#..#", "#..#", "###.", "#...", "#..."}},
};

// The match is case-sensitive, and a letter outside the table gives null.
const Glyph *findGlyph(char letter)
{
    for (const Glyph &glyph : glyphs) {
        if (glyph.letter == letter)
            return &glyph;
    }
    return nullptr;
}

} // namespace

QImage inscription(const char *word, QColor colour)
{
    QImage image = transparentImage(QSize(21, 6));
    const QRgb ink = colour.rgba();
    // Four letters of 4 pixels with 1-pixel gaps take 19 of the 21 columns.
    int x = 1;
    // Letters start at columns 1, 6, 11 and 16. The step sits in the loop header so that an
    // unknown letter still takes up its space.
    for (const char *c = word; *c; ++c, x += 5) {
        const Glyph *glyph = findGlyph(*c);
        if (!glyph)
            continue;
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The width test drops what would fall off the right side: a fifth letter would
                // start at column 21, already outside.
                if (glyph->rows[row][column] == '#' && x + column < image.width())
                    image.setPixel(x + column, row, ink);
            }
        }
    }
    return image;
}

} // namespace artgen
