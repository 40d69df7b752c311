#include "server/service/nextcallend.h"

#include "server/engine/model.h"

#include <cstring>

namespace {
// The letters that leave a line waiting for the air.
constexpr char StillWaiting[] = "SHPO";

// Whether studio line `line` of `studio` is carried by Pod port `port1`.
bool carries(const StudioItem &studio, int line, int port1)
{
    if (line < 1 || line > 20)
        return false;
    // On a 30-line Pod each studio line has a port of its own; elsewhere line j is port j.
    return studio.PodType == 2 ? studio.PodLineNum[line] == port1 : line == port1;
}
} // namespace

bool EndsNextCall(char reportLetter)
{
    return reportLetter == '\0' || std::strchr(StillWaiting, reportLetter) == nullptr;
}

bool EndNextCallsOnReport(RunTimeModel &model, int podNumber, int port1, char reportLetter)
{
    if (!EndsNextCall(reportLetter))
        return false;
    bool ended = false;
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        if (studio->PodNumber != podNumber || !carries(*studio, studio->NextCall, port1))
            continue;
        studio->NextCall = 0;
        studio->NextCallChangedFlag = true;
        ended = true;
    }
    return ended;
}
