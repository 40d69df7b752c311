// The server link's handlers of the server's pushes (133 to 136), and what they share with
// the callback object of the bus link: caller data on a row, the next-call mark and the flash
// message line.
#include "console/shell/cuebird.h"

#include "console/calls/callrules.h"
#include "console/clocks/clocksource.h"
#include "console/clocks/linetimes.h"
#include "console/data/callerdatatext.h"
#include "console/data/flashmessage.h"
#include "console/data/pacedupdate.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/callerdata.h"
#include "console/link/receivebuffer.h"

#include "common/cp1252.h"
#include "common/datetimetext.h"
#include "common/lengthcodec.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/timerarm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <utility>

namespace {

[[noreturn]] void badPacket(const QString &what)
{
    throw PlatformError(ErrorCode::Generic, what + QStringLiteral(": packet dropped"));
}

// A colour of the platform: red in the low byte, then green, then blue; or a system colour
// (the top bit set), which shows as this desktop's palette gives it. The default text colour of
// a text box is one, so every normal message carries one.
QColor platformColour(qint64 value)
{
    const std::optional<QColor> colour = PlatformColour(value);
    if (!colour)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Invalid property value"));
    return *colour;
}

} // namespace

bool Cuebird::IsRow(int row) const
{
    return row >= 0 && row < m_state.NumLines && row < m_state.LineStatusChar.size() &&
           row < m_state.CallerRecord.size() && DataRow.exists(row) && LineStatus.exists(row) &&
           LineName.exists(row) && LineUser.exists(row);
}

bool Cuebird::RowStateDue(int row) const
{
    const ConsoleState &s = m_state;
    if (row < 0 || row >= s.LineStatusChar.size())
        return false;
    // Freed and taken again since the row's last pass: the pass ends the call it shows.
    if (m_freedUnshown.contains(row))
        return true;
    const qsizetype at = qsizetype(row) * 3;
    if (at >= s.LineStatusString.size())
        return false;
    const auto asFree = [](char letter) {
        return letter == ' ' || letter == '\0' ? 'F' : letter;
    };
    return asFree(s.LineStatusString.at(at)) != asFree(s.LineStatusChar.at(row));
}

void Cuebird::DrawStateBeforeData(int row)
{
    // Linehub pushed the line's new state before these caller data, and the pass that draws it
    // has not run yet (a console that handles its pushes late): it runs now. The call the row
    // shows is logged with its own data, not with those of the caller after it, and a ring or
    // a free drawn after the data would empty the new caller's.
    if (m_passRunning || m_state.FirstRefreshPending || !RowStateDue(row))
        return;
    Timer4_Timer();
}

void Cuebird::ClearCallerLabels(int row)
{
    DrawStateBeforeData(row);
    LineName(row)->setCaption(QString());
    LineCity(row)->setCaption(QString());
    LineComments(row)->setCaption(QString());
    // Linehub has no caller data for the line: a kept call is its call only on its own row,
    // where Linehub may have lost them.
    const Label *label = LineNumb.get(row);
    if (const std::optional<KeptCalls::Call> kept = m_keptCalls.takeOnCallerData(
            keptCallsStudio(), row, false, m_state.LineStatusChar.at(row),
            label ? label->caption() : QString(), {}))
        giveKeptCallBack(row, *kept);
    logEndedKeptCalls();
}

