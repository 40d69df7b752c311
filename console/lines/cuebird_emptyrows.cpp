// Rows emptied of their calls when the server link holds no studio: the state of a console
// that has not read a studio yet, reached without ending a call.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/lines/rowaccess.h"

void Cuebird::EmptyRows()
{
    ConsoleState &s = m_state;
    // No pass draws the old studio's states again: the next studio's string replaces this.
    s.LineStatusString.clear();
    m_keptCalls.forgetLineStates();
    s.NextCallLine = -1;
    s.NextCallFixed = false;
    const QList<ControlArray<Label> *> columns = ColumnLabelSets();
    for (int i = 0; i < s.LineStatusChar.size(); ++i) {
        // Nothing of the call is logged or sent: the line did not go free, the link went.
        // A kept call stays the row's until the relink's rule decides it (the caller-data
        // window stores into it meanwhile); any other ends here.
        if (!m_keptCalls.holds(rowCall(i)))
            rowCallEnded(i);
        rowOf(s.LineStatusChar, i) = '\0';
        rowOf(s.CallerRecord, i) = CallerRecordData{};
        rowOf(s.HoldStart, i).clear();
        rowOf(s.LineStart, i).clear();
        rowOf(s.LineTimerOn, i) = 0;
        rowOf(s.RingDeferred, i) = 0;
        // The line's number or name stays; its state, time and caller data go.
        for (qsizetype k = 1; k < columns.size(); ++k) {
            if (Label *label = columns[k]->get(i))
                label->setCaption(QString());
        }
        if (!DataRow.exists(i))
            continue;
        setBand(i, DataRowWhite);
        DrawMark(i);
        KappaPictureSet(i, 0, 0);
    }
}

void Cuebird::forgetAnotherStudiosCalls()
{
    ConsoleState &s = m_state;
    if (m_rowsStudio.isEmpty() || s.CurrentStudioGroup != m_rowsGroup ||
        ReturnStudioGroupName() == m_rowsStudio)
        return;
    // The new studio's times, caller data, labels and next call are in already; only what
    // the rows knew of the old studio's calls goes, untold and unlogged. The calls themselves
    // are the kept calls' to decide (`KeptCalls` ends those of another studio, logged once):
    // every relink that finds calls on the rows keeps them and empties the rows first. This
    // is for the rows no relink emptied (a TCP login while every row showed its line free):
    // what a free row still holds of the old studio (the caller-data window's fields stored
    // on it, a ring put off) is not compared with the new studio's states.
    for (int i = 0; i < s.LineStatusChar.size(); ++i) {
        rowCallEnded(i);
        rowOf(s.LineStatusChar, i) = '\0';
        rowOf(s.CallerRecord, i) = CallerRecordData{};
        rowOf(s.HoldStart, i).clear();
        rowOf(s.RingDeferred, i) = 0;
    }
}
