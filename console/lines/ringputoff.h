#pragma once

#include "common/nextcallrule.h"

#include <QByteArray>

// A turn to `letter` that the shared rule puts off (on a 30-line Pod a ring after a hold or a
// ready state, common/nextcallrule, which Linehub judges the studio's next call by too) is put
// off for one display pass: the first pass that sees it leaves the row as it was and raises
// the row's `RingDeferred` (-1); the next pass, finding the ring still there, acts on it.
// `previous` is the row's last letter, blanks removed.
inline bool RingPutOff(char letter, const QByteArray &previous, int podType, int ringDeferred)
{
    return ringDeferred == 0 && previous.size() == 1 &&
           PutsOffRing(letter, previous.at(0), podType);
}