void Cuebird::ShowCallerData(int row, const QByteArray &data)
{
    const std::optional<CallerData> parsed = ParseCallerData(data);
    if (!parsed)
        badPacket(QStringLiteral("Caller data without its eleven fields"));
    // The console's own caller data coming back: its rows show it already.
    if (IdentityInCallerData(parsed->Identity) ==
        IdentityInCallerData(ToAnsi(m_state.ClientIdentity))) {
        ClearGivenBackOnAFreeLine(row, parsed->Fields);
        return;
    }
    m_givenBack.remove(row);
    DrawStateBeforeData(row);
    const std::array<Label *, 10> labels = CallerLabels(row);
    for (int k = 0; k < 10; ++k)
        labels[k]->setCaption(FromAnsi(parsed->Fields[k]));
    const qsizetype at = qsizetype(row) * 3;
    const char pushedLetter =
        at < m_state.LineStatusString.size() ? m_state.LineStatusString.at(at) : 'F';
    m_pushedBeforeStates.remove(row);
    if (m_nextCallWait.statesUnread()) {
        // The string the link started from says nothing of the line: the first states do.
        m_pushedBeforeStates.insert(row);
        m_pushedWhileBusy.remove(row);
    } else if (pushedLetter != 'F' && pushedLetter != ' ' && pushedLetter != '\0') {
        m_pushedWhileBusy.insert(row);
    } else {
        m_pushedWhileBusy.remove(row);
    }
    // A kept call whose row waited for Linehub's caller data: its own data (a first push, no
    // sender) give it back; any caller data settle the wait, and kept calls no row waits for
    // any more ended while the console was away.
    const bool fromNobody = IdentityInCallerData(parsed->Identity).isEmpty();
    const Label *label = LineNumb.get(row);
    const std::optional<KeptCalls::Call> kept = m_keptCalls.takeOnCallerData(
        keptCallsStudio(), row, fromNobody, m_state.LineStatusChar.at(row),
        label ? label->caption() : QString(), parsed->Fields);
    if (kept)
        giveKeptCallBack(row, *kept);
    logEndedKeptCalls();
    if (kept)
        return;
    // A first push (no sender) of the very data the row's record holds is the console's own,
    // kept through a new registration: it stays the console's to log.
    CallerRecordData &record = m_state.CallerRecord[row];
    if (fromNobody && record.holdsData() && CallerFieldsOf(record) == parsed->Fields)
        return;
    record.clearTypedFields();
}

void Cuebird::MarkNextCall(int row)
{
    // A free line, or one already on the air, is nobody's next call: a push naming one (stale
    // at the server, or a mark that crossed the line going on the air) marks nothing.
    const char letter = RowLineLetter(row);
    if (row == m_state.NextCallLine || LineIsFree(letter) || LineIsOnAir(letter))
        return;
    RemoveNextCallLook(m_state.NextCallLine);
    m_state.NextCallLine = qint16(row);
    m_state.NextCallFixed = true;
    if (!NextBarDisable->isChecked())
        DataRow(row)->setPicture(DataRowGreen->picture());
    LineStatus(row)->setCaption(QStringLiteral("Next"));
    DrawMark(row);
}

void Cuebird::ShowFlashMessage(const QString &text, qint32 backColor, qint32 foreColor,
                               bool caretToEnd)
{
    const QColor back = platformColour(backColor);
    const QColor fore = platformColour(foreColor);
    // A flood of messages redraws the line a few times a second, with the newest message.
    m_messageLinePace->post([=, this] {
        Text1->setText(text);
        if (caretToEnd) {
            if (auto *edit = qobject_cast<QPlainTextEdit *>(Text1->widget()))
                edit->moveCursor(QTextCursor::End);
            else if (auto *line = qobject_cast<QLineEdit *>(Text1->widget()))
                line->end(false);
        }
        if (Text1->backColor() != back)
            Text1->setBackColor(back);
        if (Text1->foreColor() != fore)
            Text1->setForeColor(fore);
        m_state.MessageLineBackColor = backColor;
        m_state.MessageLineForeColor = foreColor;
    });
}

