// The console's modes: talent and producer, the producer's screener phone, and the notice that
// tells the phone system's server of the mode.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/requestpackets.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QWidget>

namespace {

// Puts `control` just beneath `above` among the controls of their panel.
void stackBeneath(Control *control, Control *above)
{
    if (control->widget() && above->widget())
        control->widget()->stackUnder(above->widget());
}

} // namespace

// ---- Looks shared by the mode switches and the enabling pass

void Cuebird::setCentreButton(PictureBox *button, bool enabled)
{
    button->setEnabled(enabled);
    // The picture follows the rows shown: the centre pictures for 1 to 18 rows, the right-hand
    // ones for 19 and 20; with no row shown it stays.
    const qint16 rows = m_state.VisibleRows;
    if (rows >= 1 && rows <= 18)
        button->setPicture((enabled ? Center1Up : CenterDisabled)->picture());
    else if (rows == 19 || rows == 20)
        button->setPicture((enabled ? ButtonRightUp : ButtonRightDisabled)->picture());
}

void Cuebird::setDropHold(PictureBox *button, bool enabled, bool large)
{
    ImageControl *holder = large ? (enabled ? DropLargeUp : DropLargeDisabled)
                                 : (enabled ? DropSmallUp : DropSmallDisabled);
    button->setPicture(holder->picture());
    button->setEnabled(enabled);
}

void Cuebird::setRowKeys(ControlArray<ImageControl> &keys, bool enabled)
{
    for (int i = 0; i < m_state.NumLines; ++i) {
        // A row the screen has not made yet has no key.
        ImageControl *key = keys.get(i);
        if (!key)
            continue;
        key->setEnabled(enabled);
        key->setPicture((enabled ? KappaNormUp : KappaDisabledNorm)->picture());
    }
}

void Cuebird::setDropHoldWidths(double width)
{
    // The resizer must not rescale the four while they change.
    const bool wasOn = resizer().isOn();
    resizer().setOn(false);
    for (Control *c : {static_cast<Control *>(Drop1), static_cast<Control *>(Hold1),
                       static_cast<Control *>(Drop1Image), static_cast<Control *>(Hold1Image)})
        c->setWidth(width);
    resizer().setOn(wasOn);
}

int Cuebird::CallerIconKind(const ImageControl *icon) const
{
    // An icon hidden with its row keeps its kind for the row's return.
    if (!icon || !(icon->isVisible() || iconHeldBack(icon)))
        return 0;
    const Picture &p = icon->picture();
    if (p == YellowIcon->picture())
        return 3;
    if (p == RedIcon->picture())
        return 1;
    if (p == GreenIcon->picture())
        return 2;
    // The blue holder keeps its own colour; an icon showing none of the four shows none.
    if (p == BlueIcon->picture())
        return 4;
    return 0;
}

void Cuebird::SendModeNotice(bool producer)
{
    SendCommandPacket(
        ModeNoticePacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber, producer));
    // A packet that came meanwhile is handled before the labels move.
    letEventsRun();
}

// ---- The switches

