#pragma once

// A studio's next call is a caller waiting to go on the air. When the line that carries it
// takes another state, the next call stays or is let go: the console's display pass takes the
// "Next" mark off the row, and Linehub tells the studio's consoles "none" and tells a console
// that registers later none either. Both decide here, so the two never disagree.
//
// `letter` is the line's state as the consoles see it: the letter of the line's slot in the
// studio's line-status string, that is a Pod's report after Linehub's conversions ("W" is
// stored as "H", "L" over a line on hybrid 2 as "K"). `previous` is the letter the line showed
// before. `podType` is the type of the Pod that serves the studio: 1 10-line, 2 30-line,
// 3 6-line, 4 a phone system.

// Whether the next call is let go when its line turns to `letter`: on the air ("N", "C"),
// ringing ("R"), free ("F"), busied ("B") and, except on a 30-line Pod, in use elsewhere ("E").
// On a 30-line Pod "E" is what a screener's pick-up of the call looks like, and the call stays
// the next one. Every other letter keeps it: ready ("S"), held ("H"), locked ("L", "K", "Y"),
// on a screener phone ("P", "O", and the numbered phones' letters above code 127), and any
// letter without a state of its own. A ring that is put off (below) waits for its next look.
bool LetsNextCallGo(char letter, int podType);

// Whether the line's turn to `letter` is put off for one look: on a 30-line Pod a ring ("R")
// that follows a hold or a ready state ("H", "S") may be the Pod's passing report of a held
// caller, so nothing is done about it yet, the next call included. It is acted on at the next
// look only if the line still rings then (and then lets the next call go as any ring does);
// if the line is back to "H" or "S", nothing happened. The console's next look is its next
// display pass; Linehub's is the next report it stores for the studio's Pod, which is what
// brings the consoles their next pass.
bool PutsOffRing(char letter, char previous, int podType);

// The next call as a studio line from 1, or 0 for none. Linehub keeps a TCP console's "none"
// (255 on the wire) as 256; TCP consoles are told any value naming no studio line as none
// (255), bus consoles are told the stored value as it is (256 for none), and the console reads
// both through this, so 0, 256 and any other value naming no line are none at both ends.
int NextCallOrNone(int stored);
