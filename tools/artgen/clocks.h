#pragma once

// Faces of the two analog clocks: a dial between a caption window above and a read-out window
// below, and the red face the event clock shows at its warning times.

#include "tools/artgen/paintkit.h"

namespace artgen {

enum class ClockKind { RealTime, Event };

// The 95 x 121 face of a clock.
QImage clockFace(ClockKind kind);
// The 80 x 81 red picture that lies over the event clock's dial, centred on the same point.
QImage redClockFace();

} // namespace artgen
