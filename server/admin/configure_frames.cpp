// What the three frames of the configuration editor share: the lists of the data combos and
// the grid, read from their tables, and the running of edits that span several rows.
#include "server/admin/configure.h"
#include "server/admin/configure_widgets.h"
#include "server/engine/configfields.h"
#include "server/engine/model.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QTableView>

#include <exception>

namespace {
// A role of its own keeps the bookmark apart from the line number that the same item shows and
// edits.
constexpr int BookmarkRole = Qt::UserRole + 1;

// The value the combo shows now, to be shown again after its list was read afresh.
QVariant shownData(const QComboBox *combo)
{
    // An invalid QVariant stands for "nothing chosen"; keepShown tests for it and then leaves the
    // refilled combo alone.
    return combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
}

void keepShown(QComboBox *combo, const QVariant &shown)
{
    if (shown.isValid())
        selectComboData(combo, shown);
}
} // namespace

void Configure::fillPodCombos()
{
    if (!Data4)
        return;
    // The choices are taken before clear() loses them. DBCombo1 and DBCombo2 carry the same row
    // bookmark, so one value restores both; DBCombo6 carries the Pod number instead and needs a
    // value of its own.
    const QVariant one = shownData(DBCombo1);
    const QVariant six = shownData(DBCombo6);
    DBCombo1->clear();
    DBCombo2->clear();
    DBCombo6->clear();
    // A separate Recordset walks the table, so Data2 and Data5 keep their current rows while the
    // lists are filled.
    Recordset pods(*db_, QStringLiteral("Pods"));
    for (; !pods.eof(); pods.moveNext()) {
        const Recordset::Bookmark mark = pods.bookmark();
        const qint16 number = IntegerField(pods, QStringLiteral("Pod Number"));
        const QString name = pods.value(QStringLiteral("Pod ID")).toString();
        DBCombo1->addItem(QString::number(number), mark);
        DBCombo2->addItem(name, mark);
        DBCombo6->addItem(name, int(number));
    }
    keepShown(DBCombo1, one);
    keepShown(DBCombo2, one);
    keepShown(DBCombo6, six);
}

void Configure::fillStudioCombos()
{
    if (!Data4)
        return;
    // Both studio combos carry the row's bookmark as data, so the one read from DBCombo5 also
    // restores DBCombo4.
    const QVariant shown = shownData(DBCombo5);
    DBCombo4->clear();
    DBCombo5->clear();
    Recordset studios(*db_, QStringLiteral("StudioDefs"));
    for (; !studios.eof(); studios.moveNext()) {
        const Recordset::Bookmark mark = studios.bookmark();
        DBCombo4->addItem(studios.value(QStringLiteral("Studio ID")).toString(), mark);
        DBCombo5->addItem(QString::number(IntegerField(studios, QStringLiteral("Studio Number"))),
                          mark);
    }
    keepShown(DBCombo4, shown);
    keepShown(DBCombo5, shown);
}

void Configure::fillPortCombo()
{
    DBCombo3->clear();
    // Here the data control itself is walked and ends up past its last row. There is no test for
    // an unopened Data3, so the data controls must be open, and the earlier choice is not
    // restored: a caller that needs it has to select it again.
    Data3->requery();
    for (; !Data3->eof(); Data3->moveNext()) {
        const qint16 port = IntegerField(*Data3, QStringLiteral("CommPortNumber"));
        DBCombo3->addItem(QString::number(port), int(port));
    }
}

void Configure::fillTypeCombo()
{
    DBCombo7->clear();
    // Data6 is walked to its end in the same way. The operator sees the type's name while the item
    // data holds its number, so code finds a type by number and not by text.
    Data6->requery();
    for (; !Data6->eof(); Data6->moveNext()) {
        DBCombo7->addItem(Data6->value(QStringLiteral("TypeName")).toString(),
                          int(IntegerField(*Data6, QStringLiteral("TypeNumber"))));
    }
}

void Configure::fillLineGrid()
{
    if (!Data4)
        return;
    // While this is set, lineGridEdited and lineGridRowChosen return at once; otherwise filling
    // the grid could be taken for the operator's edits and row choices. The rollback restores the
    // flag even when reading the table throws.
    QScopedValueRollback<bool> filling(fillingGrid_, true);
    LineGridModel->removeRows(0, LineGridModel->rowCount());
    Recordset lines(*db_, QStringLiteral("Lines"));
    for (; !lines.eof(); lines.moveNext()) {
        auto *number = new QStandardItem;
        number->setData(int(IntegerField(lines, QStringLiteral("Line Number"))), Qt::EditRole);
        // The bookmark sits on column 0 only, so both grid handlers fetch it from there, whichever
        // column was touched.
        number->setData(lines.bookmark(), BookmarkRole);
        auto *name = new QStandardItem(lines.value(QStringLiteral("Line ID")).toString());
        LineGridModel->appendRow({number, name});
    }
}

