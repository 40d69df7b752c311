// The "Interfaces" frame: the Pods, their serial port and type, and the lines on their ports.
#include "server/admin/configure.h"
#include "server/admin/configure_entries.h"
#include "server/admin/configure_widgets.h"
#include "server/engine/configfields.h"

#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSet>

#include <limits>
#include <map>

namespace {

// The line numbers of the entries of a list, in list order.
QList<int> entryNumbers(const QListWidget *list)
{
    QList<int> numbers;
    // The order matters to callers: PodDataRefresh takes the entry at index i as the line on port
    // i + 1.
    for (int i = 0; i < list->count(); ++i)
        numbers << entryLineNumber(list->item(i)->text());
    return numbers;
}

} // namespace

// Fills PodLinesList from the ports of the current row of Data2. Empty ports are skipped, so the
// list is compact: ports holding 0, 5, 0, 7 show as 5, 7, and the next PodDataRefresh stores them
// as ports 1 and 2.
void Configure::PodLineRefresh()
{
    if (!Data4)
        return;
    RunTraced("Configure_PodLineRefresh", [this] {
        PodLinesList->clear();
        std::optional<QHash<int, QString>> names; // line number -> "Line ID", first row wins
        QList<int> stale;
        for (int k = 1; k <= MaxPodPorts; ++k) {
            const int line = IntegerField(*Data2, PodLineField(k));
            if (line == 0)
                continue;
            // The names are collected at the first port that carries a line, so a Pod without
            // lines costs no walk through Data1. The walk leaves Data1 past its last row.
            if (!names) {
                names.emplace();
                for (Data1->moveFirst(); !Data1->eof(); Data1->moveNext()) {
                    const int number = IntegerField(*Data1, QStringLiteral("Line Number"));
                    if (!names->contains(number))
                        names->insert(number, Data1->value(QStringLiteral("Line ID")).toString());
                }
            }
            if (names->contains(line))
                PodLinesList->addItem(podLineEntry(line, names->value(line)));
            else
                stale << k;
        }
        // A port that names no line any more is emptied.
        if (!stale.isEmpty()) {
            // Checked here because this method runs under RunTraced and writes just when a stale
            // port was found; a plain redraw stores nothing.
            db_->requireFileAtPath();
            Data2->edit();
            for (int k : stale)
                Data2->setValue(PodLineField(k), 0);
            Data2->update();
        }
    });
}

// Lists the lines that PodLinesList does not show, so that list must be up to date first. The
// lines of the shown Pod alone are left out: a line on another Pod is still offered. Data1 ends
// past its last row.
void Configure::AvailableLineRefresh()
{
    if (!Data4)
        return;
    RunTraced("Configure_AvailableLineRefresh", [this] {
        AvailableLinesList->clear();
        const QList<int> used = entryNumbers(PodLinesList);
        const QSet<int> onPorts(used.cbegin(), used.cend());
        for (Data1->moveFirst(); !Data1->eof(); Data1->moveNext()) {
            const int number = IntegerField(*Data1, QStringLiteral("Line Number"));
            if (!onPorts.contains(number))
                AvailableLinesList->addItem(
                    availableLineEntry(number, Data1->value(QStringLiteral("Line ID")).toString()));
        }
    });
}

// Stores the order of PodLinesList as the ports of the current Pod, entry k on port k. The list is
// the source here and the row the copy, the reverse of PodLineRefresh.
void Configure::PodDataRefresh()
{
    if (!Data4)
        return;
    runEdit("Configure_PodDataRefresh", [this] {
        const QList<int> numbers = entryNumbers(PodLinesList);
        // Ports beyond the end of the list get 0. With the entries 4, 9, 2, wanted(2) is 9 and
        // wanted(4) is 0, which also clears what a removed line left behind.
        const auto wanted = [&](int k) { return k <= numbers.size() ? numbers.at(k - 1) : 0; };
        // Nothing changed, nothing is written (a file another program holds is not bothered).
        bool same = true;
        for (int k = 1; k <= MaxPodPorts && same; ++k)
            same = IntegerField(*Data2, PodLineField(k)) == wanted(k);
        if (same)
            return;
        // One save for the whole row: the ports are never stored half reordered.
        Data2->edit();
        for (int k = 1; k <= MaxPodPorts; ++k)
            Data2->setValue(PodLineField(k), wanted(k));
        Data2->update();
    });
}

// Values of Area other than 2 are ignored. AddPod_Click and RemovePod_Click call this with 2 to
// run the same path as a choice in the list.
void Configure::DBCombo1_Click(int Area)
{
    if (!Data4)
        return;
    if (Area == 2)
        chooseInterface("Configure_DBCombo1_Click", DBCombo1, DBCombo2);
}

