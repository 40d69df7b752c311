// Remote next: the Pod's Next key switched on and off and kept alive, and the key events the
// Pod sends.
#include "console/shell/cuebird.h"

#include "console/calls/callrules.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"

#include <QTimer>

void Cuebird::RemoteNext_Click()
{
    RunTraced("Cuebird_RemoteNext_Click", [&] {
        // The repeat follows the mark at once, so a send that fails leaves them agreeing.
        if (RemoteNext->isChecked()) {
            RemoteNext->setChecked(false);
            RemoteNextTimer->stop();
            PhoneCommand("R", 255);
        } else {
            RemoteNext->setChecked(true);
            RemoteNextTimer->start();
            PhoneCommand("X", 255);
        }
    });
}

void Cuebird::RemoteNextTimer_Timer()
{
    // PhoneCommand has traced what it could not send; the repeat just ends.
    try {
        PhoneCommand("X", 255);
    } catch (const std::exception &) {
    }
}

void Cuebird::UCommand(const QByteArray &text)
{
    RunTraced("Cuebird_UCommand", [&] {
        switch (ClassifyKeyEvent(text)) {
        case KeyEvent::Refused:
            TraceError("Cuebird_UCommand",
                       QStringLiteral("Not a key event, ignored: %1")
                           .arg(QString::fromLatin1(text.left(16).toPercentEncoding())));
            return;
        case KeyEvent::NextKey:
            if (!RemoteNext->isChecked() || !StudioMode->isChecked())
                return;
            if (NextButton->isEnabled())
                NextButton_Click();
            else if (NextToConfButton->isEnabled())
                NextToConfButton_Click();
            return;
        case KeyEvent::OtherKey:
            if (RemoteNext->isChecked())
                PhoneCommand(text, 255);
            return;
        }
    });
}

void Cuebird::NextBarDisable_Click()
{
    NextBarDisable->setChecked(!NextBarDisable->isChecked());
}
