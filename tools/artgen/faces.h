#pragma once

// Faces of the console's picture buttons and keys, and the tiny inscriptions of the hold and
// drop buttons.

#include "tools/artgen/paintkit.h"

namespace artgen {

// The three call buttons in a row on the lower panel (90 x 21).
QImage centreFace(KeyState state);
// The same buttons stacked at the right edge of the twenty-row screen (90 x 21).
QImage rightEdgeFace(KeyState state);
// The SETUP button (50 x 21).
QImage setupFace(KeyState state);
// The hold and drop buttons, narrow (25 x 21) and wide (50 x 21).
QImage dropFace(KeyState state, bool wide);
// The hybrid keys of a row (25 x 21).
QImage kappaFace(KeyState state);
// "HOLD" or "DROP" in 4 x 6 pixel letters (21 x 6), drawn pixel by pixel so no font is needed.
QImage inscription(const char *word, QColor colour);

} // namespace artgen
