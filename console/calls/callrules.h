#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The rules of call control that need no window: which row waited longest, which line command
// a call button or a hybrid key makes of a row, and what a key event from a Pod is.

// One line command and the hybrid selector it goes with (0 main, 1 conference, 255 none).
struct CallCommand {
    QByteArray text;
    int selector = 255;
    bool operator==(const CallCommand &) const = default;
};

// The letter, then the 0-based row as two digits: N04, C12.
QByteArray LineCommandText(char letter, int row);

// Whether a row's state letter shows a free line: "F", a blank, or no letter yet. A free line
// is nobody's next call and nothing to put on a hybrid.
bool LineIsFree(char letter);

// Whether a row's state letter shows a line on the air or locked there: "N", "C", "L", "K".
bool LineIsOnAir(char letter);

// The row in state `letter` whose running-time cell shows the longest time; ties go to the
// lowest row, a cell still showing 0:00:00 is never chosen, and a cell that does not read as a
// time is passed over. -1 when no row qualifies. `cells` holds one text per row of `letters`
// (rows past its end are passed over).
int LongestWaiting(const QByteArray &letters, const QStringList &cells, char letter);

// What the console's mode and screener phone are when a button or key is pressed.
struct CallMode {
    bool talent = true;
    bool phone1 = false;
    bool phone2 = false;
    int podType = 1;
};

enum class CallButton { Drop1, Hold1, Drop2, Hold2 };

// The command of a drop or hold button for one row (its state letter, and whether the row's
// hybrid key of the button's side is visible); nothing when the row does not qualify. The
// fixed commands of the Orbit phone system and the producer's DROP 2 are FixedDropHold.
std::optional<CallCommand> DropHoldCommand(CallButton button, const CallMode &mode, int row,
                                           char letter, bool keyVisible);
// The one command a button sends whatever the rows show (Pod type 4; the producer's DROP 2),
// or nothing when it goes row by row.
std::optional<CallCommand> FixedDropHold(CallButton button, const CallMode &mode);

// The command of a row's hybrid key (1 or 2) in talent mode, and of the hybrid-1 key in
// producer mode: nothing when the row is in use elsewhere and `allowElsewhere` is false, or
// when the producer's phones give none. The producer's hybrid-2 key marks the next call
// instead and is not covered here.
std::optional<CallCommand> HybridKeyCommand(int key, const CallMode &mode, int row, char letter,
                                            bool allowElsewhere);

// A key event from a Pod: "U" and two ASCII digits, exactly. "U05" is the Next key.
enum class KeyEvent { NextKey, OtherKey, Refused };
KeyEvent ClassifyKeyEvent(const QByteArray &text);
