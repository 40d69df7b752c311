// The caller icons on a row's hybrid keys, and the keys' looks for the console's mode.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/forms/menuitem.h"

#include <QVariant>

namespace {

void setPictureOf(ImageControl *control, const ImageControl *holder)
{
    if (control->picture() != holder->picture())
        control->setPicture(holder->picture());
}

// An icon the display shows on a row that is hidden waits, hidden, for its row to come back.
const char *const HeldBack = "heldBackWithItsRow";

void holdBack(ImageControl *icon, bool on)
{
    icon->setProperty(HeldBack, on ? QVariant(true) : QVariant());
}

} // namespace

void Cuebird::KappaPictureSet(int Index, int Icon1, int Icon2)
{
    RunTraced("Cuebird_KappaPictureSet", [&] {
        // 0 hides the icon (its picture stays), 1 to 4 show it red, green, yellow or blue; any
        // other code leaves it as it is. A hidden row's icons stay hidden with it: they would lie
        // over the keys of the row shown in its place and take its clicks.
        const bool shown = rowShown(Index);
        const auto apply = [this, shown](ImageControl *icon, int code) {
            ImageControl *const holders[] = {RedIcon, GreenIcon, YellowIcon, BlueIcon};
            if (code == 0) {
                holdBack(icon, false);
                icon->setVisible(false);
            } else if (code >= 1 && code <= 4) {
                setPictureOf(icon, holders[code - 1]);
                holdBack(icon, !shown);
                icon->setVisible(shown);
            }
        };
        apply(CIcon1(Index), Icon1);
        apply(CIcon2(Index), Icon2);

        // The keys' released looks: passive, then talent, then the producer's phones.
        ImageControl *look1 = KappaNormUp;
        ImageControl *look2 = KappaNormUp;
        if (PassiveMode->isChecked()) {
            look1 = KappaDisabledNorm;
            look2 = KappaDisabledNorm;
        } else if (StudioMode->isChecked()) {
            look1 = m_state.Kappa1InUse ? KappaNormUp : KappaDisabledNorm;
            look2 = m_state.Kappa2InUse ? KappaNormUp : KappaDisabledNorm;
        } else if (!MitelPhone1->isChecked() && !MitelPhone2->isChecked()) {
            look1 = KappaDisabledNorm;
        }
        setPictureOf(OnKappa1(Index), look1);
        setPictureOf(OnKappa2(Index), look2);

        SetCiconPosition1(Index);
        SetCiconPosition2(Index);
    });
}

bool Cuebird::rowShown(int Index) const
{
    return OnKappa1.exists(Index) && OnKappa1(Index)->isVisible();
}

bool Cuebird::iconHeldBack(const ImageControl *icon) const
{
    return icon && icon->property(HeldBack).toBool();
}

void Cuebird::hideRowIcons(int Index)
{
    for (ImageControl *icon : {CIcon1.get(Index), CIcon2.get(Index)}) {
        if (icon && icon->isVisible()) {
            holdBack(icon, true);
            icon->setVisible(false);
        }
    }
}

void Cuebird::showRowIcons(int Index)
{
    for (ImageControl *icon : {CIcon1.get(Index), CIcon2.get(Index)}) {
        if (icon && iconHeldBack(icon)) {
            holdBack(icon, false);
            icon->setVisible(true);
        }
    }
}
