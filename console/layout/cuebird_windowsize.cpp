// The main window's size: the root size of the shown rows, the size reset (F5), the text-grow
// option and the window size and state a user profile asks for.
#include "console/forms/menuitem.h"
#include "console/layout/standby.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/timerarm.h"

#include <QTimer>

void Cuebird::SetToRoot(qint16 Rows)
{
    RunTraced("TextWrit_SetToRoot", [&] {
        if (formState() != Form::Normal)
            setFormState(Form::Normal);
        int r = m_state.VisibleRows;
        if (Rows != 0)
            r = Rows;
        setFormState(Form::Normal);
        const bool menuBar = Options->isVisible();
        if (r >= 0 && r <= 10) {
            setFormWidth(9420);
            // The products are 16-bit, as the window's sizes are.
            const qint16 height =
                r == 0 ? qint16(7255)
                       : qint16(qint16(315 * m_state.VisibleRows) + (menuBar ? 4105 : 3820));
            setFormHeight(float(height));
        } else {
            setFormWidth(12000);
            if (r == 17)
                setFormHeight(menuBar ? 8865 : 8580);
            else
                setFormHeight(menuBar ? 8881 : 8595);
        }
    });
}

void Cuebird::ResetCuebirdSize_Click()
{
    bool hidden = false;
    const bool done = RunTraced("Cuebird_ResetCuebirdSize_Click", [&] {
        if (formState() != Form::Normal)
            setFormState(Form::Normal);
        hide();
        hidden = true;
        standby().showOver(*this);
        SetToRoot(0);
        // At the root size the text has the size of the first start, whatever the growth
        // it went through.
        resetTextGrowth();
        FontChange(m_state.DefaultFontName, m_state.DefaultFontBold, m_state.DefaultFontSize,
                   m_state.DefaultFontItalic);
        show();
        standby().hide();
    });
    // The window comes back also when the reset failed half-way.
    if (!done && hidden) {
        show();
        standby().hide();
    }
}

void Cuebird::TextGrowToggle_Click()
{
    RunTraced("Cuebird_TextGrowToggle_Click", [&] {
        const bool grow = !TextGrowToggle->isChecked();
        TextGrowToggle->setChecked(grow);
        resizer().setProperty(Resizer::SwitchProperty, false);
        resizer().setProperty(Resizer::TextModeProperty, grow ? 2 : 0);
        resizer().setProperty(Resizer::SwitchProperty, true);
    });
}

void Cuebird::ArmSetStateTimer()
{
    armTimer(*SetStateTimer);
}

// Applies the window state and size of a stored profile once the main window shows.
void Cuebird::SetStateTimer_Timer()
{
    RunTraced("Cuebird_SetStateTimer_Timer", [&] {
        if (!isVisible())
            return;
        disarmTimer(*SetStateTimer);
        const ConsoleState &s = m_state;
        if (formState() != s.PendingWindowState)
            setFormState(s.PendingWindowState);
        if (s.CurrentStudioGroup == s.PendingGroup && formState() == Form::Normal) {
            setFormHeight(s.PendingHeight);
            setFormWidth(s.PendingWidth);
        }
    });
}
