// The main window's side of the display-options window: opening it, copying the screen's
// column state into it, and keeping its width boxes current while it is hidden.
#include "console/shell/cuebird.h"

#include "console/layout/displayoptionform.h"

#include "common/trace.h"
#include "platform/timerarm.h"

#include <QTimer>

namespace {

// A width as a width box shows it: a decimal number without a leading blank, decimals kept.
QString widthText(double twips)
{
    return QString::number(twips, 'g', 15);
}

} // namespace

void Cuebird::DisplayDataOptionsMenu_Click()
{
    RunTraced("Cuebird_DisplayDataOptionsMenu_Click", [&] {
        DisplayOptionForm &options = displayOptionForm();
        for (int k = 2; k <= 12; ++k) {
            if (options.CheckItem(k)->value() == 1)
                options.WidthText(k)->setText(widthText((*ColumnLabelSets()[k])(0)->width()));
        }
        // Modeless and without an owner; a shown window only comes up again.
        options.show();
        options.raise();
        options.activateWindow();
    });
}

void Cuebird::SetDisplayOptions(bool keepLineChecks)
{
    DisplayOptionForm &options = displayOptionForm();
    m_state.DisplayOptionsLoading = true;
    RunTraced("Cuebird_SetDisplayOptions", [&] {
        const QList<ControlArray<Label> *> sets = ColumnLabelSets();
        for (int k = 2; k <= 12; ++k) {
            const Label *label = (*sets[k])(0);
            if (label->isVisible()) {
                options.WidthText(k)->setText(widthText(label->width()));
                CaptionLabel(k)->setWidth(label->width());
                // A changed value raises the box's Click; its arrangement waits for the guard.
                options.CheckItem(k)->setValue(1);
                options.WidthText(k)->setEnabled(true);
            } else {
                options.WidthText(k)->setEnabled(false);
                options.CheckItem(k)->setValue(0);
            }
        }

        if (!keepLineChecks) {
            // The first column showing a label on any line tells which lines are shown.
            int shownColumn = -1;
            for (int c = 0; c <= 12 && shownColumn < 0; ++c) {
                for (int i = 0; i < m_state.NumLines; ++i) {
                    const Label *label = sets[c]->get(i);
                    if (label && label->isVisible()) {
                        shownColumn = c;
                        break;
                    }
                }
            }
            if (shownColumn >= 0) {
                for (int i = 0; i < m_state.NumLines; ++i) {
                    const Label *label = sets[shownColumn]->get(i);
                    CheckBox *box = options.LineCheck.get(i);
                    if (label && box && label->isVisible())
                        box->setValue(1);
                }
            }
        }

        options.KappaCheck(0)->setValue(m_state.Kappa1InUse ? 1 : 0);
        options.KappaCheck(1)->setValue(m_state.Kappa2InUse ? 1 : 0);
    });
    // Cleared on every way out: a guard left set would keep the lines-shown boxes, the width
    // boxes and the column arrangement dead for the rest of the run.
    m_state.DisplayOptionsLoading = false;
    armTimer(*timResize);
}

void Cuebird::timResize_Timer()
{
    DisplayOptionForm &options = displayOptionForm();
    // The user's typing in an open window is never overwritten.
    if (!options.isHidden() || formState() == Form::Minimized)
        return;
    try {
        const QList<ControlArray<Label> *> sets = ColumnLabelSets();
        for (int k = 2; k <= 12; ++k) {
            const Label *label = (*sets[k])(0);
            options.WidthText(k)->setText(label->isVisible() ? widthText(label->width())
                                                             : QStringLiteral("0"));
        }
    } catch (const std::exception &) {
        // Off without a trace until a resize or the next copy of the options switches it on.
        disarmTimer(*timResize);
    }
}

void Cuebird::Form_Resize()
{
    if (timResize)
        armTimer(*timResize);
}
