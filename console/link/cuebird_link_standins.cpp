// Stand-ins for what the server link calls but other subsystems build (call control's enabled
// buttons, the layout's screen rebuild). Each records its call and sets what the real one
// marks.
#include "console/shell/cuebird.h"

void Cuebird::RedefineScreen()
{
    m_standIns.record(QStringLiteral("RedefineScreen"));
    // The rebuild sizes the per-line arrays for the studio's lines.
    m_state.resizeLineArrays(m_state.NumLines);
    m_state.KeepWindowSize = false;
}