void Configure::DBCombo2_Click(int Area)
{
    if (!Data4)
        return;
    if (Area == 2)
        chooseInterface("Configure_DBCombo2_Click", DBCombo2, DBCombo1);
}

// Makes the chosen row current in Data2 and brings the other combos and both line lists in step
// with it. The methods that edit an interface work on that current row.
void Configure::chooseInterface(const char *where, QComboBox *chosen, QComboBox *other)
{
    if (!Data4)
        return;
    RunTraced(where, [&] {
        // While this is true, DBCombo3_Click takes a change of the port combo as part of the
        // switch and stores nothing. The rollback puts the old value back on every way out, an
        // exception included.
        QScopedValueRollback<bool> switching(SwitchingInterface, true);
        if (chosen->currentIndex() < 0)
            return;
        // Both combos list the rows of Data2 by their bookmarks.
        const Recordset::Bookmark mark = chosen->currentData().toLongLong();
        // Has to come before the reads below, which take the port, the type and the lines from the
        // current row.
        Data2->setBookmark(mark);
        selectComboData(other, mark);
        selectComboData(DBCombo3, int(IntegerField(*Data2, QStringLiteral("Comm Port"))));
        // The type's name; a type that Pod Types does not know shows no name.
        const int type = IntegerField(*Data2, QStringLiteral("Pod Type"));
        // The search has no moveFirst of its own: it counts on the requery to start it at the
        // first row.
        Data6->requery();
        while (!Data6->eof() && IntegerField(*Data6, QStringLiteral("TypeNumber")) != type)
            Data6->moveNext();
        if (Data6->eof())
            DBCombo7->setCurrentIndex(-1);
        else
            selectComboData(DBCombo7, type);
        PodLineRefresh();
    });
    // Runs after PodLineRefresh because it leaves out the lines it finds in PodLinesList.
    AvailableLineRefresh();
}

// Stores the chosen serial port in the current Pod, unless the combo changed because another
// interface was chosen.
void Configure::DBCombo3_Click(int Area)
{
    if (!Data4)
        return;
    if (Area != 2)
        return;
    if (SwitchingInterface) {
        // The flag is used up by the first call that sees it, so the next choice is stored as an
        // edit.
        SwitchingInterface = false;
        return;
    }
    runEdit("Configure_DBCombo3_Click", [this] {
        if (DBCombo3->currentIndex() < 0)
            return;
        Data2->edit();
        Data2->setValue(QStringLiteral("Comm Port"), DBCombo3->currentData().toInt());
        Data2->update();
    });
}

// Changes the type of the current Pod and takes its lines off. Both lists and, where it shows this
// Pod, the studio frame are redrawn afterwards.
void Configure::DBCombo7_Click(int Area)
{
    if (!Data4)
        return;
    if (Area != 2)
        return;
    bool changed = false;
    runEdit("Configure_DBCombo7_Click", [&] {
        if (DBCombo7->currentIndex() < 0)
            return;
        const int chosen = DBCombo7->currentData().toInt();
        // Choosing the type the Pod already has must not cost it its lines, so this is tested
        // before anything is cleared.
        if (chosen == IntegerField(*Data2, QStringLiteral("Pod Type")))
            return;
        changed = true;
        // A Pod of another type starts without lines; the type and its emptied ports are
        // stored together, so the apply never sees the new type with the old ports.
        PodLinesList->clear();
        Data2->edit();
        Data2->setValue(QStringLiteral("Pod Type"), chosen);
        for (int k = 1; k <= MaxPodPorts; ++k)
            Data2->setValue(PodLineField(k), 0);
        Data2->update();
    });
    if (!changed)
        return;
    // PodLinesList is empty by now, so all lines are offered again.
    AvailableLineRefresh();
    // The studio frame draws its lines and options from the Pod's type and ports. With the ports
    // emptied, LineKappaRefresh also drops the lines of the shown studio.
    if (sameInterface())
        LineKappaRefresh();
}

// Stores the list once more on leaving the type combo; PodDataRefresh writes nothing when the
// ports already match.
void Configure::DBCombo7_LostFocus()
{
    if (!Data4)
        return;
    PodDataRefresh();
    if (sameInterface())
        LineKappaRefresh();
}

