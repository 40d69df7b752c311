// Which procedure each event of the main window's design runs.
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QTimer>

// Wires the signals of the main window's controls, timers and menu items to the Cuebird methods
// that handle them. Small local tables pair a control with its handlers, and loops turn the
// entries into connections. connectLayoutEvents does the window-wide part, then calls
// connectForwarders for what lies on the buttons and connectRowEvents for the rows already
// present; createRow calls connectRowEvents for a row made later. Connections add up rather than
// replace one another, so wiring the same control twice would run its handlers twice per event.
void Cuebird::connectLayoutEvents()
{
    // One button with its four handlers, held as member pointers so that a single loop can connect
    // them all. The parameter lists must fit the Control signals, which connect checks when the
    // code is built.
    struct Button {
        PictureBox *box;
        void (Cuebird::*down)(int, int, double, double);
        void (Cuebird::*up)(int, int, double, double);
        void (Cuebird::*click)();
        void (Cuebird::*change)();
    };
    const Button buttons[] = {
        {NextButton, &Cuebird::NextButton_MouseDown, &Cuebird::NextButton_MouseUp,
         &Cuebird::NextButton_Click, &Cuebird::NextButton_Change},
        {NextToConfButton, &Cuebird::NextToConfButton_MouseDown, &Cuebird::NextToConfButton_MouseUp,
         &Cuebird::NextToConfButton_Click, &Cuebird::NextToConfButton_Change},
        {Dial, &Cuebird::Dial_MouseDown, &Cuebird::Dial_MouseUp, &Cuebird::Dial_Click,
         &Cuebird::Dial_Change},
        {Hold1, &Cuebird::Hold1_MouseDown, &Cuebird::Hold1_MouseUp, &Cuebird::Hold1_Click,
         &Cuebird::Hold1_Change},
        {Drop1, &Cuebird::Drop1_MouseDown, &Cuebird::Drop1_MouseUp, &Cuebird::Drop1_Click,
         &Cuebird::Drop1_Change},
        {Hold2, &Cuebird::Hold2_MouseDown, &Cuebird::Hold2_MouseUp, &Cuebird::Hold2_Click,
         &Cuebird::Hold2_Change},
        {Drop2, &Cuebird::Drop2_MouseDown, &Cuebird::Drop2_MouseUp, &Cuebird::Drop2_Click,
         &Cuebird::Drop2_Change},
        {OptionsButton, &Cuebird::OptionsButton_MouseDown, &Cuebird::OptionsButton_MouseUp,
         &Cuebird::OptionsButton_Click, &Cuebird::OptionsButton_Change},
    };
    // The pointers are read while connecting, so the table may end with this method.
    for (const Button &b : buttons) {
        connect(b.box, &Control::mouseDown, this, b.down);
        connect(b.box, &Control::mouseUp, this, b.up);
        connect(b.box, &Control::click, this, b.click);
        connect(b.box, &Control::change, this, b.change);
    }
    connect(RedClock, &Control::change, this, &Cuebird::RedClock_Change);
    // The handler copies the panel's new picture to its image twin, sends the twin to the back and
    // arms ZorderTimer to repeat that last step.
    connect(ScreenTop, &Control::change, this, &Cuebird::ScreenTop_Change);
    connect(ScreenBottom, &Control::change, this, &Cuebird::ScreenBottom_Change);
    // A repeating timer, yet one arming gives one pass: ZorderTimer_Timer disarms it as its first
    // step.
    ZorderTimer->setSingleShot(false);
    connect(ZorderTimer, &QTimer::timeout, this, &Cuebird::ZorderTimer_Timer);
    // The profile's window size waits for the window to show; the inscriptions move once.
    SetStateTimer->setSingleShot(false);
    connect(SetStateTimer, &QTimer::timeout, this, &Cuebird::SetStateTimer_Timer);
    LabelMoveTimer->setSingleShot(true);
    connect(LabelMoveTimer, &QTimer::timeout, this, &Cuebird::LabelMoveTimer_Timer);

    setUpColumns();
    connectForwarders();
    // Covers the rows that exist now. Rows the rebuild adds later are wired at the end of
    // createRow, so they must not be wired here as well.
    for (int i : DataRow.indexes())
        connectRowEvents(i);

    connect(FontMenuItem, &MenuItem::click, this, &Cuebird::FontMenuItem_Click);
    connect(ResetCuebirdSize, &MenuItem::click, this, &Cuebird::ResetCuebirdSize_Click);
    // The handler turns the check mark over itself, so the click has to arrive with the mark still
    // in its old state: found unchecked, it is checked and the grey pictures go up.
    connect(GreyScreenOption, &MenuItem::click, this, &Cuebird::GreyScreenOption_Click);
}