void Cuebird::CallerDataPush(const CommandPacket &packet)
{
    const int row = packet.LineNo;
    if (!IsRow(row))
        badPacket(
            QStringLiteral("Caller data for row %1, which this console does not have").arg(row));
    // Code-0 characters around the text are no data: a text of nothing else clears the row.
    QByteArray data = packet.Buffer;
    NullRemove(data);
    if (data.isEmpty()) {
        ClearCallerLabels(row);
        return;
    }
    DrawStateBeforeData(row);
    // On a 30-line Pod a held line that gets caller data is ready; this console makes it so
    // at once, its own caller data included.
    if (m_state.StudioPodType == 2 && m_state.LineStatusChar.at(row) == 'H') {
        const QDateTime now = linkClock().now();
        const int timeOfDay = linkClock().timeOfDay();
        CallerRecordData &record = m_state.CallerRecord[row];
        m_state.HoldStart[row] = FormatDateTime(now);
        if (!record.Time_Placed_On_Air.trimmed().isEmpty()) {
            if (const std::optional<QByteArray> onAir =
                    durationText(record.Time_Placed_On_Air, timeOfDay))
                record.Time_On_Air = *onAir;
        }
        m_state.LineTimerOn[row] = 1;
        if (!m_state.FirstRefreshPending && m_state.LineStart.at(row).isEmpty())
            m_state.LineStart[row] = lineStartText(now.time());
        m_state.LineStatusChar[row] = 'S';
        m_readyByData.insert(row);
        LineStatus(row)->setCaption(QStringLiteral("Ready"));
        if (row == m_state.NextCallLine) {
            if (!NextBarDisable->isChecked())
                DataRow(row)->setPicture(DataRowGreen->picture());
            LineStatus(row)->setCaption(QStringLiteral("Next"));
        } else {
            DataRow(row)->setPicture(DataRowWhite->picture());
        }
        DrawMark(row);
        KappaPictureSet(row, 3, 3);
    }
    ShowCallerData(row, data);
    m_state.LastReplyCode = 2;
}

void Cuebird::LineStatusPush(const CommandPacket &packet)
{
    const QByteArray &text = packet.Buffer;
    if (text.startsWith('U')) {
        UCommand(text);
        return;
    }
    if (packet.LineNo == PacketNone) {
        TakePushedLineStates(text);
        // The whole string: the line states are in.
        MarkHeldNextCall();
        return;
    }
    // A report for one line (the phone system's server sends these).
    const int k = packet.LineNo;
    QByteArray slot = text + ZeroFill(QByteArray::number(k), 2);
    if (slot.size() != 3)
        return;
    if (qsizetype(k) * 3 + 3 > m_state.LineStatusString.size())
        badPacket(QStringLiteral("A report for line %1 past the line-status string").arg(k));
    if (slot.at(0) == 'P') {
        if (packet.AltInfo < 128)
            slot[0] = char(128 + packet.AltInfo);
        if (m_state.StudioPodType == 4 && packet.Console < 128)
            slot[0] = char(128 + packet.Console);
    } else if (slot.at(0) == 'N' && (packet.AltInfo == 1 || packet.Bank == 1)) {
        slot[0] = 'C';
    }
    noteLineState(k, slot.at(0));
    m_state.LineStatusString.replace(qsizetype(k) * 3, 3, slot);
    m_statesMoment = linkMomentNow();
    notePushedLetter(k, slot.at(0));
    armTimer(*Timer4);
}

void Cuebird::TakePushedLineStates(const QByteArray &states)
{
    TakeLineStates(states);
    for (qsizetype i = 0; 3 * i < states.size() && i < 100; ++i)
        notePushedLetter(int(i), states.at(3 * i));
    armTimer(*Timer4);
}

void Cuebird::TakeLineStates(const QByteArray &states)
{
    if (m_nextCallWait.statesUnread()) {
        // The link's first states: caller data that came before them were pushed while the
        // line was busy when it shows busy now, or when the times read it busy after them and
        // it shows free now (it went free after them, and Linehub emptied them).
        for (const int row : std::as_const(m_pushedBeforeStates)) {
            const qsizetype at = qsizetype(row) * 3;
            const char letter = at < states.size() ? states.at(at) : ' ';
            const bool busy = letter != 'F' && letter != ' ' && letter != '\0';
            if (busy || (letter == 'F' && m_busyByTimes.contains(row)))
                m_pushedWhileBusy.insert(row);
        }
        m_pushedBeforeStates.clear();
    }
    for (qsizetype i = 0; 3 * i < states.size() && i < 100; ++i)
        noteLineState(int(i), states.at(3 * i));
    m_state.LineStatusString = states;
    m_statesMoment = linkMomentNow();
}

