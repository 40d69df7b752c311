// The server link's procedures of the display-options window: taking in a studio's status and
// its line times, from the text of a reply or from Linehub's SerialInput on the bus.
#include "console/clocks/clocksource.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/linehubbus.h"
#include "console/link/linetimes.h"
#include "console/link/netcallretry.h"
#include "console/link/studiostatus.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QTimer>

#include <functional>

namespace {

// A text read from Linehub's SerialInput, with the retries of a request to the server.
QByteArray busText(NetCallRetry &retry, const Cuebird &main,
                   const std::function<QByteArray(SerialInputProxy &)> &call)
{
    QByteArray result;
    retry.run([&] { result = call(main.serialInput()); });
    return result;
}

} // namespace

void DisplayOptionForm::GetStudioStat(bool Source, const QByteArray &StatusText)
{
    RunTraced("DisplayOptionForm_GetStudioStat", [&] {
        NetCallRetry retry("DisplayOptionForm_GetStudioStat");
        const QByteArray text =
            Source ? StatusText : busText(retry, m_main, [this](SerialInputProxy &serialInput) {
                return serialInput.GetStudioStatus(state().CurrentStudioGroup);
            });
        if (text == StudioStatusError)
            return;
        // A text that is no studio status changes nothing: every check box, every flag and the
        // line count stay as they were.
        const std::optional<StudioStatus> status = ParseStudioStatus(text);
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
            w.MitelPhone1->setEnabled(w.RightsAllow(RightsItem::MitelPhone1));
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
            w.MitelPhone2->setEnabled(w.RightsAllow(RightsItem::MitelPhone2));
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
        NetCallRetry retry("DisplayOptionForm_GetTheTimes");
        Cuebird &w = m_main;
        ConsoleState &s = state();
        for (int i = 0; i < s.NumLines; ++i) {
            if (Label *time = w.LineTime.get(i))
                time->setCaption(QString());
            if (Label *status = w.LineStatus.get(i))
                status->setCaption(QString());
        }
        // The moment the times were asked: a line that changed after it is asked again.
        const qint64 asked =
            Source && w.timesReplyAskedMs() >= 0 ? w.timesReplyAskedMs() : w.keptCallsNow();
        const QByteArray text =
            Source ? TimesText : busText(retry, w, [&s](SerialInputProxy &serialInput) {
                return serialInput.GetTimes(s.CurrentStudioGroup);
            });
        if (text.isEmpty())
            return;
        const std::optional<LineTimes> times = ParseLineTimes(text, s.NumLines);
        if (!times)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("The line times do not read: nothing changed"));
        w.noteLinkTimes(*times, asked);
        const QList<std::optional<QByteArray>> starts = LineStartTexts(*times, w.linkClock().now());
        for (qsizetype i = 0; i < starts.size() && i < s.LineStart.size(); ++i) {
            if (starts.at(i))
                s.LineStart[i] = *starts.at(i);
        }
        s.FirstRefreshPending = true;
        armTimer(*w.Timer4);
    });
}
