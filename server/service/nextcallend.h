#pragma once

class RunTimeModel;

// A studio's next call is a ready line waiting to go on the air. The studio keeps it until a
// console names another, or until its line takes a state that lets it go (common/nextcallrule):
// then every console of the studio, and every console that registers later, hears "none"
// instead of a line that is on the air, free or gone elsewhere.

// A report with `reportLetter` was stored for port `port1` (1 to 30) of Pod `podNumber`, whose
// slot held `previousLetter` before: every studio on that Pod whose next call is the studio
// line on that port, and whose consoles see the report's stored form as a state that lets a
// next call go on their Pod type, lets it go (0, none) and is flagged for the next-call push.
// A ring the consoles put off (a 30-line Pod's ring after a hold or a ready state) is
// remembered for every line, the next call or not, and lets the next call go only if that
// line is the next call at the next report stored for the Pod and still rings then: that
// report brings the consoles the display pass that acts on it. True when any studio let its
// next call go.
bool EndNextCallsOnReport(RunTimeModel &model, int podNumber, int port1, char reportLetter,
                          char previousLetter);
