// The screen layout's procedures that the start-up and the user profile invoke. Stand-ins
// until the column model and the layout timers are built: each records its call and sets what
// the real one marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

void Cuebird::TextGrowToggle_Click()
{
    m_standIns.record(QStringLiteral("TextGrowToggle_Click"));
    TextGrowToggle->setChecked(!TextGrowToggle->isChecked());
    const bool on = resizer().isOn();
    resizer().setOn(false);
    resizer().setTextMode(TextGrowToggle->isChecked() ? 2 : 0);
    resizer().setOn(on);
}

void Cuebird::ArmSetStateTimer()
{
    m_standIns.record(QStringLiteral("SetStateTimer"));
}

void Cuebird::StartLabelMoveTimer()
{
    m_standIns.record(QStringLiteral("LabelMoveTimer"));
}

const ControlArray<Label> &Cuebird::ColumnLabels(int k) const
{
    const ControlArray<Label> *columns[] = {
        &LineTime,        &LineName,    &LineStreetAdd, &LineCity,     &LineState, &LineZipCode,
        &LinePhoneNumber, &LineStation, &LineBand,      &LineComments, &LineUser,
    };
    return *columns[k - 1];
}
