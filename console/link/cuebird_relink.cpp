// The calls on the rows through a relink, over the bus or over TCP: the rows' calls kept when a
// link is lost (`KeptCalls` decides each), given back to their rows when the link holds again,
// their caller data given back to a Linehub that lost them (and withdrawn when the line moved on
// before they arrived), the calls that ended meanwhile logged as last seen, and the line times
// and sightings the rule goes by.
#include "console/shell/cuebird.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "console/clocks/linetimes.h"
#include "console/data/callerdatatext.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/lines/movedon.h"
#include "console/link/linehubbus.h"
#include "console/link/requestpackets.h"
#include "platform/errors.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <utility>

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
    m_giveBackDecidedMs.insert(row, m_keptCalls.now());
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
    const QHash<int, qint64> decided = std::exchange(m_giveBackDecidedMs, {});
    for (const auto &[row, text] : rows) {
        // Only while the row still holds the call with these data: newer data, a ring or
        // another studio since are not written over.
        if (!IsRow(row) ||
            BuildCallerDataString(ToAnsi(m_state.ClientIdentity),
                                  CallerFieldsOf(m_state.CallerRecord.at(row))) != text)
            continue;
        const KeptCalls::Fields fields = CallerFieldsOf(m_state.CallerRecord.at(row));
        const qint64 decidedMs = decided.value(row, m_keptCalls.now());
        // The line went on to another state since the call was found: nothing goes.
        if (lineChangedSince(row, decidedMs)) {
            WithdrawGivenBack(row, fields, false);
            continue;
        }
        m_givenBack.insert(row, {fields, decidedMs});
        PostRowCallerData(row, text, "Cuebird_GiveCallerDataBack");
    }
}

bool Cuebird::lineChangedSince(int row, qint64 ms) const
{
    return m_keptCalls.changedAt(row) > ms;
}

void Cuebird::WithdrawGivenBack(int row, const std::array<QByteArray, 10> &fields, bool posted)
{
    // Linehub stored the data on whatever the line held when they came: after a swap, the new
    // caller. They go there again, and every console empties the line's data with them.
    if (posted)
        PostRowCallerData(row, QByteArray(), "Cuebird_WithdrawGivenBack");
    // The call given back is over as far as the console can tell: logged once, as it knew it.
    // A pass that saw the line change has logged and emptied it already.
    if (!IsRow(row) || CallerFieldsOf(m_state.CallerRecord.at(row)) != fields)
        return;
    WriteCallerLogEntry(row);
    rowCallEnded(row);
    m_state.CallerRecord[row].clearCallerFields();
    m_state.HoldStart[row].clear();
    for (Label *label : CallerLabels(row))
        label->setCaption(QString());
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
    if (given == m_givenBack.cend() || given->fields != fields)
        return;
    const qint64 decidedMs = given->decidedMs;
    m_givenBack.erase(given);
    // The line changed state between the decision and this push of the data: Linehub holds
    // them for whatever the line holds now, which is not the call they were given back for.
    if (lineChangedSince(row, decidedMs)) {
        WithdrawGivenBack(row, fields, true);
        return;
    }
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

void Cuebird::noteLinkTimes(const LineTimes &times, qint64 askedAtMs)
{
    // The lines the times read busy, for caller data that came before the link's states.
    m_busyByTimes.clear();
    for (qsizetype i = 0; i < times.Words.size(); ++i) {
        const LineTimes::Word word = times.Words.at(i);
        if (word == LineTimes::Word::Time || word == LineTimes::Word::StartUnknown)
            m_busyByTimes.insert(int(i));
    }
    // Linehub's age of each line's state, by its own clock alone: the console's wall clock
    // plays no part.
    QList<qint64> ages;
    for (const QDateTime &at : times.StartedAt)
        ages.append(at.isValid() ? std::max<qint64>(0, at.msecsTo(times.ServerNow)) : -1);
    m_keptCalls.noteTimes(keptCallsStudio(), times.Words, ages, askedAtMs);
}

void Cuebird::ReadTimesForKeptCalls()
{
    m_keptCalls.timesReadFired();
    if (m_keptCalls.waitsForLinehub()) {
        try {
            const ConsoleState &s = m_state;
            if (NetworkConnectionOption->isChecked() && m_busLink.registered()) {
                // Asked without waiting: the answer is handled in its turn, after the events
                // that came before it (a swap's pushes among them), and counts for the moment
                // it was asked. One at a time.
                if (!m_busTimesOpen) {
                    m_busTimesOpen = true;
                    const quint64 link = m_busTimesLink;
                    const qint64 asked = m_keptCalls.now();
                    const qint16 group = s.CurrentStudioGroup;
                    auto *watcher =
                        new QDBusPendingCallWatcher(serialInput().AskTimes(group), this);
                    connect(watcher, &QDBusPendingCallWatcher::finished, this,
                            [this, watcher, link, asked, group] {
                                watcher->deleteLater();
                                BusTimesAnswered(watcher->reply(), link, asked, group);
                            });
                }
                return;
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

void Cuebird::BusTimesAnswered(const QDBusMessage &reply, quint64 link, qint64 askedAtMs,
                               qint16 group)
{
    m_busTimesOpen = false;
    // An answer of a link since let go, or of another group, says nothing of these calls.
    if (link == m_busTimesLink && group == m_state.CurrentStudioGroup &&
        NetworkConnectionOption->isChecked() && m_busLink.registered()) {
        try {
            if (const std::optional<LineTimes> times =
                    ParseLineTimes(SerialInputProxy::TimesOf(reply), m_state.NumLines))
                noteLinkTimes(*times, askedAtMs);
        } catch (const PlatformError &failure) {
            TraceError("Cuebird_ReadTimesForKeptCalls", failure.description());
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
