#pragma once

#include "console/forms/controls.h"
#include "console/forms/form.h"

#include <array>

class Cuebird;

// The log options window "Database Options": one check box per caller field, ticked for the
// fields the producer wants to store (the caller-data window offers only those). "E&xit" keeps
// the ticks as the log-field flags, "&Cancel" leaves the flags as they were; either unloads the
// window. Every showing starts from the flags and the user column's title as they are then.
class LogDataForm : public Form {
    Q_OBJECT
public:
    explicit LogDataForm(Cuebird &main);
    ~LogDataForm() override;

    ::Label *Label1 = nullptr;
    CheckBox *CallerNameCheck = nullptr;
    CheckBox *StreetAddressCheck = nullptr;
    CheckBox *CityCheck = nullptr;
    CheckBox *StateCheck = nullptr;
    CheckBox *ZipCodeCheck = nullptr;
    CheckBox *PhoneNumberCheck = nullptr;
    CheckBox *StationCheck = nullptr;
    CheckBox *BandCheck = nullptr;
    CheckBox *CommentsCheck = nullptr;
    CheckBox *UserCheck = nullptr;
    CommandButton *ExitLayout = nullptr;
    CommandButton *CancelLayout = nullptr;

    // Ticks each box whose log-field flag is set and clears the others.
    void Form_Load();
    void ExitLayout_Click();
    void CancelLayout_Click();

    // The ten boxes in flag order (0 Caller Name to 9 User).
    std::array<CheckBox *, 10> checks() const;

private:
    void unload();

    Cuebird &m_main;
    bool m_unloading = false;
};
