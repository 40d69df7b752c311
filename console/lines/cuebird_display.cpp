// The display pass: the state machine that turns the line-status string into the rows. This
// file holds the frame (arming, the row loop, the change test, the dispatch, the error rule)
// and the blocks for the free, busied, held, screener-phone, Y and numbered-phone letters.
#include "console/shell/cuebird.h"

#include "common/datetimetext.h"
#include "common/nextcallrule.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "console/clocks/linetimes.h"
#include "console/forms/menuitem.h"
#include "console/lines/ringputoff.h"
#include "console/lines/rowaccess.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QTimer>

#include <cstring>

namespace {

// Ends the pass: the failure is already traced or shown.
struct PassEnded {};

const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");

} // namespace

void Cuebird::Timer4_Timer()
{
    // A pass never nests: an arming that fires while a pass waits runs once it has ended.
    if (m_passRunning) {
        m_passArmedWhileRunning = true;
        return;
    }
    disarmTimer(*Timer4);
    // The bus link is reading a studio: the rows are drawn once all of it is in (the link arms
    // the pass then), never from a part of it.
    if (m_busLink.readingStudio())
        return;
    m_passRunning = true;
    m_passErrors = 0;
    try {
        m_state.LineStatusString = TrimBlanks(m_state.LineStatusString);
        if (m_state.FirstRefreshPending)
            forgetAnotherStudiosCalls();
        for (int i = 0; i < m_state.NumLines; ++i)
            passStep([&] { displayRow(i); });
        // Until the link's line states are in, the rows show the string the link started from
        // (a TCP link asks for the times before the states, and their reply arms a pass): no
        // state of Linehub's, so no kept call is looked for on them, and they show no call as
        // the link has it.
        // A bus link that holds no registration (lost, given up, to be made again) shows
        // none either, though its loss ended the wait for them.
        const bool statesIn = LinkStatesIn();
        const KeptCalls::Looks looks = m_keptCalls.passRuns(m_state.FirstRefreshPending, statesIn);
        if (looks.late)
            giveLateKeptCallsBack();
        if (looks.first)
            giveKeptCallsBack();
        if (m_state.FirstRefreshPending) {
            m_rowsGroup = m_state.CurrentStudioGroup;
            m_rowsStudio = ReturnStudioGroupName();
        }
        m_state.FirstRefreshPending = false;
        // The rows show the calls as the link had them when its newest states were handled
        // (a pass that runs late saw nothing since).
        if (statesIn)
            noteLinkSeen(m_statesMoment.atMs >= 0 ? m_statesMoment : linkMomentNow());
        // The times read before this pass say nothing of a row it changed.
        m_keptCalls.passShown();
    } catch (const PassEnded &) {
    }
    m_passRunning = false;
    if (m_passArmedWhileRunning) {
        m_passArmedWhileRunning = false;
        armTimer(*Timer4);
    }
}

// The error rule of the pass. A socket that is not connected ends the pass with the message;
// any other failure runs the failing step again after letting the events run a random 1 to
// 1000 times, up to 21 times in one pass; the next failure is traced and ends the pass.
void Cuebird::passStep(const std::function<void()> &step)
{
    for (;;) {
        QString description;
        try {
            step();
            return;
        } catch (const PassEnded &) {
            throw;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected) {
                ShowMessage(NotConnected);
                throw PassEnded{};
            }
            description = failure.description();
        } catch (const std::exception &failure) {
            description = QString::fromLocal8Bit(failure.what());
        }
        if (m_passErrors > 20) {
            TraceError("Cuebird_Timer4_Timer", description);
            throw PassEnded{};
        }
        ++m_passErrors;
        letEventsRunRandomly();
    }
}

