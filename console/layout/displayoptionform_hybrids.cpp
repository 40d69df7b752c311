// The hybrids in use: the "Hybrid 1" and "Hybrid 2" boxes switch the console's use of each
// hybrid, and in talent mode enable or disable that hybrid's keys and buttons at once.
#include "console/layout/displayoptionform.h"

#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"

namespace {

// The call buttons' face for the shown rows: the centre faces up to 18 rows, the right-edge
// faces for 19 and 20; nothing for any other count.
ImageControl *callFace(const Cuebird &w, bool enabled)
{
    const int rows = w.state().VisibleRows;
    if (rows >= 1 && rows <= 18)
        return enabled ? w.Center1Up : w.CenterDisabled;
    if (rows == 19 || rows == 20)
        return enabled ? w.ButtonRightUp : w.ButtonRightDisabled;
    return nullptr;
}

bool showsFace(const PictureBox *button, const ImageControl *holder)
{
    return button->picture() == holder->picture();
}

// Hold and drop of hybrid 1 keep their size family; a pressed face stays.
void setHybrid1Button(const Cuebird &w, PictureBox *button, bool enabled)
{
    button->setEnabled(enabled);
    if (showsFace(button, w.DropLargeDisabled) || showsFace(button, w.DropLargeUp))
        button->setPicture((enabled ? w.DropLargeUp : w.DropLargeDisabled)->picture());
    else if (showsFace(button, w.DropSmallDisabled) || showsFace(button, w.DropSmallUp))
        button->setPicture((enabled ? w.DropSmallUp : w.DropSmallDisabled)->picture());
}

} // namespace

void DisplayOptionForm::KappaCheck_Click(int Index)
{
    RunTraced("DisplayOptionForm_KappaCheck_Click", [&] {
        const bool checked = KappaCheck(Index)->value() == 1;
        const bool hybrid1 = Index == 0;
        (hybrid1 ? state().Kappa1InUse : state().Kappa2InUse) = checked;

        Cuebird &w = m_main;
        // In producer mode the controls follow at the next enabling pass. In passive mode the
        // flags alone change: a studio status must not re-enable a passive console's keys.
        if (!w.StudioMode->isChecked() || w.PassiveMode->isChecked())
            return;

        ControlArray<ImageControl> &keys = hybrid1 ? w.OnKappa1 : w.OnKappa2;
        const ImageControl *keyFace = checked ? w.KappaNormUp : w.KappaDisabledNorm;
        for (int i = 0; i < state().NumLines; ++i) {
            ImageControl *key = keys(i);
            key->setEnabled(checked);
            key->setPicture(keyFace->picture());
        }

        PictureBox *call = hybrid1 ? w.NextButton : w.NextToConfButton;
        call->setEnabled(checked);
        if (const ImageControl *face = callFace(w, checked))
            call->setPicture(face->picture());

        if (hybrid1) {
            setHybrid1Button(w, w.Drop1, checked);
            setHybrid1Button(w, w.Hold1, checked);
        } else {
            const ImageControl *face = checked ? w.DropSmallUp : w.DropSmallDisabled;
            for (PictureBox *button : {w.Drop2, w.Hold2}) {
                button->setEnabled(checked);
                button->setPicture(face->picture());
            }
        }
    });
}
