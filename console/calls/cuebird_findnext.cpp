// The next-caller choice: ten times a second the ready line that has waited longest is marked
// "Next" and the server is told, unless a mark from outside holds.
#include "console/shell/cuebird.h"

#include "console/calls/callrules.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/netcallretry.h"
#include "console/link/requestpackets.h"

#include "platform/errors.h"

namespace {
const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");
} // namespace

void Cuebird::RemoveNextCallLook(int row)
{
    if (!IsRow(row))
        return;
    const char letter = m_state.LineStatusChar.at(row);
    const bool onAir = letter == 'N' || letter == 'C';
    DataRow(row)->setPicture(onAir ? DataRowRed->picture() : DataRowWhite->picture());
    SetStatusText(row);
    DrawMark(row);
}

char Cuebird::RowLineLetter(int row) const
{
    const ConsoleState &s = m_state;
    const qsizetype at = qsizetype(row) * 3;
    // The string is the server's: a direct link's rows have only their own letters.
    const bool serverLink = WinsockMenu->isChecked() || NetworkConnectionOption->isChecked();
    if (serverLink && row >= 0 && at < s.LineStatusString.size())
        return s.LineStatusString.at(at);
    return row < 0 || row >= s.LineStatusChar.size() ? '\0' : s.LineStatusChar.at(row);
}

bool Cuebird::RowLineIsFree(int row) const
{
    return LineIsFree(RowLineLetter(row));
}

bool Cuebird::RowRingsUnshown(int row) const
{
    if (!IsRow(row) || RowLineLetter(row) != 'R')
        return false;
    const char shown = m_state.LineStatusChar.at(row);
    return shown == 'H' || shown == 'S';
}

void Cuebird::FindNext()
{
    ConsoleState &s = m_state;
    // A mark on a row the screen no longer has (rebuilt for fewer lines) is let go, and so is
    // a mark from outside that names no row (the server's "none"): neither holds a row.
    if (s.NextCallLine != -1 && !IsRow(s.NextCallLine)) {
        s.NextCallLine = -1;
        s.NextCallFixed = false;
    }
    if (s.NextCallLine == -1)
        s.NextCallFixed = false;
    if (s.NextCallFixed || s.StudioPodType == 4)
        return;
    // States the rows do not show yet wait for their display pass: the choice is made on the
    // rows as drawn, at the next tick (a line just gone on the air is not chosen on its old
    // letter, nor its mark let go before the pass does it). Nor while the bus link reads the
    // studio it registered for: its rows are the old ones. Nor, on either link, until the
    // console that linked, or whose user marked a row, has heard the studio's next call: its
    // own would replace the producer's on every console.
    const bool serverLink = WinsockMenu->isChecked() || NetworkConnectionOption->isChecked();
    if (Timer4->isActive() || m_busLink.readingStudio() ||
        (serverLink && m_nextCallWait.choiceWaits()))
        return;
    // A row that shows ready while its ring is put off is no new choice: the server has the
    // ring, and has let it go or lets it go at its next look, whatever this console draws.
    QByteArray letters = s.LineStatusChar.left(s.NumLines);
    for (int row = 0; row < letters.size(); ++row) {
        if (row != s.NextCallLine && RowRingsUnshown(row))
            letters[row] = 'R';
    }
    const int chosen = LongestWaiting(letters, RunningTimeCells(), 'S');
    if (chosen == s.NextCallLine)
        return;
    if (s.NextCallLine != -1)
        RemoveNextCallLook(s.NextCallLine);
    s.NextCallLine = qint16(chosen);

    NetCallRetry retry("Cuebird_FindNext");
    try {
        if (NetworkConnectionOption->isChecked()) {
            LineLink &link = lineLink();
            const qint16 group = s.CurrentStudioGroup;
            const qint16 value = qint16(chosen + 1);
            retry.run([&] { link.SetNextCall(value, group); });
        }
        if (WinsockMenu->isChecked())
            SendCallPacket(
                BuildPacket(NextCallPostPacket(chosen, s.CurrentStudioGroup, s.ConsoleNumber)),
                &retry);
    } catch (const PlatformError &failure) {
        if (failure.code() != ErrorCode::SocketNotConnected)
            throw;
        ShowMessage(NotConnected);
        return;
    }

    // Other events ran during the sends: the row is marked only while it is still the choice.
    if (s.NextCallLine != chosen || !IsRow(chosen))
        return;
    if (!NextBarDisable->isChecked())
        DataRow(chosen)->setPicture(DataRowGreen->picture());
    LineStatus(chosen)->setCaption(QStringLiteral("Next"));
    DrawMark(chosen);
}
