// The bus link's watch on Linehub: Linehub leaving the bus is told to the user, as a lost TCP
// server is, and when it is back the console registers again, as "&Network" does, so the rows
// follow the Pods once more; so it does at once when Linehub says that an apply of its
// configuration has discarded the registrations, or that it gave this console up. A link that
// could not register (Linehub refused, failed or answered wrongly, went again, or a stranger
// held its name) tries again every few seconds until it holds. While no registration holds,
// the rows show no calls and the lamp is red; after an apply, a give-up or Linehub's return, a
// call that goes on in the same studio keeps the console's caller record and hold start, and a
// call that ended meanwhile is logged as the console last saw it.
#include "console/shell/cuebird.h"

#include "common/cp1252.h"
#include "common/dbusnames.h"
#include "common/trace.h"
#include "console/clocks/linetimes.h"
#include "console/data/callerdatatext.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/lines/movedon.h"
#include "console/link/linehubbus.h"
#include "console/link/requestpackets.h"
#include "platform/errors.h"

#include <QColor>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <utility>

namespace {

const QString LinehubLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");
const QString RegistrationLost =
    QStringLiteral("Disconnected from Server - Cuebird is linking again.");
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

} // namespace

void Cuebird::connectBusRelink()
{
    BusRelinkTimer = new QTimer(this);
    BusRelinkTimer->setInterval(BusRelinkIntervalMs);
    connect(BusRelinkTimer, &QTimer::timeout, this, &Cuebird::BusRelink_Timer);
    connectBusCheck();
}

void Cuebird::WatchLinehub(const QDBusConnection &connection)
{
    StopWatchingLinehub();
    m_linehubWatcher = new QDBusServiceWatcher(LinehubBus::serviceName(), connection,
                                               QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &Cuebird::Linehub_Left);
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &Cuebird::Linehub_Back);
    // The watcher tells a handover (both owners set) neither as a leave nor as a return.
    connect(m_linehubWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &Cuebird::Linehub_OwnerChanged);
}

void Cuebird::StopWatchingLinehub()
{
    if (QDBusServiceWatcher *watcher = m_linehubWatcher) {
        // It may be delivering its news right now: it goes once that has returned.
        watcher->disconnect(this);
        watcher->deleteLater();
        m_linehubWatcher = nullptr;
    }
}

void Cuebird::Linehub_Left()
{
    // Only while the bus is the console's link: "&TCP/IP Winsock" leaves the bus objects held.
    if (!NetworkConnectionOption->isChecked())
        return;
    m_busLink.linehubLeft();
    // A Linehub that comes back may have been started again, without the caller data it had.
    keepCallsForRelink(true);
    BusLinkLost(LinehubLost);
    BusLinkSettled();
}

void Cuebird::Linehub_OwnerChanged(const QString &, const QString &oldOwner,
                                   const QString &newOwner)
{
    if (oldOwner.isEmpty() || newOwner.isEmpty())
        return;
    // Linehub's name went from one connection to another: the registration was the old
    // connection's, and the console links with the new one at once. Whether Linehub kept what
    // the old connection held or not, the console holds nothing there: its link objects, and
    // the bus connection they use, go with the relink, and Linehub lets every registration of a
    // connection that leaves the bus go.
    Linehub_Left();
    Linehub_Back();
}