// The captions, inscriptions and image twins lying on a button pass their presses on to it,
// as a left-button press at its corner, and a release also runs the button's click action.
// They act only while the button is enabled: a forwarded press must not reach an action that
// the button itself would refuse.
void Cuebird::connectForwarders()
{
    // The source is a plain Control because both labels and images forward; the button is kept for
    // its enabled state.
    struct Forwarder {
        Control *source;
        PictureBox *button;
        void (Cuebird::*down)(int, int, double, double);
        void (Cuebird::*up)(int, int, double, double);
        void (Cuebird::*click)();
    };
    // Two entries per button, its inscription and its image, so eight buttons give sixteen. The
    // handlers named here must match those in the buttons table, or a press on the inscription
    // would act differently from one on the bare button.
    const Forwarder forwarders[] = {
        {CenterLabel1, NextButton, &Cuebird::NextButton_MouseDown, &Cuebird::NextButton_MouseUp,
         &Cuebird::NextButton_Click},
        {NextButtonImage, NextButton, &Cuebird::NextButton_MouseDown, &Cuebird::NextButton_MouseUp,
         &Cuebird::NextButton_Click},
        {CenterLabel2, NextToConfButton, &Cuebird::NextToConfButton_MouseDown,
         &Cuebird::NextToConfButton_MouseUp, &Cuebird::NextToConfButton_Click},
        {NextToConfButtonImage, NextToConfButton, &Cuebird::NextToConfButton_MouseDown,
         &Cuebird::NextToConfButton_MouseUp, &Cuebird::NextToConfButton_Click},
        {CenterLabel3, Dial, &Cuebird::Dial_MouseDown, &Cuebird::Dial_MouseUp,
         &Cuebird::Dial_Click},
        {DialImage, Dial, &Cuebird::Dial_MouseDown, &Cuebird::Dial_MouseUp, &Cuebird::Dial_Click},
        {Hold1Label, Hold1, &Cuebird::Hold1_MouseDown, &Cuebird::Hold1_MouseUp,
         &Cuebird::Hold1_Click},
        {Hold1Image, Hold1, &Cuebird::Hold1_MouseDown, &Cuebird::Hold1_MouseUp,
         &Cuebird::Hold1_Click},
        {Drop1Label, Drop1, &Cuebird::Drop1_MouseDown, &Cuebird::Drop1_MouseUp,
         &Cuebird::Drop1_Click},
        {Drop1Image, Drop1, &Cuebird::Drop1_MouseDown, &Cuebird::Drop1_MouseUp,
         &Cuebird::Drop1_Click},
        {Hold2Label, Hold2, &Cuebird::Hold2_MouseDown, &Cuebird::Hold2_MouseUp,
         &Cuebird::Hold2_Click},
        {Hold2Image, Hold2, &Cuebird::Hold2_MouseDown, &Cuebird::Hold2_MouseUp,
         &Cuebird::Hold2_Click},
        {Drop2Label, Drop2, &Cuebird::Drop2_MouseDown, &Cuebird::Drop2_MouseUp,
         &Cuebird::Drop2_Click},
        {Drop2Image, Drop2, &Cuebird::Drop2_MouseDown, &Cuebird::Drop2_MouseUp,
         &Cuebird::Drop2_Click},
        {SetupLabel, OptionsButton, &Cuebird::OptionsButton_MouseDown,
         &Cuebird::OptionsButton_MouseUp, &Cuebird::OptionsButton_Click},
        {OptionsButtonImage, OptionsButton, &Cuebird::OptionsButton_MouseDown,
         &Cuebird::OptionsButton_MouseUp, &Cuebird::OptionsButton_Click},
    };
    for (const Forwarder &f : forwarders) {
        // The entry is captured by copy, since the table is gone by the time a press arrives. The
        // handler is called directly, so the button's own mouseDown signal is not raised.
        connect(f.source, &Control::mouseDown, this, [this, f](int, int, double, double) {
            if (f.button->isEnabled())
                (this->*f.down)(1, 0, 0, 0);
        });
        // The enabled state is tested afresh at the release: a button disabled since the press
        // gets neither the release nor the click. Otherwise the release handler runs before the
        // click handler.
        connect(f.source, &Control::mouseUp, this, [this, f](int, int, double, double) {
            if (!f.button->isEnabled())
                return;
            (this->*f.up)(1, 0, 0, 0);
            (this->*f.click)();
        });
    }
}

