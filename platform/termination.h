#pragma once

#include <functional>

// Runs the handler on the event loop when SIGTERM or SIGINT arrives: at the next pass of
// events, also one inside a wait that lets events run.
void installTerminationHandler(std::function<void()> handler);
