// The clock menu actions that the start-up and the user profile invoke. Stand-ins until the
// clocks are built: each records its call and sets its marks.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

void Cuebird::EventClockMenu_Click()
{
    m_standIns.record(QStringLiteral("EventClockMenu_Click"));
    EventClockMenu->setChecked(!EventClockMenu->isChecked());
    picShowTimeClock->setVisible(EventClockMenu->isChecked());
}

void Cuebird::TimeClockMenuItem_Click()
{
    m_standIns.record(QStringLiteral("TimeClockMenuItem_Click"));
    if (DigiClock->isChecked())
        return;
    TimeClockMenuItem->setChecked(!TimeClockMenuItem->isChecked());
    picRealTimeClock->setVisible(TimeClockMenuItem->isChecked());
}

void Cuebird::DigiClock_Click()
{
    m_standIns.record(QStringLiteral("DigiClock_Click"));
    DigiClock->setChecked(!DigiClock->isChecked());
    EventClockMenu->setEnabled(!DigiClock->isChecked());
    TimeClockMenuItem->setEnabled(!DigiClock->isChecked());
}

void Cuebird::SyncTimeMenu_Click()
{
    m_standIns.record(QStringLiteral("SyncTimeMenu_Click"));
    SyncTimeMenu->setChecked(!SyncTimeMenu->isChecked());
}
