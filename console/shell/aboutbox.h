#pragma once

#include "console/forms/form.h"

class Label;

namespace cuebird {

// The console's About window, also its splash at start: the program's name, a line about it
// and its version, white on black. (In a namespace of the console's: the server has an About
// window of the same name, and test programs link both.) A click on it or on one of its texts
// closes it, and so does its losing the focus (as when the main window comes up after the
// start-up).
class AboutBox : public Form {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    Label *Label1 = nullptr;
    Label *Label2 = nullptr;
    Label *Label3 = nullptr;

    // Shows the window modeless, or brings it to the front when it is open.
    void showModeless();

    void Form_Click();
    void Label1_Click();
    void Label2_Click();
    void Label3_Click();
    void Form_LostFocus();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    bool m_wasActive = false;
};

} // namespace cuebird