void Cuebird::StudioMode_Click()
{
    RunTraced("Cuebird_StudioMode_Click", [&] {
        const bool passive = PassiveMode->isChecked();
        const bool k1 = m_state.Kappa1InUse;
        const bool k2 = m_state.Kappa2InUse;
        StudioMode->setChecked(true);
        ScreenerMode->setChecked(false);
        Drop2->setVisible(true);
        Hold2->setVisible(true);
        // Side by side again: hybrid 2's pair back over hybrid 1's, as the screen was made.
        stackBeneath(Hold1, Hold2);
        stackBeneath(Drop1, Hold2);
        RemoteNext->setEnabled(RightsAllow(RightsItem::RemoteNext));
        ImageControl *small = k1 && !passive ? DropSmallUp : DropSmallDisabled;
        Drop1->setPicture(small->picture());
        setDropHoldWidths(OnKappa1(0)->width());
        Drop1Label->setLeft(40 * scaleX());
        Hold1Label->setLeft(40 * scaleX());
        Hold1->setPicture(small->picture());
        CenterLabel1->setCaption(QStringLiteral("&NEXT TO MAIN"));
        CenterLabel2->setCaption(QStringLiteral("NE&XT TO CONF"));
        Label9->setCaption(QStringLiteral("Conf"));
        Label10->setCaption(QStringLiteral("Main"));
        setWindowTitle(StartupCaption(true));
        if (!passive) {
            setCentreButton(NextButton, k1);
            setDropHold(Drop1, k1, false);
            setDropHold(Hold1, k1, false);
            setRowKeys(OnKappa1, k1);
            setCentreButton(NextToConfButton, k2);
            setDropHold(Drop2, k2, false);
            setDropHold(Hold2, k2, false);
            setRowKeys(OnKappa2, k2);
        }
        RefreshVisibleRows();
        if (WinsockMenu->isChecked())
            SendModeNotice(false);
        StartLabelMoveTimer();
    });
}

void Cuebird::ScreenerMode_Click()
{
    RunTraced("Cuebird_ScreenerMode_Click", [&] {
        // Passive mode is a display, and the rights may keep the producer's mode closed.
        if (PassiveMode->isChecked() || !RightsAllow(RightsItem::ScreenerMode))
            return;
        const bool phone = MitelPhone1->isChecked() || MitelPhone2->isChecked();
        StudioMode->setChecked(false);
        ScreenerMode->setChecked(true);
        Label9->setCaption(QStringLiteral("Next"));
        Label10->setCaption(QStringLiteral("Ans"));
        setWindowTitle(StartupCaption(false));
        Drop2->setEnabled(false);
        Hold2->setEnabled(false);
        SwitchRemoteNextOff();
        RemoteNext->setEnabled(false);
        setCentreButton(NextToConfButton, true);
        setDropHold(Drop1, phone, true);
        setDropHold(Hold1, phone, true);
        setCentreButton(NextButton, phone);
        if (!phone)
            setCentreButton(NextToConfButton, false);
        setDropHoldWidths(OnKappa2(0)->width() + OnKappa1(0)->width());
        // The wide pair now covers hybrid 2's, which stay shown but disabled: it goes over
        // them (and no higher), so that the whole of it shows and takes the mouse.
        stackBeneath(Hold2, Hold1);
        stackBeneath(Drop2, Hold1);
        Drop1Label->setLeft(Drop1->width() / 3.75);
        Hold1Label->setLeft(Hold1->width() / 3.75);
        CenterLabel1->setCaption(QStringLiteral("R&EADY"));
        CenterLabel2->setCaption(QStringLiteral("&ANSWER NEXT"));
        for (int i = 0; i < m_state.NumLines; ++i) {
            ImageControl *key1 = OnKappa1.get(i);
            ImageControl *key2 = OnKappa2.get(i);
            if (!key1 || !key2)
                continue;
            if (m_state.Kappa1InUse)
                key1->setEnabled(true);
            key1->setEnabled(phone);
            key1->setPicture((phone ? KappaNormUp : KappaDisabledNorm)->picture());
            const int kind1 = CallerIconKind(CIcon1.get(i));
            key2->setEnabled(true);
            key2->setPicture(KappaNormUp->picture());
            const int kind2 = CallerIconKind(CIcon2.get(i));
            KappaPictureSet(i, kind1, kind2);
        }
        RefreshVisibleRows();
        if (WinsockMenu->isChecked())
            SendModeNotice(true);
        StartLabelMoveTimer();
    });
}

void Cuebird::MitelPhone1_Click()
{
    MitelPhone1->setChecked(true);
    MitelPhone2->setChecked(false);
}

void Cuebird::MitelPhone2_Click()
{
    MitelPhone2->setChecked(true);
    MitelPhone1->setChecked(false);
}
