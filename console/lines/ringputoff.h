#pragma once

#include <QByteArray>

// On a 30-line Pod (type 2) a ring that follows a hold or a ready state is acted on one display
// pass late: the first pass that sees it leaves the row as it was and raises the row's
// `RingDeferred` (-1); the next pass, finding the ring still there, acts on it.
inline bool RingPutOff(int podType, const QByteArray &previous, int ringDeferred)
{
    return podType == 2 && (previous == "H" || previous == "S") && ringDeferred == 0;
}
