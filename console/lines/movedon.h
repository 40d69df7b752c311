#pragma once

#include <QDateTime>

struct ConsoleState;

// A call the console kept through a lost link that changed state meanwhile (held, then put on
// the air), given back to `row`, which shows its new state: its record closes state `was` as
// the pass would have closed it had the console seen the change, at the moment Linehub says
// the new state began (the row's running-time start; `now` without one).
void CarryCallOver(ConsoleState &s, int row, char was, const QDateTime &now);
