#pragma once

#include "console/forms/controls.h"
#include "console/forms/form.h"

class QRadioButton;

// The set-time window "Clock": the user types a 12-hour time through the entry mask, picks AM
// or PM and presses "&Start"; the main window then sets the PC clock's time of day (the date
// stays). Both ways out unload the window, so every opening starts from the design: an empty
// box and PM.
class Form3 : public Form {
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);
    ~Form3() override;

    Label *Label1 = nullptr;
    Label *Label2 = nullptr;
    Label *Label3 = nullptr;
    TextBox *Text1 = nullptr;
    QRadioButton *AM = nullptr;
    QRadioButton *PM = nullptr;
    CommandButton *Command3D1 = nullptr;
    CommandButton *Cancel5 = nullptr;

    // "&Start": reads the time and asks for the clock to be set, then unloads the window.
    void Command3D1_Click();
    // "&Cancel": unloads the window.
    void Cancel5_Click();
    // The entry mask of the time box; sets `KeyAscii` to 0 for every key it handles or refuses.
    void Text1_KeyPress(int &KeyAscii);
    // Enter on the AM button or on "&Start" starts.
    void AM_KeyPress(int &KeyAscii);
    void Command3D1_KeyPress(int &KeyAscii);

Q_SIGNALS:
    // "&Start" read `timeOfDay` (seconds after midnight) from the box and the AM/PM choice.
    void setTimeOfDay(int timeOfDay);
    // "&Start" could not read a time from `text` (the box's text with AM or PM).
    void timeNotRead(const QString &text);

private:
    void buildDesign();
    void unload();
    void putCaretAtEnd();

    bool m_unloading = false;
};
