/*
 * Lets the operator choose which lines to remove and hands the choice to the configuration editor.
 * Form_Load proposes the editor's selected line and fills both combos from the Lines table; the
 * radio buttons switch the range on or off, and the combo handlers keep its end from lying before
 * its start. On exit the mode, and for a range its bounds, are stored in the editor before
 * RemoveLinesRoutine is called. The editor is also the parent, so it outlives the dialog.
 */
#include "server/admin/removeform.h"

#include "server/admin/configure.h"
#include "server/admin/configure_widgets.h"
#include "server/engine/configfields.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A combo's text as a line number; anything but a whole 16-bit number is refused.
int wholeNumber(const QString &text)
{
    // Blanks around the number are allowed, so " 12 " gives 12, while "12a" and an empty text fail
    // the conversion. 40000 converts but is refused by the 16-bit range check.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < -32768 || value > 32767)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Type mismatch"));
    return value;
}
} // namespace

RemoveForm::RemoveForm(Configure *editor) : QWidget(editor, Qt::Window), editor_(editor)
{
    setObjectName(QStringLiteral("RemoveForm"));
    setWindowTitle(QStringLiteral("Remove"));
    setAttribute(Qt::WA_DeleteOnClose);

    SingleLine = new QRadioButton(QStringLiteral("Remove Line"), this);
    MultLine = new QRadioButton(QStringLiteral("Remove Lines"), this);
    RemoveAll = new QRadioButton(QStringLiteral("Remove All"), this);
    DBCombo1 = new QComboBox(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    Label1 = new QLabel(QStringLiteral("To"), this);
    // The end of a range may be typed as well as chosen.
    DBCombo2 = new QComboBox(this);
    DBCombo2->setObjectName(QStringLiteral("DBCombo2"));
    DBCombo2->setEditable(true);
    // A typed number stays in the edit field only and is not added to the list of existing lines.
    DBCombo2->setInsertPolicy(QComboBox::NoInsert);
    DBCombo2->setValidator(new QIntValidator(-32768, 32767, DBCombo2));
    RemoveExit = new QPushButton(QStringLiteral("E&xit"), this);
    RemoveCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SingleLine);
    layout->addWidget(MultLine);
    auto *range = new QHBoxLayout;
    range->addWidget(DBCombo1);
    range->addWidget(Label1);
    range->addWidget(DBCombo2);
    layout->addLayout(range);
    layout->addWidget(RemoveAll);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RemoveExit);
    buttons->addWidget(RemoveCancel);
    layout->addLayout(buttons);

    connect(SingleLine, &QRadioButton::clicked, this, &RemoveForm::SingleLine_Click);
    connect(MultLine, &QRadioButton::clicked, this, &RemoveForm::MultLine_Click);
    connect(RemoveAll, &QRadioButton::clicked, this, &RemoveForm::RemoveAll_Click);
    // activated reports choices made by the user, so filling the combos in Form_Load does not run
    // the handlers.
    connect(DBCombo1, &QComboBox::activated, this, &RemoveForm::DBCombo1_Click);
    connect(DBCombo2, &QComboBox::activated, this, &RemoveForm::DBCombo2_Click);
    // Typed text is checked when editing ends, not at each key; otherwise the 1 of a 12 being
    // typed could already be replaced by the first line's number.
    connect(DBCombo2->lineEdit(), &QLineEdit::editingFinished, this, &RemoveForm::DBCombo2_Click);
    connect(RemoveExit, &QPushButton::clicked, this, &RemoveForm::RemoveExit_Click);
    connect(RemoveCancel, &QPushButton::clicked, this, &RemoveForm::RemoveCancel_Click);
}

RemoveForm::~RemoveForm() = default;

void RemoveForm::Form_Load()
{
    RunTraced("RemoveForm_Form_Load", [this] {
        const QString selected = QString::number(editor_->SelectedLine);
        // Checking the button from code emits no clicked signal, so SingleLine_Click does not run;
        // that is why the range is disabled explicitly at the end.
        SingleLine->setChecked(true);
        SingleLine->setText(QStringLiteral("Remove Line ") + selected);
        DBCombo1->clear();
        DBCombo2->clear();
        Data1 = std::make_unique<Recordset>(*editor_->database(), QStringLiteral("Lines"));
        for (; !Data1->eof(); Data1->moveNext()) {
            const QString number =
                QString::number(IntegerField(*Data1, QStringLiteral("Line Number")));
            DBCombo1->addItem(number);
            DBCombo2->addItem(number);
        }
        // If the selected line is not in the table, the first combo shows no entry, while the
        // editable second one still shows the number.
        selectComboText(DBCombo1, selected);
        DBCombo2->setEditText(selected);
        enableRange(false);
    });
}

void RemoveForm::enableRange(bool on)
{
    DBCombo1->setEnabled(on);
    DBCombo2->setEnabled(on);
}

void RemoveForm::SingleLine_Click()
{
    RunTraced("RemoveForm_SingleLine_Click", [this] { enableRange(false); });
}

void RemoveForm::MultLine_Click()
{
    enableRange(true);
}

void RemoveForm::RemoveAll_Click()
{
    enableRange(false);
}

void RemoveForm::DBCombo1_Click()
{
    // The range never runs backwards: a first line above the last one takes the last along.
    RunTraced("RemoveForm_DBCombo1_Click", [this] {
        // With 8 as first and 5 as last line, the last becomes 8; with 3 and 5 nothing changes.
        // The comparison is by number because as text "10" would sort before "9".
        if (leadingNumber(DBCombo1->currentText()) > leadingNumber(DBCombo2->currentText()))
            DBCombo2->setEditText(DBCombo1->currentText());
    });
}

void RemoveForm::DBCombo2_Click()
{
    RunTraced("RemoveForm_DBCombo2_Click", [this] {
        // The correction goes the same way when the end was changed: typing 2 while the range
        // starts at 6 turns the 2 into 6. The first line is not moved.
        if (leadingNumber(DBCombo1->currentText()) > leadingNumber(DBCombo2->currentText()))
            DBCombo2->setEditText(DBCombo1->currentText());
    });
}

void RemoveForm::RemoveExit_Click()
{
    const bool chosen = RunTraced("RemoveForm_RemoveExit_Click", [this] {
        if (MultLine->isChecked()) {
            // Both ends are converted before the editor is touched, so a refused one leaves its
            // mode and bounds as they were.
            const int from = wholeNumber(DBCombo1->currentText());
            const int to = wholeNumber(DBCombo2->currentText());
            editor_->RemoveMode = 1;
            editor_->RemoveFromLine = from;
            editor_->RemoveToLine = to;
        } else if (RemoveAll->isChecked()) {
            editor_->RemoveMode = 2;
        } else {
            // Mode 0 covers the single line; the dialog passes no line number with it and leaves
            // the bounds alone.
            editor_->RemoveMode = 0;
        }
    });
    // A range that is not made of whole numbers removes nothing; the dialog stays open.
    if (!chosen)
        return;
    editor_->RemoveLinesRoutine();
    close();
}

void RemoveForm::RemoveCancel_Click()
{
    close();
}