// Row i's band, twin, keys and icons must be loaded before this runs. The signals carry no row
// number, so the lambdas hold i and hand it to handlers that serve every row.
void Cuebird::connectRowEvents(int i)
{
    connectLineFieldEvents(i);
    PictureBox *band = DataRow(i);
    connect(band, &Control::change, this, [this, i] { DataRow_Change(i); });
    connect(band, &Control::dblClick, this, [this, i] { DataRow_DblClick(i); });
    // The band's twin covers it: its double-click is the band's.
    connect(DataRowImage(i), &Control::dblClick, this, [this, i] { DataRow_DblClick(i); });

    // The keys pass on the real mouse button, shift state and position, unlike the icons below,
    // which send a fixed 1, 0, 0, 0.
    ImageControl *key1 = OnKappa1(i);
    connect(key1, &Control::mouseDown, this,
            [this, i](int b, int s, double x, double y) { OnKappa1_MouseDown(i, b, s, x, y); });
    connect(key1, &Control::mouseUp, this,
            [this, i](int b, int s, double x, double y) { OnKappa1_MouseUp(i, b, s, x, y); });
    connect(key1, &Control::click, this, [this, i] { OnKappa1_Click(i); });
    ImageControl *key2 = OnKappa2(i);
    connect(key2, &Control::mouseDown, this,
            [this, i](int b, int s, double x, double y) { OnKappa2_MouseDown(i, b, s, x, y); });
    connect(key2, &Control::mouseUp, this,
            [this, i](int b, int s, double x, double y) { OnKappa2_MouseUp(i, b, s, x, y); });
    connect(key2, &Control::click, this, [this, i] { OnKappa2_Click(i); });

    // A caller icon passes its presses on to the key under it, while that key is enabled and
    // its row shown. While the mouse is held on an icon the blink leaves the row's icons alone:
    // an icon hidden under the mouse would lose the release, and with it the click.
    struct IconKey {
        ImageControl *icon;
        ImageControl *key;
        void (Cuebird::*down)(int, int, int, double, double);
        void (Cuebird::*up)(int, int, int, double, double);
        void (Cuebird::*click)(int);
    };
    const IconKey iconKeys[] = {
        {CIcon1(i), key1, &Cuebird::OnKappa1_MouseDown, &Cuebird::OnKappa1_MouseUp,
         &Cuebird::OnKappa1_Click},
        {CIcon2(i), key2, &Cuebird::OnKappa2_MouseDown, &Cuebird::OnKappa2_MouseUp,
         &Cuebird::OnKappa2_Click},
    };
    // Both icons of a row store the same row number: a press on either icon of row 4 sets
    // m_iconHeldByMouse to 4.
    for (const IconKey &k : iconKeys) {
        connect(k.icon, &Control::mouseDown, this, [this, i, k](int, int, double, double) {
            if (!k.key->isEnabled() || !rowShown(i))
                return;
            // Set only once the press is accepted, and before the key's handler runs, so the hold
            // is already in force during that handler.
            m_iconHeldByMouse = i;
            (this->*k.down)(i, 1, 0, 0, 0);
        });
        connect(k.icon, &Control::mouseUp, this, [this, i, k](int, int, double, double) {
            // Cleared ahead of the test, so the hold also ends when the key was disabled or the
            // row hidden during the press. Rows count from 0, which leaves -1 free to mean none.
            m_iconHeldByMouse = -1;
            if (!k.key->isEnabled() || !rowShown(i))
                return;
            (this->*k.up)(i, 1, 0, 0, 0);
            (this->*k.click)(i);
        });
    }
}
