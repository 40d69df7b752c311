// The "Studio Definition" frame: the studio groups, their Pod, hybrids, Mitel phone sets and
// the Pod ports that are their lines.
#include "server/admin/configure.h"
#include "server/admin/configure_entries.h"
#include "server/admin/configure_widgets.h"
#include "server/engine/configfields.h"

#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSet>

#include <limits>

namespace {

// The ports the entries of a studio list name, in list order.
QList<int> entryPorts(const QListWidget *list)
{
    // The order matters on a type 2 Pod, where StudioLineDataRefresh stores the entry at index i
    // as studio line i + 1.
    QList<int> ports;
    for (int i = 0; i < list->count(); ++i)
        ports << studioEntryPort(list->item(i)->text());
    return ports;
}

// Maps the index of a check box, from 0, to its field, numbered from 1: index 0 gives
// "Kappa1Enabled".
QString kappaField(int index)
{
    return QStringLiteral("Kappa%1Enabled").arg(index + 1);
}

QString mitelField(int index)
{
    return QStringLiteral("Mitel%1Enabled").arg(index + 1);
}
} // namespace

// Redraws the studio frame from the stored studio and its Pod. It also writes: studio lines
// without a line behind them and phone options the Pod type does not allow are cleared in the row.
void Configure::LineKappaRefresh()
{
    if (!Data4)
        return;
    RunTraced("Configure_LineKappaRefresh", [this] {
        syncShownStudio();
        StudioLineList->clear();
        // Stays 0 when the Pod is not found below, and StudioLineDataRefresh then stores nothing,
        // so the emptied list does not wipe the studio's lines.
        shownPodType_ = 0;
        const int podNumber = IntegerField(*Data4, QStringLiteral("PodNum"));
        // Data5 is read afresh because the Pods are edited through Data2. It is left on the
        // studio's Pod, where AvailLineKappaRefresh expects it.
        Data5->requery();
        while (!Data5->eof() && IntegerField(*Data5, QStringLiteral("Pod Number")) != podNumber)
            Data5->moveNext();
        if (Data5->eof())
            throw PlatformError(
                ErrorCode::NoCurrentRecord,
                QStringLiteral("The studio's Pod %1 does not exist.").arg(podNumber));
        const int type = IntegerField(*Data5, QStringLiteral("Pod Type"));
        shownPodType_ = type;

        // Studio lines on ports that carry no line are dropped; the rest are listed in
        // studio-line order.
        QList<int> dropped;
        for (int j = 1; j <= MaxStudioLines; ++j) {
            const int port = IntegerField(*Data4, LineEnabledField(j));
            if (port == 0)
                continue;
            // A port number outside 1..MaxPodPorts has no field to read; it counts as a port
            // without a line and is dropped.
            const int line =
                port >= 1 && port <= MaxPodPorts ? IntegerField(*Data5, PodLineField(port)) : 0;
            if (line == 0)
                dropped << j;
            else
                StudioLineList->addItem(studioLineEntry(port, line));
        }
        if (!dropped.isEmpty()) {
            db_->requireFileAtPath();
            Data4->edit();
            for (int j : dropped)
                Data4->setValue(LineEnabledField(j), 0);
            Data4->update();
        }
        // Needs both the finished StudioLineList and the row of Data5 found above.
        AvailLineKappaRefresh();

        KappaCheck[0]->setEnabled(true);
        KappaCheck[1]->setEnabled(true);
        // Type 1 allows both phone options, type 3 the first one, type 2 neither.
        MitelOption[0]->setEnabled(type == 1 || type == 3);
        MitelOption[1]->setEnabled(type == 1);

        // Setting the boxes below must not count as a click: KappaCheck_Click and
        // MitelOption_Click return while this is true, so loading the panel does not store the
        // values back.
        QScopedValueRollback<bool> loading(StudioPanelLoading, true);
        auto storeFalse = [this](const QString &field) {
            db_->requireFileAtPath();
            Data4->edit();
            Data4->setValue(field, false);
            Data4->update();
        };
        KappaCheck[0]->setChecked(YesNoField(*Data4, kappaField(0)));
        const bool hybrid2 = YesNoField(*Data4, kappaField(1));
        KappaCheck[1]->setChecked(hybrid2);
        // On type 3 the second hybrid and the first phone set exclude each other, so the one in
        // use locks the other.
        if (hybrid2 && type == 3)
            MitelOption[0]->setEnabled(false);

        bool mitel1 = YesNoField(*Data4, mitelField(0));
        // When a type 3 row has both stored, the hybrid wins and the phone set is cleared. On type
        // 2 it is cleared in any case.
        if (mitel1 && (type == 2 || (type == 3 && KappaCheck[1]->isChecked()))) {
            storeFalse(mitelField(0));
            mitel1 = false;
        }
        MitelOption[0]->setChecked(mitel1);
        if (mitel1 && type == 3)
            KappaCheck[1]->setEnabled(false);

        bool mitel2 = YesNoField(*Data4, mitelField(1));
        // The second phone set does not exist for types 2 and 3, so a value left from an earlier
        // Pod type is cleared.
        if (mitel2 && (type == 2 || type == 3)) {
            storeFalse(mitelField(1));
            mitel2 = false;
        }
        MitelOption[1]->setChecked(mitel2);
    });
}

