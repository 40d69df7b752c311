// What the three frames of the configuration editor share: the lists of the data combos and
// the grid, read from their tables, and the running of edits that span several rows.
#include "server/admin/configure.h"
#include "server/admin/configure_widgets.h"
#include "server/engine/configfields.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QTableView>

#include <exception>

namespace {
constexpr int BookmarkRole = Qt::UserRole + 1;

// The value the combo shows now, to be shown again after its list was read afresh.
QVariant shownData(const QComboBox *combo)
{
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
    const QVariant one = shownData(DBCombo1);
    const QVariant six = shownData(DBCombo6);
    DBCombo1->clear();
    DBCombo2->clear();
    DBCombo6->clear();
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
    Data3->requery();
    for (; !Data3->eof(); Data3->moveNext()) {
        const qint16 port = IntegerField(*Data3, QStringLiteral("CommPortNumber"));
        DBCombo3->addItem(QString::number(port), int(port));
    }
}

void Configure::fillTypeCombo()
{
    DBCombo7->clear();
    Data6->requery();
    for (; !Data6->eof(); Data6->moveNext()) {
        DBCombo7->addItem(Data6->value(QStringLiteral("TypeName")).toString(),
                          int(IntegerField(*Data6, QStringLiteral("TypeNumber"))));
    }
}

void Configure::fillLineGrid()
{
    QScopedValueRollback<bool> filling(fillingGrid_, true);
    LineGridModel->removeRows(0, LineGridModel->rowCount());
    Recordset lines(*db_, QStringLiteral("Lines"));
    for (; !lines.eof(); lines.moveNext()) {
        auto *number = new QStandardItem;
        number->setData(int(IntegerField(lines, QStringLiteral("Line Number"))), Qt::EditRole);
        number->setData(lines.bookmark(), BookmarkRole);
        auto *name = new QStandardItem(lines.value(QStringLiteral("Line ID")).toString());
        LineGridModel->appendRow({number, name});
    }
}

void Configure::lineGridRowChosen(int row)
{
    if (fillingGrid_ || row < 0 || row >= LineGridModel->rowCount())
        return;
    // The grid's current row is the current row of its data control.
    RunTraced("Configure_LineGrid", [&] {
        Data1->setBookmark(LineGridModel->item(row, 0)->data(BookmarkRole).toLongLong());
    });
}

void Configure::lineGridEdited(QStandardItem *item)
{
    if (fillingGrid_)
        return;
    const int row = item->row();
    const Recordset::Bookmark mark = LineGridModel->item(row, 0)->data(BookmarkRole).toLongLong();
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
        QScopedValueRollback<bool> filling(fillingGrid_, true);
        if (item->column() == 0)
            item->setData(int(IntegerField(*Data1, QStringLiteral("Line Number"))), Qt::EditRole);
        else
            item->setText(Data1->value(QStringLiteral("Line ID")).toString());
    });
}

void Configure::syncShownStudio()
{
    if (shownStudio_ && (Data4->eof() || Data4->bof() || Data4->bookmark() != *shownStudio_))
        Data4->setBookmark(*shownStudio_);
}

void Configure::runBatch(const std::function<void()> &body)
{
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
    try {
        body();
        return true;
    } catch (const PlatformError &failure) {
        TraceError(where, QString::fromUtf8(failure.what()));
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
            QScopedValueRollback<bool> recovering(recovering_, true);
            for (Recordset *rs : {Data1.get(), Data2.get(), Data4.get(), Data5.get()}) {
                if (rs)
                    rs->cancelUpdate();
            }
            recoverAfterRollback();
        }
        const bool locked = failure.code() == ErrorCode::DatabaseLocked;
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

void Configure::recoverAfterRollback()
{
    // The rows are as they were before the batch; the data controls and the lists are read
    // again so that they show them.
    auto reread = [](Recordset &rs) {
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
        reread(*Data1);
        reread(*Data2);
        reread(*Data4);
        reread(*Data5);
        fillLineGrid();
        fillPodCombos();
        fillStudioCombos();
    });
    PodLineRefresh();
    AvailableLineRefresh();
    LineKappaRefresh();
}
