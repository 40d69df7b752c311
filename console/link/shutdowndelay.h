#pragma once

#include <QtGlobal>

// The delay of `ShutDownTimer` for a ShutdownNotice whose AltInfo announces the server's
// shut-down in `seconds`: the console leaves 5 s before the announced moment, never sooner than
// 1 s nor later than 60 s after the notice (0 to 5 give 5 s, 6 to 60 give seconds - 5, 61 and
// more 60 s). In milliseconds.
int ShutdownDelay(quint8 seconds);