void Configure::lineGridRowChosen(int row)
{
    if (!Data4)
        return;
    // A row of -1, which Qt uses for no current row, is turned away here before item() is asked
    // for it.
    if (fillingGrid_ || row < 0 || row >= LineGridModel->rowCount())
        return;
    // The grid's current row is the current row of its data control.
    RunTraced("Configure_LineGrid", [&] {
        Data1->setBookmark(LineGridModel->item(row, 0)->data(BookmarkRole).toLongLong());
    });
}

void Configure::lineGridEdited(QStandardItem *item)
{
    if (!Data4)
        return;
    if (fillingGrid_)
        return;
    const int row = item->row();
    // The row is found by its bookmark and not by its line number, because the line number may be
    // the very value that was just edited.
    const Recordset::Bookmark mark = LineGridModel->item(row, 0)->data(BookmarkRole).toLongLong();
    // The last argument, false, makes runEdit skip recoverAfterRollback. Its fillLineGrid removes
    // all grid rows and with them `item`, which is still used below to put the one cell back.
    const bool ok = runEdit(
        "Configure_LineGrid",
        [&] {
            Data1->setBookmark(mark);
            Data1->edit();
            if (item->column() == 0)
                Data1->setValue(QStringLiteral("Line Number"), item->data(Qt::EditRole).toInt());
            else
                Data1->setValue(QStringLiteral("Line ID"), item->text());
            Data1->update();
        },
        false);
    if (ok)
        return;
    // The cell shows what is stored, not what could not be stored.
    RunTraced("Configure_LineGrid", [&] {
        // Moving onto the row drops the edit the file refused.
        Data1->setBookmark(mark);
        // Writing the stored value back changes the item again; with the flag set, lineGridEdited
        // does not take that for a new edit to store.
        QScopedValueRollback<bool> filling(fillingGrid_, true);
        if (item->column() == 0)
            item->setData(int(IntegerField(*Data1, QStringLiteral("Line Number"))), Qt::EditRole);
        else
            item->setText(Data1->value(QStringLiteral("Line ID")).toString());
    });
}

void Configure::syncShownStudio()
{
    if (!Data4)
        return;
    // The end tests come first because a bookmark is read only from a current row. When Data4
    // already stands on the shown studio it is not moved, since moving onto a row drops an edit in
    // progress.
    if (shownStudio_ && (Data4->eof() || Data4->bof() || Data4->bookmark() != *shownStudio_))
        Data4->setBookmark(*shownStudio_);
}

