#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The rules of the screen's skins that need no window: the screen variant of a shown-row
// count, what a change of count reloads, the skin files' names and the size the artwork
// generator draws each one at (a file that cannot be read is replaced by a plain picture of that
// size, so the layouts keep their geometry).
namespace skins {

// Ten-row (0 to 10 shown rows), twenty-row (11 to 18 and 20) and nineteen-row (19).
enum class Variant { None, Ten, Twenty, Nineteen };
Variant variantOf(int rows);

// What the rebuild does when the shown rows go from `laidOut` (the last completed layout) to
// `rows`.
enum class Reload {
    Unchanged, // the early end: nothing to lay out again
    Full,      // the new variant's four pictures
    Lower,     // the twenty-row screen at another count: its two lower pictures
    Outside,   // a count outside 0 to 20: no skin step at all
};
struct Transition {
    Reload reload = Reload::Unchanged;
    // The screen changed between the ten-row variant and one of the others.
    bool skinChanged = false;
};
Transition transitionOf(int laidOut, int rows);

// The four files of a variant for `rows` shown rows, in the order they are loaded: the lower
// pair first for the larger screens, the upper pair first for the ten-row one.
struct SkinSet {
    QString blackTop, greyTop, blackBottom, greyBottom;
};
SkinSet skinSetFor(int rows);
// The files a transition reads, in the order read (empty for the early end).
QStringList filesFor(int laidOut, int rows);

// The pixel size of a skin file by its name ("10TM.jpg", "18BG.jpg"); empty when the name is
// none of the 28.
QSize generatedSize(const QString &fileName);

} // namespace skins