void Configure::PodEdit_Click()
{
    if (!Data4)
        return;
    runEdit("Configure_PodEdit_Click", [this] {
        const auto name = askName(this, QStringLiteral("Enter a new name for this Interface"));
        // No name means the question was not answered with one, and the Pod keeps its old name.
        if (!name)
            return;
        // The question let events run: the file may have been replaced meanwhile.
        db_->requireFileAtPath();
        Data2->edit();
        Data2->setValue(QStringLiteral("Pod ID"), *name);
        Data2->update();
        // Every combo that lists the Pods shows the new name, the studio's "Int:" too.
        fillPodCombos();
        // The refill rebuilt the entries, so the current Pod is selected again by its bookmark,
        // which a new name does not change.
        selectComboData(DBCombo2, Data2->bookmark());
        showStudioPod();
        if (sameInterface())
            LineKappaRefresh();
    });
}

// Adds a Pod numbered one above the last row, with no lines, and then shows it through
// DBCombo1_Click.
void Configure::AddPod_Click()
{
    if (!Data4)
        return;
    bool added = false;
    runEdit("Configure_AddPod_Click", [&] {
        // The number is read from the last row, for example 4 gives 5. The current row is put back
        // before the question, so giving no name leaves the shown interface current.
        const Recordset::Bookmark current = Data2->bookmark();
        Data2->moveLast();
        const int next = IntegerField(*Data2, QStringLiteral("Pod Number")) + 1;
        Data2->setBookmark(current);
        const auto name = askName(this, QStringLiteral("Enter a unique name for Interface ") +
                                            QString::number(next));
        if (!name)
            return;
        // The question let events run: the file may have been replaced meanwhile.
        db_->requireFileAtPath();
        Data2->addNew();
        Data2->setValue(QStringLiteral("Pod Number"), next);
        Data2->setValue(QStringLiteral("Pod ID"), *name);
        for (int k = 1; k <= MaxPodPorts; ++k)
            Data2->setValue(PodLineField(k), 0);
        Data2->setValue(QStringLiteral("Comm Port"), 0);
        Data2->setValue(QStringLiteral("Pod Type"), 1);
        Data2->update();
        added = true;
        // The combos are filled after the requery so that they list the new row, which is then
        // found by its number.
        Data2->requery();
        fillPodCombos();
        selectComboText(DBCombo1, QString::number(next));
    });
    if (added)
        DBCombo1_Click(2);
}

// Removes the current Pod, moves its studios to Pod 1, closes the gap in the numbers, and ends
// with interface 1 shown.
void Configure::RemovePod_Click()
{
    if (!Data4)
        return;
    bool removed = false;
    runEdit("Configure_RemovePod_Click", [&] {
        // One Pod has to remain, because the studios of a removed Pod are sent to Pod 1.
        if (Data2->recordCount() <= 1) {
            Prompter::instance().message(this, QStringLiteral("Cannot delete all Interfaces!"));
            return;
        }
        const int removedNumber = IntegerField(*Data2, QStringLiteral("Pod Number"));
        syncShownStudio();
        // The loops below run Data4 through all its rows; the bookmark brings it back to the
        // studio on screen.
        const std::optional<Recordset::Bookmark> studio = shownStudio_;
        runBatch([&] {
            // Studios on the removed Pod go to Pod 1 without lines; the apply refuses them
            // until they are given lines again.
            for (Data4->moveFirst(); !Data4->eof(); Data4->moveNext()) {
                if (IntegerField(*Data4, QStringLiteral("PodNum")) != removedNumber)
                    continue;
                Data4->edit();
                // Done before the renumbering, so that no studio still holds the removed number
                // when another Pod takes it over.
                Data4->setValue(QStringLiteral("PodNum"), 1);
                for (int j = 1; j <= MaxStudioLines; ++j)
                    Data4->setValue(LineEnabledField(j), 0);
                Data4->update();
            }
            Data2->deleteCurrent();
            // Number the Pods 1..m again; every studio follows its Pod.
            std::map<int, int> renumbered;
            int k = 1;
            for (Data2->moveFirst(); !Data2->eof(); Data2->moveNext(), ++k) {
                const int m = IntegerField(*Data2, QStringLiteral("Pod Number"));
                if (m == k)
                    continue;
                // The map holds just the Pods whose number changed. When Pod 2 of 1, 2, 3 is
                // removed, it holds 3 -> 2, and a studio on Pod 1 is not touched.
                renumbered.try_emplace(m, k);
                Data2->edit();
                Data2->setValue(QStringLiteral("Pod Number"), k);
                Data2->update();
            }
            // A separate pass after all Pods have their numbers. Each studio is looked up once by
            // its old number, so with 2 -> 1 and 3 -> 2 a studio on Pod 3 ends on 2 and is not
            // carried on to 1.
            for (Data4->moveFirst(); !Data4->eof(); Data4->moveNext()) {
                const auto to = renumbered.find(IntegerField(*Data4, QStringLiteral("PodNum")));
                if (to == renumbered.end())
                    continue;
                Data4->edit();
                Data4->setValue(QStringLiteral("PodNum"), to->second);
                Data4->update();
            }
        });
        removed = true;
        if (studio)
            Data4->setBookmark(*studio);
        Data2->requery();
        fillPodCombos();
    });
    if (!removed)
        return;
    // The studio frame is redrawn first, as the shown studio's Pod may have a new number or be
    // another Pod; then interface 1 is chosen as if by hand.
    LineKappaRefresh();
    showStudioPod();
    selectComboText(DBCombo1, QStringLiteral("1"));
    DBCombo1_Click(2);
}

