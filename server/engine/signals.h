#pragma once

#include <functional>

// Runs the handler on the event loop when SIGTERM or SIGINT arrives.
void installTerminationHandler(std::function<void()> handler);
