// The visible-rows pass: the lines-shown boxes turned into rows stacked from the top, the lower
// panel under the last of them and the window's height fitted; and the picture auto-size
// switch that goes with every change of the window's root size.
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/layout/standby.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/numbers.h"

void Cuebird::RefreshVisibleRows()
{
    ConsoleState &s = m_state;
    bool hidWindow = false;
    const bool done = RunTraced("TextWrit_RefreshVisibleRows", [&] {
        DisplayOptionForm &options = displayOptionForm();
        const int lines = qMin<int>(s.NumLines, 20);
        bool reframed = false;
        double H0 = 0;
        double W0 = 0;
        int S0 = Form::Normal;
        if (resizer().isOn()) {
            int shown = 0;
            for (int i = 0; i < lines; ++i)
                if (options.LineCheck(i)->value() == 1)
                    ++shown;
            if (shown != s.VisibleRows) {
                H0 = toInt16(formHeight()).value_or(0);
                W0 = toInt16(formWidth()).value_or(0);
                S0 = formState();
                if (isVisible()) {
                    if (formState() != Form::Normal)
                        setFormState(Form::Normal);
                    hide();
                    standby().showOver(*this);
                    hidWindow = true;
                }
                SetToRoot(0);
                resizer().setOn(false);
                SetPictureAutoOn();
                reframed = true;
            }
        }

        int j = 0;
        for (int i = 0; i < lines; ++i) {
            if (options.LineCheck(i)->value() == 1) {
                s.LastShownLine = qint16(i);
                const double top = s.RowTop.value(j) * scaleY();
                OnKappa1(i)->setTop(top);
                OnKappa2(i)->setTop(s.RowTop.value(j) * scaleY());
                DataRow(i)->setTop(s.RowTop.value(j) * scaleY());
                CIcon1(i)->setTop(OnKappa1(i)->top() + OnKappa1(i)->height() * 120.0 / 315.0);
                CIcon2(i)->setTop(OnKappa2(i)->top() + OnKappa2(i)->height() * 120.0 / 315.0);
                OnKappa1(i)->setVisible(true);
                OnKappa2(i)->setVisible(true);
                DataRow(i)->setVisible(true);
                // The icons the display showed while the row was hidden come back with it.
                showRowIcons(i);
                DataRow(i)->zOrder(1);
                DataRowImage(i)->zOrder(1);
                OnKappa1(i)->zOrder(0);
                OnKappa2(i)->zOrder(0);
                CIcon1(i)->zOrder(0);
                CIcon2(i)->zOrder(0);
                ++j;
            } else {
                OnKappa1(i)->setVisible(false);
                OnKappa2(i)->setVisible(false);
                DataRow(i)->setVisible(false);
                // Its icons go with it: left standing they would lie over the next row's keys.
                hideRowIcons(i);
            }
        }
        // The panel's picture stays behind the bands it carries.
        ScreenTopImage->zOrder(1);
        s.VisibleRows = qint16(j);

        const PictureBox *last = DataRow(s.LastShownLine);
        ScreenBottom->setTop(last->top() + last->height() - 10);

        if (formState() != Form::Maximized) {
            const double fitted =
                ScreenBottom->top() + ScreenBottom->height() + (Options->isVisible() ? 665 : 380);
            if (qAbs(formHeight() - fitted) > 50)
                setFormHeight(fitted);
        }

        if (reframed) {
            SetPictureAutoOff();
            resizer().setOn(true);
            if (formState() != Form::Maximized &&
                (qAbs(formHeight() - H0) > 50 || qAbs(formWidth() - W0) > 50)) {
                setFormHeight(H0);
                setFormWidth(W0);
                setFormState(S0);
            }
        }
        if (hidWindow) {
            show();
            standby().hide();
        }
    });
    // A failure after the window was hidden still gives it back.
    if (!done && hidWindow) {
        show();
        standby().hide();
    }
}

namespace {

// Each skinned picture box of the main window with the image twin inside it that carries its
// picture, in the order the switch walks them; a null box is an image on its own.
template <class Each> void forEachPictured(Cuebird &w, Each each)
{
    each(w.picRealTimeClock, w.imgTimeClock);
    each(w.picShowTimeClock, w.imgShowClock);
    each(nullptr, w.LowCover);
    for (int i : w.DataRow.indexes())
        each(w.DataRow(i), w.DataRowImage.get(i));
    each(w.Dial, w.DialImage);
    each(w.Drop1, w.Drop1Image);
    each(w.Drop2, w.Drop2Image);
    each(w.Hold1, w.Hold1Image);
    each(w.Hold2, w.Hold2Image);
    each(w.NextButton, w.NextButtonImage);
    each(w.NextToConfButton, w.NextToConfButtonImage);
    each(w.OptionsButton, w.OptionsButtonImage);
    each(w.RedClock, w.RedClockImage);
    each(w.ScreenBottom, w.ScreenBottomImage);
    each(w.ScreenTop, w.ScreenTopImage);
    for (ControlArray<ImageControl> *images : {&w.OnKappa1, &w.OnKappa2, &w.CIcon1, &w.CIcon2})
        for (ImageControl *image : images->elements())
            each(nullptr, image);
}

} // namespace

namespace {

bool holds(const Control *box, const Control *c)
{
    for (const Control *up = c->container(); up; up = up->container())
        if (up == box)
            return true;
    return false;
}

// A picture box that takes its picture's size again: what it holds keeps its place in it, as
// the resizer had scaled both together.
void takePictureSize(Form &form, PictureBox *box)
{
    const double width = box->width();
    const double height = box->height();
    box->setAutoSize(true);
    if (width <= 0 || height <= 0 || (box->width() == width && box->height() == height))
        return;
    const double rx = box->width() / width;
    const double ry = box->height() / height;
    for (Control *c : form.controls())
        if (holds(box, c))
            c->scaleBy(rx, ry);
}

} // namespace

// Picture boxes take their pictures' sizes and the twins their pictures' own: the layouts are
// built on the pictures' design extents.
void Cuebird::SetPictureAutoOn()
{
    RunTraced("TextWrit_SetPictureAutoOn", [&] {
        forEachPictured(*this, [this](PictureBox *box, ImageControl *image) {
            // The panels change their skins with the screen: what they hold is placed by the
            // layouts for the new root size instead.
            if (box) {
                if (box == ScreenTop || box == ScreenBottom)
                    box->setAutoSize(true);
                else
                    takePictureSize(*this, box);
            }
            if (image)
                image->setStretch(false);
        });
    });
}

// Picture boxes keep their sizes and the twins stretch their pictures to theirs, so the skin
// scales with the window.
void Cuebird::SetPictureAutoOff()
{
    RunTraced("TextWrit_SetPictureAutoOff", [&] {
        forEachPictured(*this, [](PictureBox *box, ImageControl *image) {
            if (box)
                box->setAutoSize(false);
            if (image)
                image->setStretch(true);
        });
    });
}