void Configure::runBatch(const std::function<void()> &body)
{
    // Nothing of the batch goes into a file put in the place of the one the editor opened.
    db_->requireFileAtPath();
    // The failure is kept here and handled only after the inner block, because the rollback
    // happens when `transaction` is destroyed. Recovering inside the catch would read the batch's
    // uncommitted rows: if the third of five writes fails, the first two would still show. A
    // failed commit takes the same path. The body must let its exceptions out, as a swallowed one
    // leads to a commit.
    std::exception_ptr failure;
    {
        Database::Transaction transaction(*db_);
        try {
            body();
            transaction.commit();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        recoverAfterRollback();
        std::rethrow_exception(failure);
    }
}

bool Configure::runEdit(const char *where, const std::function<void()> &body, bool reread)
{
    // True is returned only when the body ran to its end. If the body uses runBatch, its writes
    // are already rolled back by the time the failure arrives here.
    try {
        if (db_)
            db_->requireFileAtPath();
        body();
        return true;
    } catch (const Database::Replaced &failure) {
        TraceError(where, QString::fromUtf8(failure.what()));
        // showFileNowThere sets recovering_ itself, so an edit set off by its redrawing ends with
        // the trace and does not start a second reload inside the first.
        if (!recovering_)
            showFileNowThere(QStringLiteral("The change was not stored"));
    } catch (const PlatformError &failure) {
        TraceError(where, QString::fromUtf8(failure.what()));
        // These codes mean that the file or disk refused the edit, which the operator can act on.
        // Any other code returns false after the trace, with no box and no fresh read.
        switch (failure.code()) {
        case ErrorCode::DatabaseLocked:
        case ErrorCode::PathFileAccess:
        case ErrorCode::DiskFull:
        case ErrorCode::DeviceIO:
        case ErrorCode::FileNotFound:
        case ErrorCode::FileNotFoundOnDisk:
            break;
        default:
            return false;
        }
        if (recovering_)
            return false;
        if (reread) {
            // Redrawing may run edits of its own; with the flag set, their refusals are traced
            // without another box or another recovery. The flag goes back to its former value
            // before the box below opens.
            QScopedValueRollback<bool> recovering(recovering_, true);
            // Half-made edits are dropped first, so that the requery that follows starts from rows
            // with nothing pending.
            for (Recordset *rs : {Data1.get(), Data2.get(), Data4.get(), Data5.get()}) {
                if (rs)
                    rs->cancelUpdate();
            }
            recoverAfterRollback();
        }
        const bool locked = failure.code() == ErrorCode::DatabaseLocked;
        // The four-argument arg() fills all places in one pass, so a percent sign in the path or
        // the reason is not taken for a place marker. For a locked file %2 adds " now", giving
        // "not stored in <path> now: <reason>".
        Prompter::instance().message(
            this, QStringLiteral("The change was not stored in %1%2: %3. %4, then make the change "
                                 "again. The editor shows what the file holds.")
                      .arg(databasePath(), locked ? QStringLiteral(" now") : QString(),
                           failure.description(), Database::remedy(failure)));
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        TraceError(where, QStringLiteral("Unknown error"));
    }
    return false;
}

bool Configure::showFileNowThere(const QString &notDone, bool unshowable)
{
    // Held until the method returns, so also while the box is open: an edit refused in that time
    // is traced only.
    QScopedValueRollback<bool> recovering(recovering_, true);
    // The connection to the file that was replaced goes first: what SQLite keeps beside the
    // path (its log) is that file's, and must be gone before the file now there is read.
    for (Recordset *rs : {Data1.get(), Data2.get(), Data4.get(), Data5.get()}) {
        if (rs)
            rs->cancelUpdate();
    }
    closeDataControls();
    QString shown;
    try {
        // A look only: the file now there stays as it was put there until the operator changes
        // it.
        openDataControls(Database::Journal::AsFound);
        // The handlers are called directly with 2, the one Area they act on, so interface 1 and
        // studio 1 are drawn the way a choice from the list would draw them.
        selectComboText(DBCombo1, QStringLiteral("1"));
        DBCombo1_Click(2);
        selectComboText(DBCombo5, QStringLiteral("1"));
        DBCombo5_Click(2);
        PodLineRefresh();
        AvailableLineRefresh();
        shown = QStringLiteral("The editor now shows the configuration in the file that is there "
                               "now: make the change again if it belongs there, or put the "
                               "configuration you want back in its place and choose "
                               "\"Configure\" again.");
    } catch (const std::exception &e) {
        // The box gets the short description when the failure is a PlatformError, while the trace
        // gets the full what() text.
        const auto *platform = dynamic_cast<const PlatformError *>(&e);
        const QString why = platform ? platform->description() : QString::fromUtf8(e.what());
        WriteTrace(QStringLiteral("Configure_Reload Error - ") + QString::fromUtf8(e.what()));
        // Opening may have failed part of the way; closing again leaves no half-opened set of data
        // controls for the other methods to work on.
        closeDataControls();
        if (!unshowable)
            return false;
        shown = QStringLiteral("The file that is there now cannot be shown: %1. Put the "
                               "configuration you want back in its place and choose "
                               "\"Configure\" again.")
                    .arg(why);
        hide();
    }
    // This asks the running model and not the file: reopening the editor's data controls does not
    // change what is being served, so only the last sentence of the box depends on it.
    const bool serving = !Model().StudioCollection.isEmpty();
    Prompter::instance().message(
        this, QStringLiteral("%1: another program has put another file in the place of %2 "
                             "since the editor opened it. Nothing was written, neither to the "
                             "file the editor had open nor to the one there now. %3 %4")
                  .arg(notDone, databasePath(), shown,
                       serving ? QStringLiteral("Linehub still runs the configuration it has, "
                                                "unchanged.")
                               : QStringLiteral("Linehub serves no studio until a "
                                                "configuration is applied.")));
    return true;
}

void Configure::recoverAfterRollback()
{
    if (!Data4)
        return;
    // The rows are as they were before the batch; the data controls and the lists are read
    // again so that they show them.
    auto reread = [](Recordset &rs) {
        // The mark stays empty when there is no current row or its bookmark cannot be read; the
        // data control then stays where requery() leaves it. The same happens when the marked row
        // no longer exists, for instance a row added by the batch that was rolled back, which is
        // why both failures are ignored.
        std::optional<Recordset::Bookmark> mark;
        if (!rs.eof() && !rs.bof()) {
            try {
                mark = rs.bookmark();
            } catch (const std::exception &) {
            }
        }
        rs.requery();
        if (mark) {
            try {
                rs.setBookmark(*mark);
            } catch (const std::exception &) {
            }
        }
    };
    RunTraced("Configure_Recover", [&] {
        // Only these four are read again. Data3 and Data6 are left alone, so the port and type
        // combos keep the lists they have.
        reread(*Data1);
        reread(*Data2);
        reread(*Data4);
        reread(*Data5);
        fillLineGrid();
        fillPodCombos();
        fillStudioCombos();
    });
    // These come last because they draw from the current rows of Data2 and Data4, which must be
    // back in place first.
    PodLineRefresh();
    AvailableLineRefresh();
    LineKappaRefresh();
}
