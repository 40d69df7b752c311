// The line-number column: studio line numbers, or the line names the server's configuration
// gives, in column 0 of every row. Long names widen the column and move the rest of the row.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/linehubbus.h"
#include "console/link/linenames.h"
#include "console/link/requestpackets.h"

#include "common/cp1252.h"
#include "common/trace.h"

void Cuebird::PodLineNumMenu_Click()
{
    RunTraced("Cuebird_PodLineNumMenu_Click", [&] {
        PodLineNumMenu->setChecked(true);
        StudioLinNumMenu->setChecked(false);
        if (NetworkConnectionOption->isChecked()) {
            // The names as a line-names reply gives them, so long names widen the column here
            // too instead of being clipped in the narrow one.
            SetLineNameColumn(serialInput().GetLineNumbers(m_state.CurrentStudioGroup));
            RefreshColumnOrder();
        }
        if (WinsockMenu->isChecked())
            SendCommandPacket(LineNumbersPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber));
        // A console linked straight to a Pod has no names: only the marks change.
    });
}

void Cuebird::StudioLinNumMenu_Click()
{
    RunTraced("Cuebird_StudioLineNumMenu_Click", [&] {
        PodLineNumMenu->setChecked(false);
        StudioLinNumMenu->setChecked(true);
        for (int i = 0; i < m_state.NumLines; ++i) {
            // Rows the screen has not made yet have no label to set.
            Label *label = LineNumb.get(i);
            if (!label)
                continue;
            label->setCaption(QString::number(i + 1));
            label->setAlignment(TextAlign::Center);
        }
        m_state.LineNumberColumnWidth = 350;
        RefreshColumnOrder();
        CaptionLabel(0)->setCaption(QStringLiteral("#"));
    });
}

void Cuebird::SetLineNameColumn(const QByteArray &names)
{
    const int longest = FindLongestName(names);
    const bool showNames = PodLineNumMenu->isChecked();
    const bool wide = showNames && longest > 2;
    m_state.LineNumberColumnWidth = wide ? qint16((longest - 2) * 120 + 350) : qint16(350);
    for (int j = 1; j <= m_state.NumLines; ++j) {
        Label *label = LineNumb.get(j - 1);
        if (!label)
            continue;
        label->setAlignment(wide ? TextAlign::Left : TextAlign::Center);
        // Names are the server's text, shown as they are.
        label->setCaption(showNames ? FromAnsi(LineNameField(names, j)) : QString::number(j));
    }
    CaptionLabel(0)->setCaption(wide ? QStringLiteral("Line") : QStringLiteral("#"));
}
