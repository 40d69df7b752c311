// The access-rights editor's window, its tabs of check boxes and the bits they stand for.
#include "server/admin/securitydata.h"

#include "server/admin/userwidgets.h"
#include "server/service/userlookups.h"

#include "common/trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString InvalidArgument = QStringLiteral("Invalid procedure call or argument");

QListWidget *groupList(QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Unsorted, the list keeps the order in which entries were added, so one moved over stays at
    // the end.
    list->setSortingEnabled(false);
    return list;
}

} // namespace

// A caption's place decides which bit its box stands for: caption i becomes array[i], and
// character() and bit() work from that i. A caption put in between would shift the stored meaning
// of the boxes after it. The page has no parent until addTab takes it over.
QWidget *SecurityData::buildChecks(CheckArray &array, int firstCharacter,
                                   const QStringList &captions, void (SecurityData::*handler)(int))
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    array.firstCharacter = firstCharacter;
    // Up to 8 boxes stand in columns of 4, more in columns of 8, filled downwards.
    const int perColumn = captions.size() > 8 ? 8 : 4;
    for (int i = 1; i <= captions.size(); ++i) {
        auto *box = new QCheckBox(captions.at(i - 1), page);
        array.boxes.append(box);
        grid->addWidget(box, (i - 1) % perColumn, (i - 1) / perColumn);
    }
    grid->setRowStretch(perColumn, 1);
    // toggled also fires when code changes a box, so the handlers need LoadingChecks to tell a
    // loaded value from the user's change.
    for (int i = 1; i <= array.count(); ++i)
        connect(array[i], &QCheckBox::toggled, this, [this, handler, i] { (this->*handler)(i); });
    return page;
}