void Cuebird::displayRow(int i)
{
    ConsoleState &s = m_state;
    bool deferred = false;
    QByteArray slot = s.LineStatusString.mid(3 * i, 3);
    // Pushes that came together (as to a console stopped for a while) may hold states this
    // pass never shows. A line that went free and has taken another state since: the row's
    // call ended at the free report. A line the row shows free that took a call and is free
    // again: that call ended too. Either is logged and emptied as its free report's pass would
    // have, and nothing of it reaches the line's next call.
    const bool freedUnshown = m_freedUnshown.remove(i);
    const char takenUnshown = m_takenUnshown.take(i);
    if (!slot.isEmpty() && slot.at(0) != ' ') {
        const char shown = rowOf(s.LineStatusChar, i);
        QByteArray ended;
        if (slot.at(0) != 'F' && freedUnshown && shown != ' ' && shown != '\0')
            ended = QByteArray(1, shown);
        else if (slot.at(0) == 'F' && shown == ' ' && takenUnshown != '\0')
            ended = QByteArray(1, takenUnshown);
        if (!ended.isEmpty()) {
            if (LetsNextCallGo('F', s.StudioPodType))
                releaseNextCall(i);
            freeBlock(i, ended);
        }
    }

    // A held line on a 30-line Pod whose shown caller data hold text is handled as ready.
    bool readyByData = false;
    if (slot.startsWith('H') && s.StudioPodType == 2) {
        for (int k = 3; k < DisplayedColumns.size(); ++k) {
            const QString caption = TrimBlanks((*DisplayedColumns[k])(i)->caption());
            if (!caption.isEmpty() && caption.at(0).unicode() > 31) {
                slot[0] = 'S';
                readyByData = true;
                break;
            }
        }
    }
    if (readyByData)
        m_readyByData.insert(i);
    else
        m_readyByData.remove(i);

    const QByteArray letter = slot.left(1);
    const QByteArray previous = TrimBlanks(QByteArray(1, rowOf(s.LineStatusChar, i)));
    if (letter != previous) {
        const char c = letter.isEmpty() ? '\0' : letter.at(0);
        // The next-call mark goes or stays by the rule Linehub keeps the studio's next call
        // by, before the letter's block draws the row. A free report for a row that shows
        // nothing touches nothing, and a ring put off waits for the pass that acts on it.
        const bool putOff = RingPutOff(c, previous, s.StudioPodType, rowOf(s.RingDeferred, i));
        // A ring this console sees with nothing before it (it has just linked) on the row of
        // the studio's next call is a ring Linehub has put off: Linehub named the line, and
        // tells every console when it lets it go.
        const bool putOffUnseen = c == 'R' && (previous.isEmpty() || previous.at(0) == '\0');
        if (!putOff && !putOffUnseen && !(c == 'F' && previous.isEmpty()) &&
            LetsNextCallGo(c, s.StudioPodType))
            releaseNextCall(i);
        if (c == 'F')
            freeBlock(i, previous);
        else if (c == 'N' || c == 'C')
            onAirBlock(i, c, previous);
        else if (c == 'L' || c == 'K')
            lockedBlock(i, c);
        else if (c == 'S')
            readyBlock(i, previous);
        else if (c == 'R')
            deferred = !ringBlock(i, previous);
        else if (c == 'E')
            elsewhereBlock(i, previous);
        else if (c == 'P' || c == 'O' || c == 'H')
            phoneOrHeldBlock(i, c, previous);
        else if (c == 'Y')
            lockedYBlock(i);
        else if (c == 'B')
            busyBlock(i, previous);
        else if (!letter.isEmpty() && quint8(c) > 127)
            numberedPhoneBlock(i, c, previous);
    } else if (s.FirstRefreshPending && !letter.isEmpty() && LineStatus(i)->caption().isEmpty()) {
        // The studio's state was loaded again (a reconnect, a group change) and the line times
        // emptied the state texts: a row whose letter did not change shows its own again, as
        // its block above would.
        const char c = letter.at(0);
        if (c == 'Y')
            LineStatus(i)->setCaption(QStringLiteral("Locked"));
        else if (!(c == 'C' && s.StudioPodType == 3 && MitelPhone1->isChecked()))
            SetStatusText(i);
        const bool showsNext = c == 'H' || c == 'P' || c == 'O' || c == 'S' || quint8(c) > 127;
        if (showsNext && s.NextCallLine == i)
            LineStatus(i)->setCaption(QStringLiteral("Next"));
    }
    if (deferred)
        return;

    // The tail. A row whose slot is missing or blank keeps the letter it had, so a later "F"
    // still finds a letter to clear: a blank stored letter means the row was freed.
    if (!letter.isEmpty() && letter != "F" && letter != " ")
        rowOf(s.LineStatusChar, i) = letter.at(0);
    rowOf(s.RingDeferred, i) = 0;
}

