// Call control's procedures of the main window: the next and answer buttons, drop and hold, and
// the rows' hybrid keys. Each builds its line command and hands it to PhoneCommand; a row
// changes only when the Pod's report comes back.
#include "console/shell/cuebird.h"

#include "console/calls/callrules.h"
#include "console/calls/dialform.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/netcallretry.h"
#include "console/link/requestpackets.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <functional>

namespace {
const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");
} // namespace

bool Cuebird::IsCallRow(int row) const
{
    return row >= 0 && row < m_state.NumLines && row < m_state.LineStatusChar.size();
}

CallMode Cuebird::CurrentCallMode() const
{
    CallMode mode;
    mode.talent = StudioMode->isChecked();
    mode.phone1 = MitelPhone1->isChecked();
    mode.phone2 = MitelPhone2->isChecked();
    mode.podType = m_state.StudioPodType;
    return mode;
}

void Cuebird::SendOrbitCallAction(int action)
{
    // Always to the socket, whatever the link marks; a socket that is not connected fails
    // to the button's handler.
    SendCallPacket(BuildPacket(OrbitCallActionPacket(
                       OrbitAction(action), m_state.CurrentStudioGroup, m_state.ConsoleNumber)),
                   nullptr);
}

void Cuebird::NextToHybrid(char letter, int selector)
{
    const int row = m_state.NextCallLine;
    // A mark can outlive its line (a stale next call): a free line is not put on the air.
    if (!IsCallRow(row) || RowLineIsFree(row))
        return;
    PendingCommand = LineCommandText(letter, row);
    if (m_state.LineStatusChar.at(row) != 'E' || m_state.AllowElsewhereLines)
        PhoneCommand(PendingCommand, selector);
}

void Cuebird::NextButton_Click()
{
    RunTraced("Cuebird_NextButton_Click", [&] {
        const bool orbit = m_state.StudioPodType == 4;
        if (StudioMode->isChecked()) {
            if (orbit)
                SendOrbitCallAction(int(OrbitAction::NextToMain));
            else
                NextToHybrid('N', 0);
            return;
        }
        // READY: every row on the chosen screener phone.
        if (orbit) {
            SendOrbitCallAction(int(OrbitAction::Ready));
            return;
        }
        for (int i = 0; i < m_state.NumLines; ++i) {
            // Other events run while a command is sent: each letter is read when it is needed.
            if (IsCallRow(i) && MitelPhone1->isChecked() && m_state.LineStatusChar.at(i) == 'P') {
                PendingCommand = LineCommandText('S', i);
                PhoneCommand(PendingCommand, 255);
            }
            if (IsCallRow(i) && MitelPhone2->isChecked() && m_state.LineStatusChar.at(i) == 'O') {
                PendingCommand = LineCommandText('S', i);
                PhoneCommand(PendingCommand, 255);
            }
        }
    });
}

void Cuebird::NextToConfButton_Click()
{
    RunTraced("Cuebird_NextToConf_Click", [&] {
        const bool orbit = m_state.StudioPodType == 4;
        if (StudioMode->isChecked()) {
            if (orbit)
                SendOrbitCallAction(int(OrbitAction::NextToConf));
            else
                NextToHybrid('C', 1);
            return;
        }
        // ANSWER NEXT: the line that has rung longest, on the producer's phone.
        if (orbit) {
            SendOrbitCallAction(int(OrbitAction::AnswerNext));
            return;
        }
        const int row =
            LongestWaiting(m_state.LineStatusChar.left(m_state.NumLines), RunningTimeCells(), 'R');
        if (row < 0)
            return;
        PendingCommand = LineCommandText(MitelPhone1->isChecked() ? 'P' : 'O', row);
        PhoneCommand(PendingCommand, 255);
        m_state.DataEntryLine = qint16(row);
        ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
    });
}

QStringList Cuebird::RunningTimeCells() const
{
    QStringList cells;
    for (int i = 0; i < m_state.NumLines && LineTime.exists(i); ++i)
        cells << LineTime(i)->caption();
    return cells;
}

void Cuebird::DropOrHold(int button, const char *where)
{
    RunTraced(where, [&] {
        const CallButton b = CallButton(button);
        const CallMode mode = CurrentCallMode();
        if (const std::optional<CallCommand> fixed = FixedDropHold(b, mode)) {
            PendingCommand = fixed->text;
            if (b == CallButton::Drop2 && mode.podType != 4)
                ProducerDrop2(PendingCommand, fixed->selector);
            else
                PhoneCommand(PendingCommand, fixed->selector);
            return;
        }
        const bool side2 = b == CallButton::Drop2 || b == CallButton::Hold2;
        for (int i = 0; i < m_state.NumLines; ++i) {
            if (!IsCallRow(i))
                break;
            const ControlArray<ImageControl> &keys = side2 ? OnKappa2 : OnKappa1;
            const bool visible = keys.exists(i) && keys(i)->isVisible();
            const std::optional<CallCommand> command =
                DropHoldCommand(b, mode, i, m_state.LineStatusChar.at(i), visible);
            if (!command)
                continue;
            PendingCommand = command->text;
            PhoneCommand(PendingCommand, command->selector);
        }
    });
}

