#include "common/nextcallrule.h"

#include <array>

namespace {
constexpr int ThirtyLinePod = 2;
// The most lines a studio has (a 30-line Pod serves it 20 of them).
constexpr int MostStudioLines = 20;

// The letters that let a next call go, and whether they do so on a 30-line Pod as well.
struct LettingGo {
    char letter;
    bool onThirtyLinePod;
};

constexpr std::array<LettingGo, 6> LetGoOn = {{
    {'N', true},  // on hybrid 1, on the air
    {'C', true},  // on hybrid 2, on the air
    {'R', true},  // ringing: a new caller
    {'F', true},  // free
    {'B', true},  // busied
    {'E', false}, // in use elsewhere; on a 30-line Pod a screener's pick-up
}};
} // namespace

bool LetsNextCallGo(char letter, int podType)
{
    for (const LettingGo &row : LetGoOn) {
        if (row.letter == letter)
            return podType != ThirtyLinePod || row.onThirtyLinePod;
    }
    return false;
}

bool PutsOffRing(char letter, char previous, int podType)
{
    return podType == ThirtyLinePod && letter == 'R' && (previous == 'H' || previous == 'S');
}

int NextCallOrNone(int stored)
{
    return stored >= 1 && stored <= MostStudioLines ? stored : 0;
}
