// The screen layout's procedures that the start-up, the user profile and the screen rebuild
// invoke. Stand-ins until the column model is built: each records its call and sets what the
// real one marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

void Cuebird::CreateCollection()
{
    m_standIns.record(QStringLiteral("CreateCollection"));
}

void Cuebird::NewColumnSetup()
{
    m_standIns.record(QStringLiteral("NewColumnSetup"));
    DisplayOptionForm &options = displayOptionForm();
    const std::pair<int, int> columns[] = {{2, 835}, {3, 1700}, {5, 1200}, {11, 2500}};
    for (const auto &[item, width] : columns) {
        options.CheckItem(item)->setValue(1);
        options.WidthText(item)->setText(QString::number(width));
    }
}

void Cuebird::SetDisplayOptions(bool keepLineChecks)
{
    m_standIns.record(QStringLiteral("SetDisplayOptions(%1)").arg(keepLineChecks ? 1 : 0));
    // The screen's column state into the window's boxes: row 0's labels of items 2 to 12.
    DisplayOptionForm &options = displayOptionForm();
    for (int k = 1; k <= 11; ++k) {
        const Label *label = ColumnLabels(k)(0);
        options.CheckItem(k + 1)->setValue(label->isVisible() ? 1 : 0);
        options.WidthText(k + 1)->setText(QString::number(qRound(label->width())));
    }
}

void Cuebird::RefreshColumnOrder()
{
    m_standIns.record(QStringLiteral("RefreshColumnOrder"));
}

void Cuebird::PodLineNumMenu_Click()
{
    m_standIns.record(QStringLiteral("PodLineNumMenu_Click"));
    PodLineNumMenu->setChecked(true);
    StudioLinNumMenu->setChecked(false);
}

void Cuebird::StudioLinNumMenu_Click()
{
    m_standIns.record(QStringLiteral("StudioLinNumMenu_Click"));
    StudioLinNumMenu->setChecked(true);
    PodLineNumMenu->setChecked(false);
}

void Cuebird::SetFieldWidths()
{
    m_standIns.record(QStringLiteral("SetFieldWidths"));
}

const ControlArray<Label> &Cuebird::ColumnLabels(int k) const
{
    const ControlArray<Label> *columns[] = {
        &LineTime,        &LineName,    &LineStreetAdd, &LineCity,     &LineState, &LineZipCode,
        &LinePhoneNumber, &LineStation, &LineBand,      &LineComments, &LineUser,
    };
    return *columns[k - 1];
}
