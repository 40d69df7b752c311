#pragma once

#include <functional>

// Waits that let the program's other events run meanwhile. Any handler can run
// inside such a wait, the waiting one included: callers guard what must not
// nest and look their objects up again afterwards.

// Serves events until `done` returns true (then true) or `timeoutMs` passes
// (then false). `done` is checked before the first wait and after every batch
// of events; the thread sleeps while nothing happens.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// One pass over the events that are waiting now, then back to the caller.
void letEventsRun();

// One to 1000 passes over the waiting events, chosen at random: the pause before a failed
// request to the server is tried again.
void letEventsRunRandomly();

// A plain sleep that serves no events: nothing else runs meanwhile.
void blockingPause(int ms);
