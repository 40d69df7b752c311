#include "server/service/nextcallend.h"

#include "server/engine/model.h"

#include "common/nextcallrule.h"
#include "common/podprotocol.h"

#include <array>
#include <utility>

namespace {
// Whether studio line `line` of `studio` is carried by Pod port `port1`.
bool carries(const StudioItem &studio, int line, int port1)
{
    if (line < 1 || line > 20)
        return false;
    // On a 30-line Pod each studio line has a port of its own; elsewhere line j is port j.
    return studio.PodType == 2 ? studio.PodLineNum[line] == port1 : line == port1;
}

// The letter the consoles see for a report: its stored form ("W" is stored as "H"; "L" may be
// stored as "K", which decides alike).
char shownLetter(char reportLetter)
{
    const QByteArray stored = StoredForm(QByteArray(1, reportLetter), QByteArray());
    return stored.isEmpty() ? '\0' : stored.at(0);
}

// The letter studio line `line` shows the studio's consoles now: its slot in the studio's own
// line-status string on a 30-line Pod, in the Pod's elsewhere.
char letterOfLine(const RunTimeModel &model, const StudioItem &studio, int line)
{
    const PodItem *pod = model.pod(studio.PodNumber);
    const QByteArray slot = studio.PodType == 2
                                ? SlotOf(studio.Current_Status, line)
                                : (pod ? SlotOf(pod->Current_Status, line) : QByteArray());
    return slot.isEmpty() ? '\0' : slot.at(0);
}

void letGo(StudioItem &studio)
{
    studio.NextCall = 0;
    studio.NextCallChangedFlag = true;
}
} // namespace

bool EndNextCallsOnReport(RunTimeModel &model, int podNumber, int port1, char reportLetter,
                          char previousLetter)
{
    const char shown = shownLetter(reportLetter);
    bool ended = false;
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        if (studio->PodNumber != podNumber)
            continue;
        // The rings put off at the Pod's last report: the consoles' next pass, which this
        // report brings them, acts on each that still rings, and lets the next call go if it
        // is one of them; a line back to held or ready keeps it.
        const std::array<bool, 21> putOff = std::exchange(studio->RingPutOff, {});
        const int next = studio->NextCall;
        if (next >= 1 && next <= 20 && putOff[next] && letterOfLine(model, *studio, next) == 'R') {
            letGo(*studio);
            ended = true;
        }
        // This report's line: a ring put off now waits for the next report, whether or not it
        // is the next call yet (a producer may mark the row that still shows the hold).
        for (int line = 1; line <= 20; ++line) {
            if (!carries(*studio, line, port1))
                continue;
            if (PutsOffRing(shown, previousLetter, studio->PodType)) {
                studio->RingPutOff[line] = true;
            } else if (line == studio->NextCall && LetsNextCallGo(shown, studio->PodType)) {
                letGo(*studio);
                ended = true;
            }
        }
    }
    return ended;
}