// ---- Shared steps

void Cuebird::releaseNextCall(int i)
{
    if (m_state.NextCallLine == i) {
        m_state.NextCallFixed = false;
        m_state.NextCallLine = -1;
    }
}

void Cuebird::holdDuration(int i)
{
    const QByteArray &start = rowOf(m_state.HoldStart, i);
    if (start.isEmpty())
        return;
    if (const auto text = durationText(start, clock().timeOfDay()))
        rowOf(m_state.CallerRecord, i).Time_On_Hold = *text;
}

void Cuebird::airDuration(int i)
{
    CallerRecordData &record = rowOf(m_state.CallerRecord, i);
    if (TrimBlanks(record.Time_Placed_On_Air).isEmpty())
        return;
    if (const auto text = durationText(record.Time_Placed_On_Air, clock().timeOfDay()))
        record.Time_On_Air = *text;
}

void Cuebird::setBand(int i, ImageControl *holder)
{
    PictureBox *band = DataRow(i);
    if (band->picture() != holder->picture())
        band->setPicture(holder->picture());
}

void Cuebird::nextCallLook(int i)
{
    if (m_state.NextCallLine == i) {
        if (!NextBarDisable->isChecked())
            setBand(i, DataRowGreen);
        LineStatus(m_state.NextCallLine)->setCaption(QStringLiteral("Next"));
    } else {
        setBand(i, DataRowWhite);
    }
}

void Cuebird::openCallerData(int i)
{
    m_state.DataEntryLine = qint16(i);
    ShowForm4(QStringLiteral("Caller Data - Line %1").arg(i + 1));
}

void Cuebird::autoDataEntry(int i, char previous)
{
    if (!AutoDataEntry->isChecked())
        return;
    if (previous == 'R' || (previous == 'H' && ScreenerMode->isChecked()))
        openCallerData(i);
}

namespace {

char first(const QByteArray &previous)
{
    return previous.isEmpty() ? '\0' : previous.at(0);
}

bool isOneOf(const QByteArray &previous, const char *letters)
{
    return previous.size() == 1 && previous.at(0) != '\0' &&
           std::strchr(letters, previous.at(0)) != nullptr;
}

} // namespace

// ---- F: the line went free

// The end of a call, freed or busied (the frame has let the next call go): the hold time or
// (for a previous letter among `airLetters`) the air time closed, the caller log written and
// the caller's record emptied.
void Cuebird::closeCall(int i, const QByteArray &previous, const char *airLetters)
{
    ConsoleState &s = m_state;
    if (previous == "S")
        holdDuration(i);
    else if (isOneOf(previous, airLetters))
        airDuration(i);
    WriteCallerLogEntry(i);
    rowCallEnded(i);
    CallerRecordData &record = rowOf(s.CallerRecord, i);
    if (!s.FirstRefreshPending)
        record.clearCallerFields();
    record.clearDurations();
    rowOf(s.HoldStart, i).clear();
}

