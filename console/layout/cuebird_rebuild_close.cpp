// The end of the screen rebuild: the clocks from their menus, the window fitted around a new
// skin, the captions, the window shown again, the resizer back on and the user's size back.
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

void Cuebird::closeRebuild(bool skinReloaded)
{
    ConsoleState &s = m_state;

    picShowTimeClock->setVisible(EventClockMenu->isChecked());
    picRealTimeClock->setVisible(TimeClockMenuItem->isChecked());
    if (DigiClock->isVisible() && DigiClock->isChecked()) {
        picRealTimeClock->setVisible(false);
        picShowTimeClock->setVisible(false);
        for (TextBox *digits : {CountDownTime2, StatusText2, RealTime2})
            digits->setVisible(true);
        CountDownTime2->zOrder(0);
        RealTime2->zOrder(0);
        StatusText2->zOrder(0);
        EventClockMenu->setEnabled(false);
        TimeClockMenuItem->setEnabled(false);
    }

    // The skin stage placed the lower panel before the layout put the rows in their places
    // (the shown-row pass may have stacked them at another scale): after every skin load,
    // not only a change of layout, the panel goes under the last shown row and the window
    // fits around it. The user's size comes back below unless the layout changed.
    if (skinReloaded) {
        placeLowerPanel();
        if (formState() == Form::Normal) {
            const double height =
                ScreenBottom->top() + ScreenBottom->height() + (Options->isVisible() ? 665 : 380);
            if (qAbs(formHeight() - height) > 50)
                setFormHeight(height);
            const double width = ScreenTop->width() + 90;
            if (qAbs(formWidth() - width) > 50)
                setFormWidth(width);
        }
    }

    SetLabels();

    if (s.StandbyShown)
        showAfterStandby();
    s.LaidOutRows = s.VisibleRows;
    SetPictureAutoOff();
    resizer().setOn(true);

    if (!s.SavedSizeApplied) {
        applySavedSize();
    } else {
        if (!s.SkinChanged && formState() == Form::Normal &&
            (qAbs(formHeight() - s.EntryHeight) > 50 || qAbs(formWidth() - s.EntryWidth) > 50)) {
            setFormHeight(s.EntryHeight);
            setFormWidth(s.EntryWidth);
        }
        setFormState(s.EntryWindowState);
    }

    SetEnabledDisabled();
    CheckTopSize();
    s.KeepWindowSize = false;
    SetFieldWidths();
    // The resizer scaled the headers with the window's change of root size while the layout
    // put the bands, and the labels in them, in their design places: the headers go back over
    // their columns.
    PlaceColumnHeaders();
}
