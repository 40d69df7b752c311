// What the serial links call of call control's dial window. A stand-in until the dial pad is
// built: it records its call.
#include "console/shell/cuebird.h"

void Cuebird::DialPadKey(int Button)
{
    m_standIns.record(QStringLiteral("DialForm.DialButton_Click(%1)").arg(Button));
}
