#pragma once

class RunTimeModel;

// A studio's next call is a ready line waiting to go on the air. The studio keeps it until a
// console names another, or until the line stops waiting: then every console of the studio,
// and every console that registers later, hears "none" instead of a line that is on the air,
// free or gone elsewhere.

// Whether a Pod report with this letter on the next call's line ends it as the next call: on
// the air or locked there ("N", "C", "L", "K"), held elsewhere ("W"), free ("F"), ringing anew
// ("R"), busied ("B", "Y" and any other letter), in use elsewhere ("E"). Ready ("S"), held here
// ("H", also how a 30-line Pod holds a screened call) and on a screener phone ("P", "O") keep it.
bool EndsNextCall(char reportLetter);

// A report with `reportLetter` was stored for port `port1` (1 to 30) of Pod `podNumber`: every
// studio on that Pod whose next call is the studio line on that port lets it go (0, none) and
// is flagged for the next-call push. True when any studio let its next call go.
bool EndNextCallsOnReport(RunTimeModel &model, int podNumber, int port1, char reportLetter);