// Lists the ports of the studio's Pod that carry a line and are not yet in StudioLineList. It does
// not look for the Pod itself: Data5 must already stand on it.
void Configure::AvailLineKappaRefresh()
{
    if (!Data4)
        return;
    RunTraced("Configure_AvailLineKappaRefresh", [this] {
        StudioAvailableList->clear();
        const int type = IntegerField(*Data5, QStringLiteral("Pod Type"));
        const QList<int> listed = entryPorts(StudioLineList);
        const QSet<int> taken(listed.cbegin(), listed.cend());
        for (int port = 1; port <= PortsOfType(type); ++port) {
            // On a 30-port Pod the list names ports; on the others studio line j is port j.
            const int compared =
                type == 2 ? port : int(IntegerField(*Data4, LineEnabledField(port)));
            if (taken.contains(compared))
                continue;
            const int line = IntegerField(*Data5, PodLineField(port));
            if (line != 0)
                StudioAvailableList->addItem(studioLineEntry(port, line));
        }
    });
}

// Stores StudioLineList in the studio's row. How an entry becomes a studio line depends on the Pod
// type that LineKappaRefresh last found.
void Configure::StudioLineDataRefresh()
{
    if (!Data4)
        return;
    runEdit("Configure_StudioLineDataRefresh", [this] {
        syncShownStudio();
        const QList<int> ports = entryPorts(StudioLineList);
        int count = 0;
        std::function<int(int)> wanted;
        if (shownPodType_ == 1 || shownPodType_ == 3) {
            count = 10;
            wanted = [&](int j) { return ports.contains(j) ? j : 0; };
        } else if (shownPodType_ == 2) {
            count = MaxStudioLines;
            wanted = [&](int j) { return j <= ports.size() ? ports.at(j - 1) : 0; };
        } else {
            // Without a known Pod type there is no rule for the fields, so the row is left alone.
            return;
        }
        // Nothing changed, nothing is written (a file another program holds is not bothered).
        bool same = true;
        for (int j = 1; j <= count && same; ++j)
            same = IntegerField(*Data4, LineEnabledField(j)) == wanted(j);
        if (same)
            return;
        Data4->edit();
        for (int j = 1; j <= count; ++j)
            Data4->setValue(LineEnabledField(j), wanted(j));
        Data4->update();
    });
}

void Configure::showStudioPod()
{
    if (!Data4)
        return;
    // "Int:" shows the studio's Pod through its binding to "PodNum".
    try {
        syncShownStudio();
        selectComboData(DBCombo6, int(IntegerField(*Data4, QStringLiteral("PodNum"))));
    } catch (const std::exception &) {
        // When the studio cannot be read the combo shows no Pod, rather than that of another
        // studio.
        DBCombo6->setCurrentIndex(-1);
    }
}

void Configure::DBCombo4_Click(int Area)
{
    if (!Data4)
        return;
    if (Area == 2)
        chooseStudio("Configure_DBCombo4_Click", DBCombo4, DBCombo5);
}

