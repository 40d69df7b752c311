#pragma once

// The panel skins of the main window: the upper panel behind the row bands and the column
// captions, the lower panel behind the buttons, clocks and message line, and the cover plate
// of the twenty-row screen. Recesses sit where the controls of each layout stand.

#include "tools/artgen/paintkit.h"

namespace artgen {

// Upper panel: 620 x 240 for the ten-row screen, 794 x 548 for 19 and 20 rows (the
// twenty-row skin also serves 11 to 18 rows).
QImage upperSkin(Finish finish, int rows);
// Size of the lower panel's skin for a shown-row count: 620 x 200 for ten rows; for 11 to 20
// rows (522 - 21 n) high, 678 wide left of the cover for 11 to 18, 794 for 19 and 20.
QSize lowerSkinSize(int rows);
// Lower panel for a row count (10 for the ten-row screen), at the given size. The link lamp's
// socket and the recesses stand where the layout puts the lamp and the controls.
QImage lowerSkin(Finish finish, int rows, QSize size);
// The plate over the lower right corner of the twenty-row screen: 107 x 152 metal,
// 108 x 154 grey.
QImage lowCover(Finish finish);

} // namespace artgen
