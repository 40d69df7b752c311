// The server link's procedures of the display-options window: taking in a studio's status and
// its line times.
#include "console/clocks/clocksource.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/linetimes.h"
#include "console/link/studiostatus.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QTimer>

void DisplayOptionForm::GetStudioStat(bool Source, const QByteArray &StatusText)
{
    RunTraced("DisplayOptionForm_GetStudioStat", [&] {
        if (!Source) {
            // The bus link's source of the status comes with that link.
            standIns().record(QStringLiteral("GetStudioStat(bus)"));
            return;
        }
        if (StatusText == StudioStatusError)
            return;
        // A text that is no studio status changes nothing: every check box, every flag and the
        // line count stay as they were.
        const std::optional<StudioStatus> status = ParseStudioStatus(StatusText);
        if (!status)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("The studio status does not read: nothing changed"));

        ConsoleState &s = state();
        Cuebird &w = m_main;
        for (int k = 0; k < status->numLines(); ++k) {
            if (!LineCheck.exists(k)) {
                LineCheck.load(k);
                connectLineCheck(k);
            }
            s.DisplayOptionsLoading = true;
            CheckBox *box = LineCheck(k);
            box->setValue(status->LineHasUnit.at(k) ? 1 : 0);
            box->setEnabled(status->LineHasUnit.at(k));
            s.DisplayOptionsLoading = false;
        }
        KappaCheck(0)->setValue(status->Hybrid1Available ? 1 : 0);
        KappaCheck(1)->setValue(status->Hybrid2Available ? 1 : 0);
        const auto neitherPhone = [&w] {
            return !w.MitelPhone1->isChecked() && !w.MitelPhone2->isChecked();
        };
        if (status->Phone1Available) {
            w.MitelPhone1->setEnabled(true);
            if (neitherPhone())
                w.MitelPhone1->setChecked(true);
        } else {
            w.MitelPhone1->setChecked(false);
            w.MitelPhone1->setEnabled(false);
            if (w.MitelPhone2->isEnabled())
                w.MitelPhone2->setChecked(true);
        }
        if (status->Phone2Available) {
            if (neitherPhone())
                w.MitelPhone2->setChecked(true);
            w.MitelPhone2->setEnabled(true);
        } else {
            w.MitelPhone2->setChecked(false);
            w.MitelPhone2->setEnabled(false);
            if (w.MitelPhone1->isEnabled())
                w.MitelPhone1->setChecked(true);
        }

        s.NumLines = qint16(status->numLines());
        // The boxes made at run time past the line count go; the design's ten stay.
        for (int k : LineCheck.indexes()) {
            if (k >= s.NumLines && LineCheck(k)->isRuntime())
                LineCheck.unload(k);
        }
        RedefineDisplaySreen();
        w.RedefineScreen();
        w.SetEnabledDisabled();
    });
}

void DisplayOptionForm::GetTheTimes(bool Source, const QByteArray &TimesText)
{
    RunTraced("DisplayOptionForm_GetTheTimes", [&] {
        Cuebird &w = m_main;
        ConsoleState &s = state();
        for (int i = 0; i < s.NumLines; ++i) {
            if (Label *time = w.LineTime.get(i))
                time->setCaption(QString());
            if (Label *status = w.LineStatus.get(i))
                status->setCaption(QString());
        }
        if (!Source) {
            standIns().record(QStringLiteral("GetTheTimes(bus)"));
            return;
        }
        if (TimesText.isEmpty())
            return;
        const std::optional<LineTimes> times = ParseLineTimes(TimesText, s.NumLines);
        if (!times)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("The line times do not read: nothing changed"));
        const QList<std::optional<QByteArray>> starts = LineStartTexts(*times, w.linkClock().now());
        for (qsizetype i = 0; i < starts.size() && i < s.LineStart.size(); ++i) {
            if (starts.at(i))
                s.LineStart[i] = *starts.at(i);
        }
        s.FirstRefreshPending = true;
        armTimer(*w.Timer4);
    });
}

// Stand-in until the studio-group change is built: records the call and hides the window.
void DisplayOptionForm::ExitCommand_Click()
{
    m_main.standIns().record(QStringLiteral("ExitCommand_Click"));
    hide();
}
