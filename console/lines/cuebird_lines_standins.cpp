// Procedures of subsystems not built yet that the line display and the clock tick call. Each
// stand-in records its call; the real procedure takes its place when its subsystem lands.
#include "console/shell/cuebird.h"

// Call control's next-caller choice: runs ten times a second, so it is counted, not recorded.
void Cuebird::FindNext()
{
    m_standIns.count(QStringLiteral("FindNext"));
}
