// The "Lines" frame: the grid of lines, adding lines, and removing them through the remove
// dialog, after which the lines are numbered 1..n again.
#include "server/admin/configure.h"
#include "server/admin/configure_entries.h"
#include "server/admin/removeform.h"
#include "server/engine/configfields.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

#include <map>

namespace {
constexpr int HighestLineNumber = 32767;
} // namespace

void Configure::AddLines_Click()
{
    if (!Data4)
        return;
    bool added = false;
    runEdit("Configure_AddLines_Click", [&] {
        const QString answer = Prompter::instance()
                                   .input(this, QStringLiteral("Enter the number of lines to add."))
                                   .value_or(QString());
        const std::optional<qint16> count = toInt16(leadingNumber(answer));
        int last = 0;
        if (count && *count > 0 && Data1->recordCount() > 0) {
            Data1->moveLast();
            last = IntegerField(*Data1, QStringLiteral("Line Number"));
        }
        if (!count || (*count > 0 && last + *count > HighestLineNumber)) {
            Prompter::instance().message(
                this, QStringLiteral("Line numbers go up to %1: no line was added.")
                          .arg(HighestLineNumber));
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
        }
        if (*count <= 0)
            return;
        runBatch([&] {
            for (int k = last + 1; k <= last + *count; ++k) {
                Data1->addNew();
                Data1->setValue(QStringLiteral("Line Number"), k);
                Data1->update();
            }
        });
        added = true;
        fillLineGrid();
    });
    if (added)
        AvailableLineRefresh();
}

void Configure::RemoveLines_Click()
{
    if (!Data4)
        return;
    RunTraced("Configure_RemoveLines_Click", [this] {
        int selected = 0;
        try {
            selected = IntegerField(*Data1, QStringLiteral("Line Number"));
        } catch (const PlatformError &e) {
            if (e.code() != ErrorCode::NoCurrentRecord)
                throw;
            // No line is current in the grid: the last line is proposed. With no line at all
            // there is nothing to remove and no dialog.
            Data1->moveLast();
            selected = IntegerField(*Data1, QStringLiteral("Line Number"));
        }
        SelectedLine = selected;
        if (!removeForm_)
            removeForm_ = new RemoveForm(this);
        // Loaded afresh on every press, also when it is open already: what it names is always
        // what "E&xit" removes.
        removeForm_->Form_Load();
        removeForm_->show();
        removeForm_->raise();
        removeForm_->activateWindow();
    });
}

void Configure::LineGrid_LostFocus()
{
    if (!Data4)
        return;
    AvailableLineRefresh();
}

void Configure::RemoveLinesRoutine()
{
    if (!Data4)
        return;
    bool removed = false;
    runEdit("Configure_RemoveLinesRoutine", [&] {
        runBatch([this] {
            switch (RemoveMode) {
            case 0:
                // The line the dialog names, whatever row the grid shows now.
                for (Data1->moveFirst(); !Data1->eof(); Data1->moveNext()) {
                    if (IntegerField(*Data1, QStringLiteral("Line Number")) == SelectedLine) {
                        Data1->deleteCurrent();
                        break;
                    }
                }
                break;
            case 1: {
                // From the row numbered RemoveFromLine to the row numbered RemoveToLine. When
                // no such end row follows, only rows numbered within the range go.
                QList<int> numbers;
                for (Data1->moveFirst(); !Data1->eof(); Data1->moveNext())
                    numbers << IntegerField(*Data1, QStringLiteral("Line Number"));
                const qsizetype first = numbers.indexOf(RemoveFromLine);
                if (first < 0)
                    break;
                const qsizetype end = numbers.indexOf(RemoveToLine, first);
                Data1->moveFirst();
                for (qsizetype i = 0; i < first; ++i)
                    Data1->moveNext();
                for (qsizetype i = first; i < numbers.size(); ++i) {
                    if (end >= 0 && i > end)
                        break;
                    const int number = numbers.at(i);
                    if (end >= 0 || (number >= RemoveFromLine && number <= RemoveToLine))
                        Data1->deleteCurrent();
                    Data1->moveNext();
                }
                break;
            }
            case 2:
                // One line stays: the first, with a blank name; it becomes line 1.
                Data1->moveFirst();
                Data1->edit();
                Data1->setValue(QStringLiteral("Line ID"), QStringLiteral(" "));
                Data1->update();
                for (Data1->moveNext(); !Data1->eof(); Data1->moveNext())
                    Data1->deleteCurrent();
                break;
            default:
                break;
            }
            renumberLines();
        });
        removed = true;
    });
    if (removed)
        linesRenumbered();
}

void Configure::RecountLines()
{
    if (!Data4)
        return;
    bool done = false;
    runEdit("Configure_RecountLines", [&] {
        runBatch([this] { renumberLines(); });
        done = true;
    });
    if (done)
        linesRenumbered();
}

void Configure::renumberLines()
{
    if (!Data4)
        return;
    // Old number -> new number; where two rows carried one number, the first one keeps it.
    std::map<int, int> renumbered;
    if (Data1->recordCount() > 0) {
        int k = 1;
        for (Data1->moveFirst(); !Data1->eof(); Data1->moveNext(), ++k) {
            const int old = IntegerField(*Data1, QStringLiteral("Line Number"));
            renumbered.try_emplace(old, k);
            if (old == k)
                continue;
            Data1->edit();
            Data1->setValue(QStringLiteral("Line Number"), k);
            Data1->update();
        }
    }
    // Every port keeps the line it carried, under the line's new number; a port whose line
    // is gone is emptied.
    Recordset pods(*db_, QStringLiteral("Pods"));
    for (; !pods.eof(); pods.moveNext()) {
        bool changed = false;
        pods.edit();
        for (int k = 1; k <= MaxPodPorts; ++k) {
            const int line = IntegerField(pods, PodLineField(k));
            if (line == 0)
                continue;
            const auto to = renumbered.find(line);
            const int now = to == renumbered.end() ? 0 : to->second;
            if (now != line) {
                pods.setValue(PodLineField(k), now);
                changed = true;
            }
        }
        if (changed)
            pods.update();
        else
            pods.cancelUpdate();
    }
    // The interface shown reads its ports afresh.
    if (!Data2->eof() && !Data2->bof())
        Data2->setBookmark(Data2->bookmark());
}

void Configure::linesRenumbered()
{
    if (!Data4)
        return;
    RunTraced("Configure_RecountLines", [this] { fillLineGrid(); });
    PodLineRefresh();
    AvailableLineRefresh();
    // The studio's entries name the lines on its ports by number.
    LineKappaRefresh();
}