void SecurityData::buildControls()
{
    auto *groupLabel = new QLabel(QStringLiteral("Studio Group:"), this);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumWidth(220);

    SSTab1 = new QTabWidget(this);
    // The arrays' characters must not overlap: Menu1, Menu2 and Menu3 use 1, 3 and 5, Menu4 with
    // its 16 boxes uses 7 and 8, and ScreenCheck uses 11.
    SSTab1->addTab(buildChecks(ScreenCheck, 11,
                               {"Caller Data Entry Fields", "Flash Message", "Setup", "Dial",
                                "Disable Studio Group"},
                               &SecurityData::ScreenCheck_Click),
                   QStringLiteral("&General"));
    SSTab1->addTab(buildChecks(Menu1, 1,
                               {"About Cuebird", "Save Settings", "Database Path", "Show Database",
                                "Database Viewer", "Grey Screen", "Font", "Exit"},
                               &SecurityData::Menu1_Click),
                   QStringLiteral("&Options"));
    SSTab1->addTab(
        buildChecks(Menu2, 3,
                    {"Com 1", "Com 2", "Com 3", "Com 4", "Network", "TCP/IP Winsock", "On", "Off"},
                    &SecurityData::Menu2_Click),
        QStringLiteral("&Port"));
    SSTab1->addTab(buildChecks(Menu3, 5,
                               {"Com 1", "Com 2", "Com 3", "Com 4", "On", "Off", "20 Line Mode"},
                               &SecurityData::Menu3_Click),
                   QStringLiteral("&Switch Console Port"));
    SSTab1->addTab(
        buildChecks(Menu4, 7,
                    {"Log Data Option", "Display Data Option", "Automatic Data Entry on Answer",
                     "Passive", "(Force Passive On)", "(Force Passive Off)", "Mode", "Talent",
                     "Producer", "Mitel", "Phone 1", "Phone 2", "Enable Remote Next",
                     "Disable Next Bar", "Interface Line Numbers", "Studio Group Line Numbers"},
                    &SecurityData::Menu4_Click),
        QStringLiteral("&Configuration"));
    // The opening state, the first four "&General" boxes ticked and all others clear, is
    // nobody's change.
    for (int i = 1; i <= 4; ++i) {
        // LoadingChecks is still false here, so an unblocked toggled would run ScreenCheck_Click
        // and set RightsChanged.
        const QSignalBlocker quiet(ScreenCheck[i]);
        ScreenCheck[i]->setChecked(true);
    }
    // These two show what a loaded value sets and store it again as shown.
    Menu2[5]->setEnabled(false);
    ScreenCheck[5]->setEnabled(false);

    List1 = groupList(this);
    List2 = groupList(this);
    RemoveFrom = new QPushButton(QStringLiteral("------>"), this);
    AddTo = new QPushButton(QStringLiteral("<------"), this);
    SaveBlockList = new QPushButton(QStringLiteral("Sa&ve"), this);
    butSaveSecurity = new QPushButton(QStringLiteral("&Save"), this);
    Command1 = new QPushButton(QStringLiteral("E&xit"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(Combo1);
    top->addStretch();
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(RemoveFrom);
    moves->addWidget(AddTo);
    moves->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Allowed Studio Groups"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Blocked Studio Groups"), this), 0, 2);
    lists->addWidget(List1, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(List2, 1, 2);
    lists->addWidget(SaveBlockList, 2, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(butSaveSecurity);
    bottom->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(SSTab1);
    layout->addLayout(lists);
    layout->addLayout(bottom);
    resize(640, 560);

    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(RemoveFrom, &QPushButton::clicked, this, &SecurityData::RemoveFrom_Click);
    connect(AddTo, &QPushButton::clicked, this, &SecurityData::AddTo_Click);
    connect(SaveBlockList, &QPushButton::clicked, this, &SecurityData::SaveBlockList_Click);
    connect(butSaveSecurity, &QPushButton::clicked, this, &SecurityData::butSaveSecurity_Click);
    connect(Command1, &QPushButton::clicked, this, &SecurityData::Command1_Click);
    new EnterKeyPreview(this, [this] { Command1_Click(); });
}

// SetChecks and BuildAccessRights both walk this list, so an array left out of it would be neither
// shown nor stored.
QList<const CheckArray *> SecurityData::arrays() const
{
    return {&Menu1, &Menu2, &Menu3, &Menu4, &ScreenCheck};
}

// Bit 1 is the lowest. For 'A', which is 65 or 64 + 1, bits 1 and 7 give 1 and the others 0. A bit
// number outside 1 to 8 is traced and reads as clear.
qint16 SecurityData::GetBit(char MyByte, qint16 MyBit)
{
    if (MyBit < 1 || MyBit > 8) {
        TraceError("SecurityData_GetBit", InvalidArgument);
        return 0;
    }
    return (quint8(MyByte) >> (MyBit - 1)) & 1;
}

// The weight of a bit in its character: bit 1 gives 1, bit 4 gives 8, bit 8 gives 128. Other
// numbers give 0 without a trace.
qint16 SecurityData::GetBitAdd(qint16 ABit)
{
    return ABit >= 1 && ABit <= 8 ? qint16(1 << (ABit - 1)) : 0;
}

// Returns a changed copy, so the caller must take the result. MyByte counts from 1 and must lie
// within the word, which is never lengthened; after a bad argument the word comes back unchanged.
QByteArray SecurityData::AddBit(const QByteArray &MyWord, qint16 MyByte, qint16 MyBit,
                                qint16 MyValue)
{
    if (MyByte < 1 || MyByte > MyWord.size() || MyBit < 1 || MyBit > 8 ||
        (MyValue != 0 && MyValue != 1)) {
        TraceError("SecurityData_AddBit", InvalidArgument);
        return MyWord;
    }
    const char current = MyWord.at(MyByte - 1);
    // The step below adds or subtracts the bit's weight, which is right only when the bit really
    // changes. Adding 4 for bit 3 to a character that is already 4 would give 8, which is bit 4.
    if (GetBit(current, MyBit) == MyValue)
        return MyWord;
    QByteArray word = MyWord;
    const int change = MyValue == 1 ? GetBitAdd(MyBit) : -GetBitAdd(MyBit);
    word[MyByte - 1] = char(quint8(current) + change);
    return word;
}

void SecurityData::SetChecks(const QByteArray &AWord)
{
    LoadingChecks = true;
    // Released however the filling ends, or the user's changes would stop counting.
    const auto release = qScopeGuard([this] { LoadingChecks = false; });
    RunTraced("SecurityData_SetChecks", [&] {
        for (const CheckArray *array : arrays()) {
            // Rising order settles a value with both Menu4 bits 5 and 6 set: box 6 is ticked last,
            // and Menu4_Click then clears box 5.
            for (int i = 1; i <= array->count(); ++i) {
                // A blank is 32, which has only bit 6 set. An empty value therefore ticks box 6 of
                // each Menu array and box 14 of Menu4, but no ScreenCheck box, as that array ends
                // at 5.
                const int position = array->character(i);
                // Characters missing from a short value read as blanks.
                const char code = position <= AWord.size() ? AWord.at(position - 1) : ' ';
                (*array)[i]->setChecked(GetBit(code, qint16(CheckArray::bit(i))) == 1);
            }
        }
    });
}

QByteArray SecurityData::BuildAccessRights() const
{
    // Characters that no box stands for, such as 2, 4 and 6, stay zero whatever the loaded value
    // held. The length must reach 11, ScreenCheck's character, as AddBit does not write past the
    // end.
    QByteArray value(AccessRightsLength, '\0');
    for (const CheckArray *array : arrays()) {
        // Box 12 of Menu4, for example, is character 7 + 11 / 8 = 8 and bit 11 % 8 + 1 = 4.
        for (int i = 1; i <= array->count(); ++i)
            value = AddBit(value, qint16(array->character(i)), qint16(CheckArray::bit(i)),
                           (*array)[i]->isChecked() ? 1 : 0);
    }
    return value;
}

void SecurityData::Menu1_Click(int)
{
    if (!LoadingChecks)
        RightsChanged = true;
}

void SecurityData::Menu2_Click(int)
{
    if (!LoadingChecks)
        RightsChanged = true;
}

void SecurityData::Menu3_Click(int)
{
    if (!LoadingChecks)
        RightsChanged = true;
}

// Clearing the other box fires toggled and re-enters this handler with that box's Index; it is
// clear by then, so neither branch applies and the calls end there.
void SecurityData::Menu4_Click(int Index)
{
    RunTraced("SecurityData_Menu4_Click", [this, Index] {
        // "(Force Passive On)" and "(Force Passive Off)" exclude each other, also while a
        // value is being shown.
        if (Index == 5 && Menu4[5]->isChecked())
            Menu4[6]->setChecked(false);
        else if (Index == 6 && Menu4[6]->isChecked())
            Menu4[5]->setChecked(false);
        if (!LoadingChecks)
            RightsChanged = true;
    });
}

void SecurityData::ScreenCheck_Click(int)
{
    if (!LoadingChecks)
        RightsChanged = true;
}
