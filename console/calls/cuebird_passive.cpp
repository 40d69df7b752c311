// Passive mode and the enabling pass: which call buttons and hybrid keys the mode, the
// console's hybrids and the producer's screener phone enable.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"

#include <QTimer>

void Cuebird::PassiveMode_Click()
{
    RunTraced("Cuebird_PassiveMode_Click", [&] {
        if (!PassiveMode->isChecked()) {
            PassiveMode->setChecked(true);
            setCentreButton(Dial, false);
            setRowKeys(OnKappa1, false);
            setRowKeys(OnKappa2, false);
            setCentreButton(NextButton, false);
            setCentreButton(NextToConfButton, false);
            for (PictureBox *b : {Drop1, Hold1, Drop2, Hold2})
                setDropHold(b, false, false);
            StudioMode_Click();
            ScreenerMode->setEnabled(false);
            return;
        }
        PassiveMode->setChecked(false);
        // DIAL and the producer's mode come back as far as the rights allow them.
        setCentreButton(Dial, RightsAllow(RightsItem::Dial));
        StudioMode_Click();
        ScreenerMode->setEnabled(RightsAllow(RightsItem::ScreenerMode));
    });
}

void Cuebird::CheckPassiveState()
{
    RunTraced("Cuebird_CheckPassiveState", [&] {
        if (!PassiveMode->isChecked())
            return;
        if (ScreenerMode->isChecked())
            StudioMode_Click();
        setRowKeys(OnKappa1, false);
        setRowKeys(OnKappa2, false);
        ScreenerMode->setEnabled(false);
        setCentreButton(Dial, false);
        for (PictureBox *b : {Drop1, Hold1, Drop2, Hold2})
            setDropHold(b, false, false);
        setCentreButton(NextButton, false);
        setCentreButton(NextToConfButton, false);
    });
}

void Cuebird::SetEnabledDisabled()
{
    RunTraced("Cuebird_SetEnabledDisabled", [&] {
        // The phone system's consoles keep what the switches gave them, but a passive console
        // stays a display there too.
        if (m_state.StudioPodType == 4) {
            CheckPassiveState();
            return;
        }
        if (ScreenerMode->isChecked()) {
            SwitchRemoteNextOff();
            RemoteNext->setEnabled(false);
            const bool phone = MitelPhone1->isChecked() || MitelPhone2->isChecked();
            setRowKeys(OnKappa1, phone);
            for (PictureBox *b : {Drop1, Hold1})
                b->setPicture((phone ? DropLargeUp : DropLargeDisabled)->picture());
            for (PictureBox *b : {Drop1, Hold1, NextButton, NextToConfButton})
                b->setEnabled(phone);
            setCentreButton(NextButton, phone);
            setCentreButton(NextToConfButton, phone);
            setRowKeys(OnKappa2, true);
        } else {
            RemoteNext->setEnabled(RightsAllow(RightsItem::RemoteNext));
            const auto side = [&](ControlArray<ImageControl> &keys, PictureBox *drop,
                                  PictureBox *hold, PictureBox *centre, bool inUse) {
                setRowKeys(keys, inUse);
                for (PictureBox *b : {drop, hold})
                    b->setPicture((inUse ? DropSmallUp : DropSmallDisabled)->picture());
                for (PictureBox *b : {drop, hold, centre})
                    b->setEnabled(inUse);
                setCentreButton(centre, inUse);
            };
            side(OnKappa1, Drop1, Hold1, NextButton, m_state.Kappa1InUse);
            side(OnKappa2, Drop2, Hold2, NextToConfButton, m_state.Kappa2InUse);
        }
        CheckPassiveState();
    });
}

void Cuebird::SwitchRemoteNextOff()
{
    if (!RemoteNext->isChecked())
        return;
    // The repeat stops with the mark, so a send that fails leaves them agreeing.
    RemoteNext->setChecked(false);
    RemoteNextTimer->stop();
    PhoneCommand(QByteArrayLiteral("R"), 255);
}