void Cuebird::Linehub_Back()
{
    if (!NetworkConnectionOption->isChecked() || m_busLink.registered())
        return;
    // After the news has been delivered, never inside it: the new registration waits for
    // Linehub's answers with the console's events running.
    QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::Linehub_Applied()
{
    if (!NetworkConnectionOption->isChecked())
        return;
    // Registered again for the studio group of Writ.inf in the new configuration, with that
    // studio's line count, names, line states, Pod type and labels read anew, as a console
    // started now would be; refused (no studio has the number now), the user is told and the
    // link tries again until one has. A link under way registers again once it has ended.
    m_busLink.linehubApplied();
    keepCallsForRelink(false);
    BusLinkLost(QString());
    if (!m_busLink.busy())
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::Linehub_Dropped()
{
    if (!NetworkConnectionOption->isChecked())
        return;
    // Linehub holds nothing of this console any more: it registers again at once, as after an
    // apply, keeping the rows' calls as an apply does (an apply's registrations go before the
    // consoles are told, so a check answered meanwhile says given up), and the user hears of it
    // meanwhile.
    m_busLink.givenUp();
    keepCallsForRelink(false);
    BusLinkLost(RegistrationLost);
    if (!m_busLink.busy())
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
}

void Cuebird::BusLinkLost(const QString &word)
{
    m_busLink.forgetCheckAsked();
    // No registration: no next call of the studio's is on its way.
    m_nextCallWait.ended();
    EmptyRows();
    SetLamp(Red);
    if (!word.isEmpty())
        TellBusLinkDown(word);
}

void Cuebird::BusRelink_Timer()
{
    if (!NetworkConnectionOption->isChecked() || !m_busLink.relinkDue()) {
        BusRelinkTimer->stop();
        return;
    }
    // A link under way (the user's, or a try that is still waiting for Linehub) ends first.
    if (m_busLink.busy())
        return;
    LinkOnTheBus(true);
}

void Cuebird::TellLinehubLost()
{
    TellBusLinkDown(LinehubLost);
}

void Cuebird::TellBusLinkDown(const QString &text)
{
    // Once while the trouble lasts, not once per try.
    if (m_busLink.tell(text))
        ShowMessage(text);
}

void Cuebird::BusLinkSettled()
{
    if (!NetworkConnectionOption->isChecked()) {
        BusRelinkTimer->stop();
        return;
    }
    switch (m_busLink.next()) {
    case BusLinkState::Next::RegisterAgainNow:
        // Linehub applied its configuration, or gave the console up, while the link was
        // being made.
        QMetaObject::invokeMethod(this, &Cuebird::BusRelink_Timer, Qt::QueuedConnection);
        return;
    case BusLinkState::Next::TryAgainLater:
        SetLamp(Red);
        if (!BusRelinkTimer->isActive())
            BusRelinkTimer->start();
        return;
    case BusLinkState::Next::Linked:
        break;
    }
    BusRelinkTimer->stop();
    SetLamp(Green);
    if (!BusCheckTimer->isActive())
        BusCheckTimer->start();
    // Linked: the word of the trouble has had its day.
    if (m_busLink.told())
        WithdrawMessage(m_busLink.withdraw());
    // A refusal told by a change of studio group is over too.
    WithdrawMessage(QStringLiteral("Connect Failed"));
}

void Cuebird::keepCallsForRelink(bool dataMayBeLost)
{
    // Pushes of the old link do not come on the new one.
    m_givenBack.clear();
    QList<KeptCalls::Call> calls;
    const ConsoleState &s = m_state;
    // Should the call not be found again, it ended after the console last saw it: its time on
    // hold or on the air runs to then, as if the line had gone free then.
    const int seen = m_keptCalls.lastSeenTimeOfDay() >= 0 ? m_keptCalls.lastSeenTimeOfDay()
                                                          : clock().timeOfDay();
    for (int i = 0; i < s.NumLines && i < s.LineStatusChar.size(); ++i) {
        const Label *label = LineNumb.get(i);
        KeptCalls::Call call;
        call.letter = s.LineStatusChar.at(i);
        call.label = label ? label->caption() : QString();
        call.record = s.CallerRecord.at(i);
        call.holdStart = s.HoldStart.at(i);
        call.ended = call.record;
        if (call.letter == 'S' && !call.holdStart.isEmpty()) {
            if (const auto text = durationText(call.holdStart, seen))
                call.ended.Time_On_Hold = *text;
        } else if (QByteArrayLiteral("NCLK").contains(call.letter) &&
                   !call.record.Time_Placed_On_Air.trimmed().isEmpty()) {
            if (const auto text = durationText(call.record.Time_Placed_On_Air, seen))
                call.ended.Time_On_Air = *text;
        }
        // A held line of a 30-line Pod shows "S" while its row shows caller data; a Linehub
        // that lost them has it held, and so does the row until they are back.
        call.readyByData = call.letter == 'S' && m_readyByData.contains(i);
        call.dataMayBeLost = dataMayBeLost;
        call.lineStart = s.LineStart.value(i);
        call.callNumber = rowCall(i);
        calls.append(std::move(call));
    }
    m_keptCalls.keep(keptCallsStudio(), std::move(calls));
    logEndedKeptCalls();
}

void Cuebird::giveKeptCallsBack()
{
    if (!m_keptCalls.isEmpty()) {
        const QString studio = keptCallsStudio();
        const ConsoleState &s = m_state;
        for (int i = 0; i < s.NumLines && i < s.LineStatusChar.size(); ++i) {
            const Label *label = LineNumb.get(i);
            if (!label || !IsRow(i))
                continue;
            if (const std::optional<KeptCalls::Call> call = m_keptCalls.takeAtFirstPass(
                    studio, i, s.LineStatusChar.at(i), label->caption(), ShownCallerFields(i)))
                giveKeptCallBack(i, *call);
        }
    }
    m_keptCalls.firstPassDone();
    logEndedKeptCalls();
}

void Cuebird::giveLateKeptCallsBack()
{
    const ConsoleState &s = m_state;
    const QString studio = keptCallsStudio();
    for (int i = 0; m_keptCalls.late() && i < s.NumLines && i < s.LineStatusChar.size(); ++i) {
        const Label *label = LineNumb.get(i);
        if (!label || !IsRow(i))
            continue;
        if (const std::optional<KeptCalls::Call> call =
                m_keptCalls.takeLate(studio, i, s.LineStatusChar.at(i), label->caption(),
                                     KeptCalls::SameCaller(ShownCallerFields(i), {})))
            giveKeptCallBack(i, *call);
    }
    logEndedKeptCalls();
}

void Cuebird::giveKeptCallBack(int row, const KeptCalls::Call &call)
{
    // The same call: what the console knew of it comes back, its running time too where
    // Linehub gave none (it read the line after it started). A call whose data go back to a
    // Linehub started again keeps the running time the console knew: the row's own began when
    // that Linehub read the line, long after the call did.
    m_state.CallerRecord[row] = call.record;
    // What the caller-data window stored for the call meanwhile is its data now.
    if (call.typed)
        KeptCalls::PutFields(m_state.CallerRecord[row], *call.typed);
    m_state.HoldStart[row] = call.holdStart;
    if (call.movedOn)
        CarryCallOver(m_state, row, call.letter, clock().now());
    else if (row < m_state.LineStart.size() && !call.lineStart.isEmpty() &&
             (call.giveBack || m_state.LineStart.at(row).isEmpty()))
        m_state.LineStart[row] = call.lineStart;
    endRowsOfCall(call.callNumber);
    m_rowCalls[row] = call.callNumber;
    // Linehub gets the data it lost, and those it never had; a call without caller data gives
    // nothing back (its empty fields would empty what another console typed since).
    if (!call.typed && !(call.giveBack && call.record.holdsData()))
        return;
    // Linehub has no caller data for the line: the row shows the console's, and Linehub gets
    // them back (after this event), for every console of the studio.
    const KeptCalls::Fields fields = CallerFieldsOf(m_state.CallerRecord.at(row));
    const std::array<Label *, 10> labels = CallerLabels(row);
    for (std::size_t k = 0; k < fields.size(); ++k)
        labels[k]->setCaption(FromAnsi(CallerDataField(fields[k])));
    // A held line the data made ready is ready again, as the pass shows it from now on; its
    // hold runs from when it was ready before.
    if (call.readyByData && m_state.LineStatusChar.at(row) == 'H') {
        readyBlock(row, QByteArrayLiteral("H"));
        m_state.HoldStart[row] = call.holdStart;
    }
    const bool first = m_callerDataToGiveBack.isEmpty();
    m_callerDataToGiveBack.append(
        {row, BuildCallerDataString(ToAnsi(m_state.ClientIdentity), fields)});
    if (first)
        QMetaObject::invokeMethod(this, &Cuebird::GiveCallerDataBack, Qt::QueuedConnection);
}

void Cuebird::endRowsOfCall(quint64 callNumber)
{
    if (callNumber == 0)
        return;
    for (int i = 0; i < m_state.LineStatusChar.size(); ++i) {
        if (rowCall(i) == callNumber) {
            rowCallEnded(i);
            return;
        }
    }
}

bool Cuebird::storeInKeptCall(quint64 callNumber, const KeptCalls::FieldChanges &changes)
{
    return m_keptCalls.store(callNumber, changes);
}

void Cuebird::GiveCallerDataBack()
{
    const QList<std::pair<int, QByteArray>> rows = std::exchange(m_callerDataToGiveBack, {});
    for (const auto &[row, text] : rows) {
        // Only while the row still holds the call with these data: newer data, a ring or
        // another studio since are not written over.
        if (!IsRow(row) ||
            BuildCallerDataString(ToAnsi(m_state.ClientIdentity),
                                  CallerFieldsOf(m_state.CallerRecord.at(row))) != text)
            continue;
        m_givenBack.insert(row, CallerFieldsOf(m_state.CallerRecord.at(row)));
        PostRowCallerData(row, text, "Cuebird_GiveCallerDataBack");
    }
}

void Cuebird::PostRowCallerData(int row, const QByteArray &text, const char *where)
{
    try {
        const ConsoleState &s = m_state;
        if (NetworkConnectionOption->isChecked())
            serialInput().SetCallerDataServer(qint16(row + 1), s.CurrentStudioGroup, text);
        if (WinsockMenu->isChecked())
            SendCommandPacket(
                CallerDataPostPacket(row, s.CurrentStudioGroup, s.ConsoleNumber, text));
    } catch (const PlatformError &failure) {
        TraceError(where, failure.description());
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
    }
}

void Cuebird::ClearGivenBackOnAFreeLine(int row, const std::array<QByteArray, 10> &fields)
{
    const auto given = m_givenBack.constFind(row);
    if (given == m_givenBack.cend() || *given != fields)
        return;
    m_givenBack.erase(given);
    // The kept call was found on a busy line and its data sent; the line went free before
    // Linehub stored them (its free empties a line's data, and a push carries what the line
    // holds when it runs). Linehub's string, read since, says whether the line is free now.
    const ConsoleState &s = m_state;
    const qsizetype at = qsizetype(row) * 3;
    if (m_state.FirstRefreshPending || !LinkStatesIn() || at >= s.LineStatusString.size() ||
        s.LineStatusString.at(at) != 'F')
        return;
    PostRowCallerData(row, QByteArray(), "Cuebird_ClearGivenBackOnAFreeLine");
}

void Cuebird::logEndedKeptCalls()
{
    // Calls that ended while the console was away, logged as the console last saw them.
    m_keptCalls.expireLate();
    if (m_keptCalls.armLateLook()) {
        QTimer::singleShot(KeptCalls::LateLookMs, this, [this] {
            m_keptCalls.lateLookFired();
            giveLateKeptCallsBack();
        });
    }
    // While Linehub is still reading a line that a kept call waits for, the times are read
    // again until it has, or says it cannot.
    if (m_keptCalls.armTimesRead())
        QTimer::singleShot(KeptCalls::TimesIntervalMs, this, &Cuebird::ReadTimesForKeptCalls);
    for (KeptCalls::Call &call : m_keptCalls.takeEnded()) {
        // The call is over for the caller-data window too.
        endRowsOfCall(call.callNumber);
        // A call the console knew no caller of is not logged.
        if (!call.ended.holdsData())
            continue;
        WriteCallerRecord(call.ended, call.ended.Name, call.ended.City, call.ended.Comments);
        if (call.unreadable) {
            const QString caller = FromAnsi(CallerDataField(call.record.Name));
            ShowMessage(QStringLiteral("Linehub cannot read line %1 now (its Pod does not "
                                       "answer): the call %2on it is logged as Cuebird last saw "
                                       "it.")
                            .arg(call.label, caller.isEmpty()
                                                 ? QString()
                                                 : QStringLiteral("of %1 ").arg(caller)));
        }
    }
}

void Cuebird::noteLinkTimes(const LineTimes &times)
{
    // Linehub's age of each line's state, by its own clock alone: the console's wall clock
    // plays no part.
    QList<qint64> ages;
    for (const QDateTime &at : times.StartedAt)
        ages.append(at.isValid() ? std::max<qint64>(0, at.msecsTo(times.ServerNow)) : -1);
    m_keptCalls.noteTimes(keptCallsStudio(), times.Words, ages, m_keptCalls.now());
}

void Cuebird::ReadTimesForKeptCalls()
{
    m_keptCalls.timesReadFired();
    if (m_keptCalls.waitsForLinehub()) {
        try {
            const ConsoleState &s = m_state;
            if (NetworkConnectionOption->isChecked() && m_busLink.registered()) {
                const std::optional<LineTimes> times =
                    ParseLineTimes(serialInput().GetTimes(s.CurrentStudioGroup), s.NumLines);
                if (times)
                    noteLinkTimes(*times);
            } else if (WinsockMenu->isChecked()) {
                // The reply notes the times, and looks at the rows.
                SendCommandPacket(TimesPacket(s.CurrentStudioGroup, s.ConsoleNumber));
                m_keptCalls.timesAsked();
                return;
            }
        } catch (const PlatformError &failure) {
            TraceError("Cuebird_ReadTimesForKeptCalls", failure.description());
        } catch (const std::exception &failure) {
            TraceError("Cuebird_ReadTimesForKeptCalls", QString::fromLocal8Bit(failure.what()));
        }
    }
    giveLateKeptCallsBack();
}

QString Cuebird::keptCallsStudio() const
{
    // The group's number and its studio's name: a change of group, or another studio put at
    // the number, is another studio to the kept calls.
    return QStringLiteral("%1 %2").arg(m_state.CurrentStudioGroup).arg(ReturnStudioGroupName());
}

Cuebird::LinkMoment Cuebird::linkMomentNow() const
{
    return {m_keptCalls.now(), clock().timeOfDay()};
}

void Cuebird::noteLinkSeen(const LinkMoment &at)
{
    // Only a live link shows the calls as they are: a pass after the link went shows what the
    // console knew before.
    if (WinsockMenu->isChecked() && (!Winsock1 || Winsock1->state() != Winsock::sckConnected))
        return;
    if (NetworkConnectionOption->isChecked() && !m_busLink.registered())
        return;
    m_keptCalls.seen(at);
}

std::array<Label *, 10> Cuebird::CallerLabels(int row) const
{
    return {LineName(row),     LineStreetAdd(row),   LineCity(row),    LineState(row),
            LineZipCode(row),  LinePhoneNumber(row), LineStation(row), LineBand(row),
            LineComments(row), LineUser(row)};
}

KeptCalls::Fields Cuebird::ShownCallerFields(int row) const
{
    const std::array<Label *, 10> labels = CallerLabels(row);
    KeptCalls::Fields fields;
    for (std::size_t k = 0; k < fields.size(); ++k)
        fields[k] = ToAnsi(labels[k]->caption());
    return fields;
}