// Moves the selected lines onto the current Pod, up to the number of ports its type has, and
// stores the result.
void Configure::LinesTo_Click()
{
    if (!Data4)
        return;
    bool moved = false;
    RunTraced("Configure_LinesTo_Click", [&] {
        const int capacity = PortsOfType(IntegerField(*Data2, QStringLiteral("Pod Type")));
        if (PodLinesList->count() >= capacity)
            return; // a full Pod takes no line, without a word
        moveSelectedEntries(AvailableLinesList, PodLinesList, capacity);
        moved = true;
    });
    if (!moved)
        return;
    // The move changed just the lists; this writes the new order to the ports, which
    // LineKappaRefresh then reads.
    PodDataRefresh();
    if (sameInterface())
        LineKappaRefresh();
}

void Configure::LinesFrom_Click()
{
    if (!Data4)
        return;
    // Taking lines off has no upper limit, hence the largest int as capacity.
    RunTraced("Configure_LinesFrom_Click", [this] {
        moveSelectedEntries(PodLinesList, AvailableLinesList, std::numeric_limits<int>::max());
    });
    // Rebuilds the available list from Data1, so the lines taken off stand in table order again
    // instead of where the move put them.
    AvailableLineRefresh();
    PodDataRefresh();
    if (sameInterface())
        LineKappaRefresh();
}

// Remembers the row where a drag begins, for PodLinesList_MouseMove.
void Configure::PodLinesList_MouseDown(int Button)
{
    if (!Data4)
        return;
    RunTraced("Configure_PodLinesList_MouseDown", [&] {
        if (Button == 1)
            DragIndex = PodLinesList->currentRow();
    });
}

void Configure::PodLinesList_MouseMove(int Button)
{
    if (!Data4)
        return;
    RunTraced("Configure_PodLinesList_MouseMove", [&] {
        if (Button != 1)
            return;
        const int selected = PodLinesList->currentRow();
        // Nothing to swap without a current row, without a valid start of the drag, or while the
        // pointer is still on the dragged entry.
        if (selected < 0 || DragIndex < 0 || DragIndex >= PodLinesList->count() ||
            selected == DragIndex)
            return;
        // The dragged entry changes places with the one it was moved onto.
        QListWidgetItem *dragged = PodLinesList->item(DragIndex);
        QListWidgetItem *target = PodLinesList->item(selected);
        const QString text = target->text();
        target->setText(dragged->text());
        dragged->setText(text);
        // The dragged entry now stands here, so the next move swaps from this row. Dragging A down
        // through A, B, C gives B, A, C and then B, C, A.
        DragIndex = selected;
    });
}

// The swaps of a drag change just the list; the new port order is stored once, when the button is
// released.
void Configure::PodLinesList_MouseUp(int)
{
    if (!Data4)
        return;
    PodDataRefresh();
    if (sameInterface())
        LineKappaRefresh();
}

bool Configure::sameInterface()
{
    if (!Data4)
        return false;
    // The studio frame shows the current interface when the studio's Pod is that Pod.
    try {
        if (!shownStudio_ || !Data2 || !Data4)
            return false;
        // A recordset of its own, so that the current row of Data4 stays where it is. The bookmark
        // taken from Data4 is used on the same table here.
        Recordset studio(*db_, QStringLiteral("StudioDefs"));
        studio.setBookmark(*shownStudio_);
        return IntegerField(studio, QStringLiteral("PodNum")) ==
               IntegerField(*Data2, QStringLiteral("Pod Number"));
    } catch (const std::exception &) {
        // A row that cannot be read counts as a different interface, and the callers then leave
        // the studio frame as it is.
        return false;
    }
}