// Also called with 2 by AddStudio_Click and RemoveStudio_Click, to show a studio the way a choice
// in the list does.
void Configure::DBCombo5_Click(int Area)
{
    if (!Data4)
        return;
    if (Area == 2)
        chooseStudio("Configure_DBCombo5_Click", DBCombo5, DBCombo4);
}

// Makes the chosen studio current and redraws its frame. When nothing is selected, the frame stays
// as it is.
void Configure::chooseStudio(const char *where, QComboBox *chosen, QComboBox *other)
{
    if (!Data4)
        return;
    bool drawn = false;
    RunTraced(where, [&] {
        if (chosen->currentIndex() < 0)
            return;
        // Both combos list the rows of Data4 by their bookmarks.
        const Recordset::Bookmark mark = chosen->currentData().toLongLong();
        Data4->setBookmark(mark);
        // Kept apart from the current row of Data4, which other methods move: sameInterface reads
        // the studio through this bookmark and RemovePod_Click returns to it.
        shownStudio_ = mark;
        selectComboData(other, mark);
        drawn = true;
    });
    if (!drawn)
        return;
    // Comes after the row and shownStudio_ are set, as both calls below read the studio from them.
    LineKappaRefresh();
    showStudioPod();
}

// Puts the shown studio on another Pod and clears its lines in the same update.
void Configure::DBCombo6_Click(int Area)
{
    if (!Data4)
        return;
    if (Area != 2)
        return;
    bool changed = false;
    runEdit("Configure_DBCombo6_Click", [&] {
        syncShownStudio();
        if (DBCombo6->currentIndex() < 0)
            return;
        const int chosen = DBCombo6->currentData().toInt();
        // Choosing the Pod the studio is already on keeps its lines.
        if (chosen == IntegerField(*Data4, QStringLiteral("PodNum")))
            return;
        // On another Pod the studio starts without lines: its ports were the old Pod's.
        StudioLineList->clear();
        Data4->edit();
        Data4->setValue(QStringLiteral("PodNum"), chosen);
        for (int j = 1; j <= MaxStudioLines; ++j)
            Data4->setValue(LineEnabledField(j), 0);
        Data4->update();
        changed = true;
    });
    // Reads the new Pod's type and ports, which decide the lines offered and the phone options
    // allowed.
    if (changed)
        LineKappaRefresh();
}

void Configure::KappaCheck_Click(int Index)
{
    if (!Data4)
        return;
    // Calls made while LineKappaRefresh loads the panel are ignored, and the index has to fit the
    // two boxes.
    if (StudioPanelLoading || Index < 0 || Index > 1)
        return;
    runEdit("Configure_KappaCheck_Click", [&] {
        syncShownStudio();
        const bool on = KappaCheck[Index]->isChecked();
        Data4->edit();
        Data4->setValue(kappaField(Index), on);
        Data4->update();
        if (shownPodType_ == 3)
            MitelOption[0]->setEnabled(!on);
    });
}

void Configure::MitelOption_Click(int Index)
{
    if (!Data4)
        return;
    if (StudioPanelLoading || Index < 0 || Index > 1)
        return;
    runEdit("Configure_MitelOption_Click", [&] {
        syncShownStudio();
        const bool on = MitelOption[Index]->isChecked();
        Data4->edit();
        Data4->setValue(mitelField(Index), on);
        Data4->update();
        // The same lock as in LineKappaRefresh, applied at once without redrawing the frame: the
        // second hybrid is closed while the phone set is on and opens again when it is off.
        if (shownPodType_ == 3)
            KappaCheck[1]->setEnabled(!on);
    });
}

