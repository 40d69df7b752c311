#include "server/service/nextcallend.h"

#include "server/engine/model.h"

#include "common/nextcallrule.h"
#include "common/podprotocol.h"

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
        // A ring put off at the Pod's last report: the consoles' next pass, which this report
        // brings them, acts on it if the line still rings and lets the next call go; a line
        // back to held or ready keeps it.
        const int putOff = std::exchange(studio->RingPutOffLine, 0);
        if (putOff != 0 && putOff == studio->NextCall &&
            letterOfLine(model, *studio, putOff) == 'R') {
            letGo(*studio);
            ended = true;
            continue;
        }
        if (!carries(*studio, studio->NextCall, port1))
            continue;
        if (PutsOffRing(shown, previousLetter, studio->PodType)) {
            studio->RingPutOffLine = studio->NextCall;
        } else if (LetsNextCallGo(shown, studio->PodType)) {
            letGo(*studio);
            ended = true;
        }
    }
    return ended;
}
