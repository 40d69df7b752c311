/*
 * Shows ten check boxes that edit the main window's log-field flags. Form_Load copies the flags
 * into the boxes, ExitLayout_Click copies the boxes back, and CancelLayout_Click closes without
 * writing. Both copies go through checks(), whose order ties each box to its flag.
 */
#include "console/data/logdataform.h"

#include "console/shell/cuebird.h"

#include "common/trace.h"

LogDataForm::LogDataForm(Cuebird &main) : Form(&main), m_main(main)
{
    setObjectName(QStringLiteral("LogDataForm"));
    setWindowTitle(QStringLiteral("Database Options"));
    // Has a parent, yet stands as a window of its own.
    setWindowFlag(Qt::Window);
    // Closing deletes the object, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing this window does not count towards quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFormSize(4080, 4710);

    Label1 = new ::Label(this, QStringLiteral("Label1"));
    Label1->move(240, 120, 3495, 255);
    Label1->setCaption(QStringLiteral("Please Check the Fields You want to store!"));
    // Holds the address of each member pointer so the loop can fill it in. The rows must keep the
    // same order as `names` below.
    const std::pair<CheckBox **, const char *> boxes[] = {
        {&CallerNameCheck, "Caller Name"},
        {&StreetAddressCheck, "Street Address"},
        {&CityCheck, "City"},
        {&StateCheck, "State"},
        {&ZipCodeCheck, "Zip Code"},
        {&PhoneNumberCheck, "Phone Number"},
        {&StationCheck, "Station"},
        {&BandCheck, "Gender"},
        {&CommentsCheck, "Comments"},
        {&UserCheck, "User"},
    };
    const char *names[] = {"CallerNameCheck", "StreetAddressCheck", "CityCheck",    "StateCheck",
                           "ZipCodeCheck",    "PhoneNumberCheck",   "StationCheck", "BandCheck",
                           "CommentsCheck",   "UserCheck"};
    for (int i = 0; i < 10; ++i) {
        auto *box = new CheckBox(this, QString::fromLatin1(names[i]));
        // The last box (i = 9) starts at 3180 and ends at 3435, just above the buttons at 3600.
        box->move(600, 480 + 300 * i, 2895, 255);
        box->setCaption(QString::fromLatin1(boxes[i].second));
        *boxes[i].first = box;
    }
    ExitLayout = new CommandButton(this, QStringLiteral("ExitLayout"));
    ExitLayout->move(360, 3600, 1455, 435);
    ExitLayout->setCaption(QStringLiteral("E&xit"));
    CancelLayout = new CommandButton(this, QStringLiteral("CancelLayout"));
    CancelLayout->move(2160, 3600, 1455, 435);
    CancelLayout->setCaption(QStringLiteral("&Cancel"));
    connect(ExitLayout, &Control::click, this, &LogDataForm::ExitLayout_Click);
    connect(CancelLayout, &Control::click, this, &LogDataForm::CancelLayout_Click);
}

LogDataForm::~LogDataForm() = default;

// A box's index here is its flag's number less one, so a reordering would store ticks under other
// fields.
std::array<CheckBox *, 10> LogDataForm::checks() const
{
    return {CallerNameCheck,  StreetAddressCheck, CityCheck, StateCheck,    ZipCodeCheck,
            PhoneNumberCheck, StationCheck,       BandCheck, CommentsCheck, UserCheck};
}

void LogDataForm::Form_Load()
{
    RunTraced("LogDataForm_Form_Load", [&] {
        const std::array<CheckBox *, 10> boxes = checks();
        // Flags count from 1: box 0 (Caller Name) goes with flag 1, box 9 (User) with flag 10.
        for (int i = 0; i < 10; ++i)
            boxes[i]->setValue(m_main.state().LogFieldFlags[i + 1] ? 1 : 0);
    });
}

void LogDataForm::ExitLayout_Click()
{
    // Once the window is closing, a further press no longer rewrites the flags.
    if (m_unloading)
        return;
    RunTraced("LogDataForm_ExitLayout_Click", [&] {
        const std::array<CheckBox *, 10> boxes = checks();
        // A greyed box (2) is not ticked.
        for (int i = 0; i < 10; ++i)
            m_main.state().LogFieldFlags[i + 1] = boxes[i]->value() == 1;
        unload();
    });
}

void LogDataForm::CancelLayout_Click()
{
    unload();
}

void LogDataForm::unload()
{
    if (m_unloading)
        return;
    // Set before close(), so a call arriving during the close returns at once.
    m_unloading = true;
    close();
}
