#include "server/service/nextcallend.h"

#include "server/engine/model.h"

#include "common/nextcallrule.h"
#include "common/podprotocol.h"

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
} // namespace

bool EndNextCallsOnReport(RunTimeModel &model, int podNumber, int port1, char reportLetter)
{
    const char shown = shownLetter(reportLetter);
    bool ended = false;
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        if (studio->PodNumber != podNumber || !carries(*studio, studio->NextCall, port1) ||
            !LetsNextCallGo(shown, studio->PodType))
            continue;
        studio->NextCall = 0;
        studio->NextCallChangedFlag = true;
        ended = true;
    }
    return ended;
}
