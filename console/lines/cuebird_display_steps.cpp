// The display pass's steps for a line on the air (N, C), locked (L, K), ready (S), ringing (R)
// and in use elsewhere (E).
#include "console/shell/cuebird.h"

#include "common/commandpacket.h"
#include "common/datetimetext.h"
#include "common/trace.h"
#include "console/clocks/linetimes.h"
#include "console/forms/menuitem.h"
#include "console/lines/ringputoff.h"
#include "console/lines/rowaccess.h"
#include "console/link/packetdump.h"
#include "console/link/requestpackets.h"
#include "platform/timerarm.h"

#include <QTimer>

namespace {

bool lockedBefore(const QByteArray &previous)
{
    return previous == "L" || previous == "K";
}

} // namespace

// ---- N, C: on the air

void Cuebird::onAirBlock(int i, char letter, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    if (!lockedBefore(previous)) {
        rowOf(s.CallerRecord, i).Time_Placed_On_Air = timePlacedOnAirText(clock().timeOfDay());
        holdDuration(i);
    }
    rowOf(s.LineTimerOn, i) = 1;
    if (!s.FirstRefreshPending && !lockedBefore(previous))
        rowOf(s.LineStart, i) = lineStartText(clock().now().time());
    rowOf(s.LineStatusChar, i) = letter;
    if (letter == 'C' && s.StudioPodType == 3 && MitelPhone1->isChecked()) {
        setBand(i, DataRowWhite);
        LineStatus(i)->setCaption(QString());
        KappaPictureSet(i, 2, 2);
    } else {
        setBand(i, DataRowRed);
        LineStatus(i)->setCaption(QStringLiteral("On Air"));
        if (letter == 'C')
            KappaPictureSet(i, 0, 1);
        else
            KappaPictureSet(i, 1, 0);
    }
    DrawMark(i);
}

// ---- L, K: locked on the air

void Cuebird::lockedBlock(int i, char letter)
{
    ConsoleState &s = m_state;
    rowOf(s.LineTimerOn, i) = 1;
    rowOf(s.LineStatusChar, i) = letter;
    LineStatus(i)->setCaption(QStringLiteral("Locked"));
    setBand(i, DataRowRed);
    DrawMark(i);
    if (letter == 'L')
        KappaPictureSet(i, 1, 0);
    else
        KappaPictureSet(i, 0, 1);
}

// ---- S: screened, ready

void Cuebird::readyBlock(int i, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    rowOf(s.HoldStart, i) = FormatDateTime(clock().now());
    airDuration(i);
    rowOf(s.LineTimerOn, i) = 1;
    if (!s.FirstRefreshPending) {
        QByteArray &start = rowOf(s.LineStart, i);
        if (start.isEmpty() || previous == "R")
            start = lineStartText(clock().now().time());
    }
    rowOf(s.LineStatusChar, i) = 'S';
    LineStatus(i)->setCaption(QStringLiteral("Ready"));
    nextCallLook(i);
    DrawMark(i);
    KappaPictureSet(i, 3, 3);
}

// ---- R: ringing

bool Cuebird::ringBlock(int i, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    if (RingPutOff('R', previous, s.StudioPodType, rowOf(s.RingDeferred, i))) {
        rowOf(s.RingDeferred, i) = -1;
        return false;
    }
    if (previous == "S")
        holdDuration(i);
    else if (previous == "N" || previous == "C")
        airDuration(i);
    if (s.StudioPodType != 2) {
        WriteCallerLogEntry(i);
        rowCallEnded(i);
        rowOf(s.CallerRecord, i).clear();
        rowOf(s.HoldStart, i).clear();
        // Linehub emptied the line's caller data itself when it stored the ring; a clear sent
        // from here would come after the ringing caller's data typed meanwhile at another
        // desk, and empty them on every console.
    }
    rowOf(s.LineTimerOn, i) = 1;
    if (!s.FirstRefreshPending)
        rowOf(s.LineStart, i) = lineStartText(clock().now().time());
    rowOf(s.LineStatusChar, i) = 'R';
    LineStatus(i)->setCaption(QString());
    if (s.StudioPodType != 2 && !s.FirstRefreshPending) {
        // The caller-data columns; the line number, state and time keep theirs.
        const QList<ControlArray<Label> *> columns = ColumnLabelSets();
        for (int k = 3; k < columns.size(); ++k)
            (*columns[k])(i)->setCaption(QString());
    }
    armTimer(*Timer5);
    setBand(i, DataRowWhite);
    DrawMark(i);
    KappaPictureSet(i, 3, 3);
    return true;
}

// ---- E: in use elsewhere

void Cuebird::elsewhereBlock(int i, const QByteArray &previous)
{
    ConsoleState &s = m_state;
    if (s.StudioPodType != 2) {
        // The entry carries the durations earlier steps left in the record.
        WriteCallerLogEntry(i);
        rowCallEnded(i);
        rowOf(s.CallerRecord, i).clear();
        rowOf(s.LineStatusChar, i) = 'E';
        LineStatus(i)->setCaption(QString());
        rowOf(s.LineTimerOn, i) = 0;
        LineTime(i)->setCaption(QString());
        rowOf(s.LineStart, i).clear();
        setBand(i, DataRowWhite);
        DrawMark(i);
        KappaPictureSet(i, 2, 2);
        return;
    }
    // A 30-line Pod: the call goes on elsewhere; record and hold start stay.
    LineStatus(i)->setCaption(QString());
    autoDataEntry(i, previous.isEmpty() ? '\0' : previous.at(0));
    rowOf(s.LineStatusChar, i) = 'E';
    rowOf(s.LineTimerOn, i) = 1;
    LineTime(i)->setCaption(QString());
    nextCallLook(i);
    DrawMark(i);
    KappaPictureSet(i, 2, 2);
}
