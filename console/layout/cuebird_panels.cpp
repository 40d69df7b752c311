// The panels' image twins carry the panel pictures and lie behind everything else.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/timerarm.h"

#include <QTimer>

void Cuebird::ScreenTop_Change()
{
    ScreenTopImage->setPicture(ScreenTop->picture());
    ScreenTopImage->zOrder(1);
    armTimer(*ZorderTimer);
}

void Cuebird::ScreenBottom_Change()
{
    ScreenBottomImage->setPicture(ScreenBottom->picture());
    ScreenBottomImage->zOrder(1);
    armTimer(*ZorderTimer);
}

// Again once the window has settled.
void Cuebird::ZorderTimer_Timer()
{
    RunTraced("Cuebird_ZorderTimer_Timer", [&] {
        disarmTimer(*ZorderTimer);
        ScreenTopImage->zOrder(1);
        ScreenBottomImage->zOrder(1);
    });
}