void Cuebird::freeBlock(int i, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    // A row that shows nothing is not touched, but for caller data pushed while its line was
    // still busy (a row drawn free from the string a link started from, before the link's
    // states came): Linehub emptied them with the free.
    if (previous.isEmpty()) {
        if (m_pushedWhileBusy.remove(i)) {
            rowOf(s.CallerRecord, i).clearCallerFields();
            const QList<ControlArray<Label> *> columns = ColumnLabelSets();
            for (int k = 1; k < columns.size(); ++k)
                (*columns[k])(i)->setCaption(QString());
        }
        return;
    }
    // A row emptied by a lost link (no letter) shows no call to end: the call it held is the
    // relink's to decide, and ends for the caller-data window only when that ends it. Its line
    // shows free until the link has read it (a TCP link starts from all lines free, and a
    // Linehub started again says free for a line it is still reading).
    if (previous.at(0) != '\0')
        closeCall(i, previous, "NCLK");
    rowOf(s.LineTimerOn, i) = 0;
    // A first pass keeps a free row's caller data (Linehub may hold data for a free line),
    // but not those pushed while the line was still busy: Linehub emptied them with the free,
    // and the call they were of has ended (logged above when the row showed it).
    const bool stale = m_pushedWhileBusy.remove(i);
    if (!s.FirstRefreshPending || stale) {
        if (stale)
            rowOf(s.CallerRecord, i).clearCallerFields();
        const QList<ControlArray<Label> *> columns = ColumnLabelSets();
        for (int k = 1; k < columns.size(); ++k)
            (*columns[k])(i)->setCaption(QString());
    }
    setBand(i, DataRowWhite);
    DrawMark(i);
    rowOf(s.LineStatusChar, i) = ' ';
    KappaPictureSet(i, 0, 0);
    rowOf(s.LineStart, i).clear();
}

// ---- B: the line was busied

void Cuebird::busyBlock(int i, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    closeCall(i, previous, "NC");
    rowOf(s.LineStatusChar, i) = 'B';
    LineStatus(i)->setCaption(QStringLiteral("Set Busy"));
    rowOf(s.LineTimerOn, i) = 0;
    LineTime(i)->setCaption(QString());
    rowOf(s.LineStart, i).clear();
    setBand(i, DataRowWhite);
    DrawMark(i);
    KappaPictureSet(i, 4, 4);
}

// ---- P, O, H: on a screener phone, or held

void Cuebird::phoneOrHeldBlock(int i, char letter, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    if (letter == 'H') {
        LineStatus(i)->setCaption(QStringLiteral("Held"));
        rowOf(s.HoldStart, i) = FormatDateTime(clock().now());
        airDuration(i);
        if (!s.FirstRefreshPending) {
            QByteArray &start = rowOf(s.LineStart, i);
            if (start.isEmpty() || previous == "R")
                start = lineStartText(clock().now().time());
        }
    } else {
        LineStatus(i)->setCaption(QString());
        autoDataEntry(i, first(previous));
    }
    rowOf(s.LineStatusChar, i) = letter;
    rowOf(s.LineTimerOn, i) = 1;
    LineTime(i)->setCaption(QString());
    nextCallLook(i);
    DrawMark(i);
    KappaPictureSet(i, 2, 2);
}

// ---- Y

void Cuebird::lockedYBlock(int i)
{
    ConsoleState &s = m_state;
    rowOf(s.LineStatusChar, i) = 'Y';
    rowOf(s.LineTimerOn, i) = 1;
    LineTime(i)->setCaption(QString());
    nextCallLook(i);
    DrawMark(i);
    KappaPictureSet(i, 2, 2);
    // After the next-call look: a next-call row shows "Locked", not "Next".
    LineStatus(i)->setCaption(QStringLiteral("Locked"));
}

// ---- A letter whose code is above 127: on the phone of that number

void Cuebird::numberedPhoneBlock(int i, char letter, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    LineStatus(i)->setCaption(QString());
    autoDataEntry(i, first(previous));
    rowOf(s.LineStatusChar, i) = letter;
    rowOf(s.LineTimerOn, i) = 1;
    LineTime(i)->setCaption(QString());
    rowOf(s.LineStart, i).clear();
    nextCallLook(i);
    DrawMark(i);
    KappaPictureSet(i, 2, 2);
}

bool Cuebird::LinkStatesIn() const
{
    return !m_nextCallWait.statesUnread() && (!NetworkConnectionOption->isChecked() ||
                                              m_busLink.next() == BusLinkState::Next::Linked);
}