void Cuebird::noteLineState(int row, char letter)
{
    // A line whose state changed: an answer asked before now says nothing of its call.
    if (letter != ' ' && letter != '\0')
        m_keptCalls.lineState(row, letter);
}

void Cuebird::notePushedLetter(int row, char letter)
{
    if (letter == 'F')
        m_freedUnshown.insert(row);
    else if (letter != ' ' && letter != '\0')
        m_takenUnshown.insert(row, letter);
}

void Cuebird::FlashMessagePush(const CommandPacket &packet)
{
    // Linehub sends nothing longer; a longer one would hold the message line for seconds.
    if (packet.Buffer.size() > MaxBufferSize)
        badPacket(QStringLiteral("A flash message of %1 bytes, longer than %2")
                      .arg(packet.Buffer.size())
                      .arg(MaxBufferSize));
    const QByteArray &buffer = packet.Buffer;
    const qsizetype first = buffer.indexOf(PacketFieldEnd);
    if (first < 0)
        badPacket(QStringLiteral("A flash message without its colours"));
    const qsizetype second = buffer.indexOf(PacketFieldEnd, first + 1);
    const QByteArray back = buffer.left(first);
    const QByteArray fore =
        second < 0 ? buffer.mid(first + 1) : buffer.mid(first + 1, second - first - 1);
    const QByteArray message = second < 0 ? QByteArray() : buffer.mid(second + 1);
    if (packet.GroupNo != m_state.CurrentStudioGroup)
        return;
    const qsizetype mark = message.indexOf(PacketItemEnd);
    const QByteArray shown = mark < 0 ? message : message.mid(mark + 1);
    const double backValue = leadingNumber(QString::fromLatin1(back));
    const double foreValue = leadingNumber(QString::fromLatin1(fore));
    // In range before it is converted: an infinite or huge number has no integer to compare.
    const auto isColour = [](double v) {
        return v >= -2147483648.0 && v <= 2147483647.0 && v == qint64(v) &&
               PlatformColour(qint64(v)).has_value();
    };
    if (!isColour(backValue) || !isColour(foreValue))
        badPacket(QStringLiteral("A flash message colour that is no colour"));
    ShowFlashMessage(FromAnsi(shown), qint32(backValue), qint32(foreValue), true);
}

void Cuebird::MarkHeldNextCall()
{
    if (!m_nextCallWait.statesUnread())
        return;
    const int held = m_nextCallWait.statesRead();
    if (held == -1)
        return;
    if (!IsRow(held))
        badPacket(
            QStringLiteral("Next call on row %1, which this console does not have").arg(held));
    MarkNextCall(held);
}

void Cuebird::ClearPushedNextCall()
{
    (void)HoldPushedNextCall(-1);
    const int old = m_state.NextCallLine;
    m_state.NextCallLine = -1;
    RemoveNextCallLook(old);
}

void Cuebird::NextCallPush(const CommandPacket &packet)
{
    if (packet.GroupNo != m_state.CurrentStudioGroup)
        return;
    // The studio's choice is known from here on; until the line states are in, a row it names
    // waits for them.
    if (packet.LineNo == PacketNone) {
        ClearPushedNextCall();
        return;
    }
    const int row = packet.LineNo;
    if (HoldPushedNextCall(row))
        return;
    if (!IsRow(row))
        badPacket(QStringLiteral("Next call on row %1, which this console does not have").arg(row));
    MarkNextCall(row);
}
