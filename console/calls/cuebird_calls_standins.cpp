// Call control's menu actions and values that the start-up and the user profile use. Stand-ins
// until call control is built: each records its call and sets its marks.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"

#include <QKeyEvent>

void Cuebird::StudioMode_Click()
{
    m_standIns.record(QStringLiteral("StudioMode_Click"));
    StudioMode->setChecked(true);
    ScreenerMode->setChecked(false);
}

void Cuebird::ScreenerMode_Click()
{
    m_standIns.record(QStringLiteral("ScreenerMode_Click"));
    ScreenerMode->setChecked(true);
    StudioMode->setChecked(false);
}

void Cuebird::PassiveMode_Click()
{
    m_standIns.record(QStringLiteral("PassiveMode_Click"));
    if (PassiveMode->isChecked()) {
        PassiveMode->setChecked(false);
        StudioMode_Click();
    } else {
        PassiveMode->setChecked(true);
    }
}

void Cuebird::CheckPassiveState()
{
    m_standIns.record(QStringLiteral("CheckPassiveState"));
}

void Cuebird::MitelPhone1_Click()
{
    m_standIns.record(QStringLiteral("MitelPhone1_Click"));
    MitelPhone1->setChecked(true);
    MitelPhone2->setChecked(false);
}

void Cuebird::MitelPhone2_Click()
{
    m_standIns.record(QStringLiteral("MitelPhone2_Click"));
    MitelPhone2->setChecked(true);
    MitelPhone1->setChecked(false);
}

void Cuebird::SetRights()
{
    m_standIns.record(QStringLiteral("SetRights"));
}

QString Cuebird::GetPhoneText() const
{
    if (!OrbitPhoneMenu->isEnabled())
        return QString();
    for (MenuItem *item : OrbitPhone) {
        if (item->isChecked())
            return item->caption();
    }
    return QString();
}

// The hot keys the shell needs until call control's are built: F3 shows the debug window in
// debug mode; S (alone or with Shift), while the message entry box is disabled, runs SETUP
// when its button is enabled.
void Cuebird::Form_KeyDown(int KeyCode, int Shift)
{
    constexpr int KeyF3 = 114;
    constexpr int KeyF7 = 118;
    constexpr int KeyS = 83;
    if (KeyCode == KeyF7) {
        ChangeUser();
        return;
    }
    if (KeyCode == KeyF3) {
        if (DebugMode())
            ShowDebugWindow();
        return;
    }
    if (KeyCode == KeyS && (Shift == 0 || Shift == 1) && !Text2->isEnabled() &&
        OptionsButton->isEnabled())
        OptionsButton_Click();
}

void Cuebird::keyPressEvent(QKeyEvent *e)
{
    int code = 0;
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
        code = 112 + (e->key() - Qt::Key_F1);
    else if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        code = 65 + (e->key() - Qt::Key_A);
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (e->modifiers() & Qt::AltModifier)
        shift |= 4;
    if (code != 0)
        Form_KeyDown(code, shift);
    Form::keyPressEvent(e);
}
