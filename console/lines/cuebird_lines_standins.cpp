// Procedures of subsystems not built yet that the line display and the clock tick call. Each
// stand-in records its call; the real procedure takes its place when its subsystem lands.
#include "console/shell/cuebird.h"

void Cuebird::ShowForm4(const QString &Caption)
{
    m_standIns.record(QStringLiteral("Form4.Show(%1)").arg(Caption));
}
