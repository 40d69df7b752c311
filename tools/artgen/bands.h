#pragma once

// Row bands, their column marks and the caller icons of the hybrid keys.

#include "tools/artgen/paintkit.h"

namespace artgen {

enum class BandColour { White, Green, Red };
enum class IconColour { Blue, Green, Red, Yellow };

// A rounded band behind a row's labels; width 516 (ten-row) or 585 (twenty-row), 21 high.
QImage rowBand(BandColour colour, int width);
// The 5 x 5 column mark drawn on a band of that colour.
QImage columnMark(BandColour colour);
// The 16 x 6 caller icon that sits on a hybrid key.
QImage callerIcon(IconColour colour);

} // namespace artgen
