// The server link's procedures of the display-options window.
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

// Stand-in until the studio-group change is built: records the call and hides the window.
void DisplayOptionForm::ExitCommand_Click()
{
    m_main.standIns().record(QStringLiteral("ExitCommand_Click"));
    hide();
}
