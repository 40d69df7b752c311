// The visible-rows pass that the lines-shown boxes run. A stand-in until the screen rebuild
// lands: it records its call and recounts the shown rows as the pass does.
#include "console/shell/cuebird.h"

void Cuebird::RefreshVisibleRows()
{
    m_standIns.record(QStringLiteral("RefreshVisibleRows"));
    qint16 shown = 0;
    for (int i = 0; i < m_state.NumLines; ++i) {
        if (OnKappa1.exists(i) && OnKappa1(i)->isVisible()) {
            ++shown;
            m_state.LastShownLine = qint16(i);
        }
    }
    m_state.VisibleRows = shown;
}