// The producer's DROP 2 drops the call on the screener phone ("P15" or "O15"). Linehub reads
// those texts as line commands, and on a 30-line Pod as takes of the studio's lines 14 to 16;
// over TCP the drop goes as the phone's own function, which Linehub passes on unconverted, and
// over the bus, where there is no such form, a 30-line studio gets nothing.
void Cuebird::ProducerDrop2(const QByteArray &command, int selector)
{
    if (NetworkConnectionOption->isChecked()) {
        if (m_state.StudioPodType == 2) {
            TraceError("Cuebird_Drop2_Click",
                       QStringLiteral("%1 not sent: on a 30-line Pod it would take a line")
                           .arg(QString::fromLatin1(command)));
            return;
        }
    } else if (WinsockMenu->isChecked()) {
        const int phone = command.startsWith('P') ? 1 : 2;
        SendLineCommand(command, selector,
                        PhoneFunctionPacket('S', phone, selector, m_state.CurrentStudioGroup,
                                            m_state.ConsoleNumber));
        return;
    }
    PhoneCommand(command, selector);
}

void Cuebird::Drop1_Click()
{
    DropOrHold(int(CallButton::Drop1), "Cuebird_Drop1_Click");
}

void Cuebird::Drop2_Click()
{
    DropOrHold(int(CallButton::Drop2), "Cuebird_Drop2_Click");
}

void Cuebird::Hold1_Click()
{
    DropOrHold(int(CallButton::Hold1), "Cuebird_Hold1_Click");
}

void Cuebird::Hold2_Click()
{
    DropOrHold(int(CallButton::Hold2), "Cuebird_Hold2_Click");
}

void Cuebird::Dial_Click()
{
    // The dial pad, modeless; one at a time.
    if (!m_dialForm)
        m_dialForm = new DialForm(*this);
    m_dialForm->show();
}

DialForm *Cuebird::dialForm() const
{
    return m_dialForm;
}

void Cuebird::OnKappa1_Click(int Index)
{
    RunTraced("Cuebird_OnKappa1_Click", [&] {
        if (!IsCallRow(Index))
            return;
        const CallMode mode = CurrentCallMode();
        const char letter = m_state.LineStatusChar.at(Index);
        const std::optional<CallCommand> command =
            HybridKeyCommand(1, mode, Index, letter, m_state.AllowElsewhereLines);
        // The producer's answer opens the caller data first, with or without a command.
        if (!mode.talent && AutoDataEntry->isChecked() && letter == 'R') {
            m_state.DataEntryLine = qint16(Index);
            ShowForm4(QStringLiteral("Caller Data - Line %1").arg(Index + 1));
        }
        if (command)
            PhoneCommand(command->text, command->selector);
    });
}

void Cuebird::OnKappa2_Click(int Index)
{
    try {
        if (!IsCallRow(Index))
            return;
        const CallMode mode = CurrentCallMode();
        if (mode.talent) {
            const std::optional<CallCommand> command = HybridKeyCommand(
                2, mode, Index, m_state.LineStatusChar.at(Index), m_state.AllowElsewhereLines);
            if (!command)
                return;
            PendingCommand = command->text;
            PhoneCommand(PendingCommand, 1);
            return;
        }
        MarkNextCallByHand(Index);
    } catch (const PlatformError &failure) {
        if (failure.code() == ErrorCode::SocketNotConnected)
            ShowMessage(NotConnected);
        else
            TraceError("Cuebird_OnKappa2_Click", failure.description());
    } catch (const std::exception &failure) {
        TraceError("Cuebird_OnKappa2_Click", QString::fromLocal8Bit(failure.what()));
    }
}

// The producer's hybrid-2 key: the row becomes the studio's next call. On the direct link the
// console marks it itself; over the bus and TCP the server's push marks it on every console of
// the studio, this one included.
void Cuebird::MarkNextCallByHand(int row)
{
    ConsoleState &s = m_state;
    const bool orbitOverTcp =
        WinsockMenu->isChecked() && !NetworkConnectionOption->isChecked() && s.StudioPodType == 4;
    // A free line is nobody's next call, on any link.
    if (!orbitOverTcp && RowLineIsFree(row))
        return;
    if (!NetworkConnectionOption->isChecked() && !WinsockMenu->isChecked()) {
        if (s.NextCallLine != -1)
            RemoveNextCallLook(s.NextCallLine);
        s.NextCallLine = qint16(row);
        s.NextCallFixed = true;
        if (!NextBarDisable->isChecked())
            DataRow(row)->setPicture(DataRowGreen->picture());
        LineStatus(row)->setCaption(QStringLiteral("Next"));
        DrawMark(row);
        return;
    }
    if (orbitOverTcp) {
        PendingCommand = LineCommandText('P', row);
        PhoneCommand(PendingCommand, 1);
        return;
    }
    // The server calls follow the retry rule; a failure left after it was traced there, and
    // the press is given up. A socket that is not connected goes to the key's message.
    // Until Linehub pushes the mark back, the console's own choice waits: a ready line that
    // became the longest waiting meanwhile would replace the mark on every console.
    NetCallRetry retry("Cuebird_OnKappa2_Click");
    const auto serverCall = [&](const std::function<void()> &call) {
        m_nextCallWait.markSending();
        try {
            call();
        } catch (const PlatformError &failure) {
            m_nextCallWait.markNotSent();
            if (failure.code() == ErrorCode::SocketNotConnected)
                throw;
        } catch (const std::exception &) {
            m_nextCallWait.markNotSent();
        }
    };
    if (NetworkConnectionOption->isChecked()) {
        LineLink &link = lineLink();
        const qint16 group = s.CurrentStudioGroup;
        serverCall([&] { retry.run([&] { link.SetNextCall(qint16(row + 1), group); }); });
        return;
    }
    const QByteArray wire =
        BuildPacket(NextCallPostPacket(row, s.CurrentStudioGroup, s.ConsoleNumber));
    serverCall([&] { SendCallPacket(wire, &retry); });
}
