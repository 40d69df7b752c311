// Call control's procedures that are not built yet. Stand-ins: each records its call and sets
// its marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"

void Cuebird::RemoteNext_Click()
{
    m_standIns.record(QStringLiteral("RemoteNext_Click"));
    RemoteNext->setChecked(!RemoteNext->isChecked());
}
