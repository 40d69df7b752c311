// Call control's menu actions and values that the start-up and the user profile use. Stand-ins
// until call control is built: each records its call and sets its marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"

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

void Cuebird::RemoteNext_Click()
{
    m_standIns.record(QStringLiteral("RemoteNext_Click"));
    RemoteNext->setChecked(!RemoteNext->isChecked());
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
