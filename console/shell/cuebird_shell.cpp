// The console shell's procedures of the main window.
#include "console/shell/cuebird.h"

// Stand-in until the shell's SETUP action is built.
void Cuebird::OptionsButton_Click()
{
    m_standIns.record(QStringLiteral("OptionsButton_Click"));
}