void Configure::AddStudio_Click()
{
    if (!Data4)
        return;
    bool added = false;
    runEdit("Configure_AddStudio_Click", [&] {
        // The last number is looked up in a recordset of its own, so Data4 stays on the shown
        // studio when no name is given.
        Recordset studios(*db_, QStringLiteral("StudioDefs"));
        int last = 0;
        if (studios.recordCount() > 0) {
            studios.moveLast();
            last = IntegerField(studios, QStringLiteral("Studio Number"));
        }
        const auto name = askName(this, QStringLiteral("Enter a unique name for this Studio"));
        if (!name)
            return;
        // The question let events run: the file may have been replaced meanwhile.
        db_->requireFileAtPath();
        Data4->addNew();
        // One above the last row: 3 gives 4, and an empty table gives 1.
        Data4->setValue(QStringLiteral("Studio Number"), last + 1);
        Data4->setValue(QStringLiteral("Studio ID"), *name);
        // A new studio starts on Pod 1 with both hybrids on, no phone sets and no lines.
        Data4->setValue(QStringLiteral("PodNum"), 1);
        Data4->setValue(kappaField(0), true);
        Data4->setValue(kappaField(1), true);
        Data4->setValue(mitelField(0), false);
        Data4->setValue(mitelField(1), false);
        for (int j = 1; j <= MaxStudioLines; ++j)
            Data4->setValue(LineEnabledField(j), 0);
        Data4->update();
        // Taken before the requery and the refill, to find the new studio in the combo afterwards.
        const Recordset::Bookmark mark = Data4->bookmark();
        added = true;
        Data4->requery();
        fillStudioCombos();
        selectComboData(DBCombo5, mark);
    });
    if (added)
        DBCombo5_Click(2);
}

void Configure::StudioEdit_Click()
{
    if (!Data4)
        return;
    runEdit("Configure_StudioEdit_Click", [this] {
        const auto name = askName(this, QStringLiteral("Enter a new name for this Studio Group"));
        if (!name)
            return;
        // The question let events run: the file may have been replaced meanwhile.
        db_->requireFileAtPath();
        // The shown studio is made current after the question, because events that ran meanwhile
        // can have moved Data4.
        syncShownStudio();
        Data4->edit();
        Data4->setValue(QStringLiteral("Studio ID"), *name);
        Data4->update();
        fillStudioCombos();
        selectComboData(DBCombo4, Data4->bookmark());
    });
}

// Removes the shown studio, closes the gap in the numbers and shows studio 1.
void Configure::RemoveStudio_Click()
{
    if (!Data4)
        return;
    bool removed = false;
    runEdit("Configure_RemoveStudio_Click", [&] {
        syncShownStudio();
        // At least one studio has to remain, since studio 1 is shown at the end.
        if (Data4->recordCount() <= 1) {
            Prompter::instance().message(this, QStringLiteral("Cannot delete all Studios!"));
            return;
        }
        runBatch([this] {
            Data4->deleteCurrent();
            // Studio numbers are the group numbers consoles use: 1..n again in table order.
            int k = 1;
            for (Data4->moveFirst(); !Data4->eof(); Data4->moveNext(), ++k) {
                // Rows that already have the right number are not written. When studio 2 of 1..4
                // is removed, studio 1 is left alone, 3 becomes 2 and 4 becomes 3.
                if (IntegerField(*Data4, QStringLiteral("Studio Number")) == k)
                    continue;
                Data4->edit();
                Data4->setValue(QStringLiteral("Studio Number"), k);
                Data4->update();
            }
        });
        removed = true;
        // The bookmark belonged to the deleted row. DBCombo5_Click below sets it again, to studio
        // 1.
        shownStudio_.reset();
        Data4->requery();
        fillStudioCombos();
        selectComboText(DBCombo5, QStringLiteral("1"));
    });
    if (removed)
        DBCombo5_Click(2);
}

void Configure::StudioLinesTo_Click()
{
    if (!Data4)
        return;
    RunTraced("Configure_StudioLinesTo_Click",
              [this] { moveSelectedEntries(StudioAvailableList, StudioLineList, MaxStudioLines); });
    // Has to come before LineKappaRefresh, which empties the list and fills it from the stored
    // row: lines not stored by then would be gone from the list.
    StudioLineDataRefresh();
    LineKappaRefresh();
}

// Takes the selected lines off the studio, with no limit on their number. The ports themselves
// stay with the Pod.
void Configure::StudioLinesFrom_Click()
{
    if (!Data4)
        return;
    RunTraced("Configure_StudioLinesFrom_Click", [this] {
        moveSelectedEntries(StudioLineList, StudioAvailableList, std::numeric_limits<int>::max());
    });
    StudioLineDataRefresh();
    LineKappaRefresh();
}
