// The picture buttons' pressed and released looks, the image twins that follow their faces,
// and the double-click on a row band.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"

namespace {

// A caption moves this far right and down while its button is held, at design scale.
constexpr double PressOffset = 15;

} // namespace

// The ratio of the window's present outer width to its root width: a root of 4800 and a window of
// 7200 give 1.5. A missing or zero root throws, because a floating-point division by zero would
// otherwise yield an infinite or undefined factor that ends up in the caption positions.
double Cuebird::scaleX() const
{
    const std::optional<qint16> root = GetRootWidth();
    if (!root || *root == 0)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Division by zero"));
    return formWidth() / *root;
}

// The vertical counterpart, taken from the heights alone, so a window stretched in one direction
// only moves captions by different amounts across and down.
double Cuebird::scaleY() const
{
    const std::optional<qint16> root = GetRootHeigt();
    if (!root || *root == 0)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Division by zero"));
    return formHeight() / *root;
}

// True only while both hold the same shared image; equal pixels from separate loads do not match.
// Two empty pictures do match.
bool Cuebird::shows(const PictureBox *button, const ImageControl *holder) const
{
    return button->picture() == holder->picture();
}

// The shift is relative to where the caption stands now, so two presses without a release between
// them move it twice. The release methods undo it by setting a fixed rest position instead of
// subtracting the offset. At a scale of 1.5 the caption moves 22.5 twips.
void Cuebird::pressCaption(Control *caption)
{
    caption->setLeft(caption->left() + PressOffset * scaleX());
    caption->setTop(caption->top() + PressOffset * scaleY());
}

// ---- The three call buttons

void Cuebird::pressCallButton(PictureBox *button, Control *caption)
{
    // The number of visible rows picks the face family: 18 rows take the Center1 face, 19 rows the
    // ButtonRight one. Any count outside 1 to 20 leaves the picture alone, yet the caption still
    // moves.
    const qint16 rows = m_state.VisibleRows;
    if (rows >= 1 && rows <= 18)
        button->setPicture(Center1Down->picture());
    else if (rows == 19 || rows == 20)
        button->setPicture(ButtonRightDown->picture());
    pressCaption(caption);
}

// Puts the caption back at its rest place and the button back to its released face. `restLeft` is
// in design twips and is scaled here: 120 at a scale of 1.5 becomes 180. `captionFirst` only sets
// the order of the two steps; it shows when a scale factor throws, since the face is then still
// unchanged with true and already changed with false.
void Cuebird::releaseCallButton(PictureBox *button, Control *caption, double restLeft,
                                bool captionFirst)
{
    // The scale is read at release, so a window resized while the button was held still gets the
    // caption place that fits its new size.
    auto rest = [&] {
        caption->setLeft(restLeft * scaleX());
        caption->setTop(75 * scaleY());
    };
    if (captionFirst)
        rest();
    // The count is read afresh rather than remembered from the press: if it went from 18 to 19
    // meanwhile, the button is released into the ButtonRight family.
    const qint16 rows = m_state.VisibleRows;
    if (rows >= 1 && rows <= 18)
        button->setPicture(Center1Up->picture());
    else if (rows == 19 || rows == 20)
        button->setPicture(ButtonRightUp->picture());
    if (!captionFirst)
        rest();
}

void Cuebird::NextButton_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_NextButton_MouseDown", [&] {
        if (NextButton->isEnabled())
            pressCallButton(NextButton, CenterLabel1);
    });
}

void Cuebird::NextButton_MouseUp(int, int, double, double)
{
    // Of the three call buttons only this one moves its caption before changing the face.
    RunTraced("Cuebird_NextButton_MouseUp", [&] {
        if (NextButton->isEnabled())
            releaseCallButton(NextButton, CenterLabel1, 120, true);
    });
}

void Cuebird::NextToConfButton_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_NextToConfButton_MouseDown", [&] {
        if (NextToConfButton->isEnabled())
            pressCallButton(NextToConfButton, CenterLabel2);
    });
}

void Cuebird::NextToConfButton_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_NextToConfButton_MouseUp", [&] {
        if (NextToConfButton->isEnabled())
            releaseCallButton(NextToConfButton, CenterLabel2, 75, false);
    });
}

void Cuebird::Dial_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_Dial_MouseDown", [&] {
        if (Dial->isEnabled())
            pressCallButton(Dial, CenterLabel3);
    });
}

void Cuebird::Dial_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_Dial_MouseUp", [&] {
        if (Dial->isEnabled())
            releaseCallButton(Dial, CenterLabel3, 90, false);
    });
}

// ---- Hold and drop of hybrid 1: a narrow or a wide face family

void Cuebird::pressHold1Drop1(PictureBox *button, Control *caption, bool isHold)
{
    // A drop button shifts its caption on every press, and a face that is neither of the two large
    // ones counts as narrow. A hold button is stricter: it reacts only to the four known faces and
    // leaves picture and caption alone for any other.
    if (!isHold) {
        // The pressed face is tested along with the released one, so pressing again stays in the
        // same family.
        const bool large = shows(button, DropLargeUp) || shows(button, DropLargeDown);
        button->setPicture(large ? DropLargeDown->picture() : DropSmallDown->picture());
        pressCaption(caption);
        return;
    }
    // A hold button that already shows a pressed face keeps its inscription where it is.
    if (shows(button, DropLargeUp)) {
        button->setPicture(DropLargeDown->picture());
        pressCaption(caption);
    } else if (shows(button, DropLargeDown)) {
        button->setPicture(DropLargeDown->picture());
    } else if (shows(button, DropSmallDown)) {
        button->setPicture(DropSmallDown->picture());
    } else if (shows(button, DropSmallUp)) {
        button->setPicture(DropSmallDown->picture());
        pressCaption(caption);
    }
}

// Returns the button to the released face of the family it shows, with any face but the two large
// ones taken as narrow. The caption's left is a share of the button's current width, which is why
// no scale factor is applied to it: a wide face on a button of 750 twips puts it at 200, a narrow
// one on a button of 940 at 100. The top is a design value and is scaled.
void Cuebird::releaseHold1Drop1(PictureBox *button, Control *caption)
{
    const bool large = shows(button, DropLargeDown) || shows(button, DropLargeUp);
    button->setPicture(large ? DropLargeUp->picture() : DropSmallUp->picture());
    // The wide face centres its inscription further in than the narrow one.
    caption->setLeft(button->width() / (large ? 3.75 : 9.4));
    caption->setTop(120 * scaleY());
}

void Cuebird::Hold1_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_Hold1_MouseDown", [&] {
        if (Hold1->isEnabled())
            pressHold1Drop1(Hold1, Hold1Label, true);
    });
}

void Cuebird::Hold1_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_Hold1_MouseUp", [&] {
        if (Hold1->isEnabled())
            releaseHold1Drop1(Hold1, Hold1Label);
    });
}

void Cuebird::Drop1_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_Drop1_MouseDown", [&] {
        if (Drop1->isEnabled())
            pressHold1Drop1(Drop1, Drop1Label, false);
    });
}

void Cuebird::Drop1_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_Drop1_MouseUp", [&] {
        if (Drop1->isEnabled())
            releaseHold1Drop1(Drop1, Drop1Label);
    });
}

// ---- Hold and drop of hybrid 2: the narrow family only

void Cuebird::pressHold2Drop2(PictureBox *button, Control *caption)
{
    // The current face is not looked at, so unlike the hold button of hybrid 1, a button already
    // pressed has its caption shifted again.
    button->setPicture(DropSmallDown->picture());
    pressCaption(caption);
}

// The rest place is 40 across and 120 down in design twips, whatever the button's width; at a
// scale of 2 that is 80 and 240.
void Cuebird::releaseHold2Drop2(PictureBox *button, Control *caption)
{
    button->setPicture(DropSmallUp->picture());
    caption->setLeft(40 * scaleX());
    caption->setTop(120 * scaleY());
}

void Cuebird::Hold2_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_Hold2_MouseDown", [&] {
        if (Hold2->isEnabled())
            pressHold2Drop2(Hold2, Hold2Label);
    });
}

void Cuebird::Hold2_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_Hold2_MouseUp", [&] {
        if (Hold2->isEnabled())
            releaseHold2Drop2(Hold2, Hold2Label);
    });
}

void Cuebird::Drop2_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_Drop2_MouseDown", [&] {
        if (Drop2->isEnabled())
            pressHold2Drop2(Drop2, Drop2Label);
    });
}

void Cuebird::Drop2_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_Drop2_MouseUp", [&] {
        if (Drop2->isEnabled())
            releaseHold2Drop2(Drop2, Drop2Label);
    });
}

// ---- SETUP: pressed and released whatever its Enabled state

void Cuebird::OptionsButton_MouseDown(int, int, double, double)
{
    RunTraced("Cuebird_OptionsButton_MouseDown", [&] {
        OptionsButton->setPicture(SetupDown->picture());
        pressCaption(SetupLabel);
    });
}

void Cuebird::OptionsButton_MouseUp(int, int, double, double)
{
    RunTraced("Cuebird_OptionsButton_MouseUp", [&] {
        OptionsButton->setPicture(SetupUp->picture());
        // Absolute design position, so it clears whatever shift the presses have added up.
        SetupLabel->setLeft(60 * scaleX());
        SetupLabel->setTop(75 * scaleY());
    });
}

// ---- Hybrid keys: the caller icon is what moves

void Cuebird::OnKappa1_MouseDown(int Index, int, int, double, double)
{
    // A disabled key changes neither its face nor the icon.
    RunTraced("Cuebird_OnKappa1_MouseDown", [&] {
        ImageControl *key = OnKappa1(Index);
        if (!key->isEnabled())
            return;
        key->setPicture(KappaNormDown->picture());
        // The call is given the row but not whether the key is down, the same as on release, so
        // anything it learns of the press must come from state already set. Keep it after the face
        // change.
        SetCiconPosition1(Index);
    });
}

void Cuebird::OnKappa1_MouseUp(int Index, int, int, double, double)
{
    RunTraced("Cuebird_OnKappa1_MouseUp", [&] {
        ImageControl *key = OnKappa1(Index);
        if (!key->isEnabled())
            return;
        key->setPicture(KappaNormUp->picture());
        SetCiconPosition1(Index);
    });
}

void Cuebird::OnKappa2_MouseDown(int Index, int, int, double, double)
{
    RunTraced("Cuebird_OnKappa2_MouseDown", [&] {
        ImageControl *key = OnKappa2(Index);
        if (!key->isEnabled())
            return;
        key->setPicture(KappaNormDown->picture());
        SetCiconPosition2(Index);
    });
}

void Cuebird::OnKappa2_MouseUp(int Index, int, int, double, double)
{
    RunTraced("Cuebird_OnKappa2_MouseUp", [&] {
        ImageControl *key = OnKappa2(Index);
        if (!key->isEnabled())
            return;
        key->setPicture(KappaNormUp->picture());
        SetCiconPosition2(Index);
    });
}

// ---- Image twins: each shows its picture box's current picture

void Cuebird::NextButton_Change()
{
    // The twin shares the button's image instead of copying it, so the two compare as the same
    // picture afterwards.
    NextButtonImage->setPicture(NextButton->picture());
}

void Cuebird::NextToConfButton_Change()
{
    NextToConfButtonImage->setPicture(NextToConfButton->picture());
}

void Cuebird::Dial_Change()
{
    DialImage->setPicture(Dial->picture());
}

void Cuebird::Hold1_Change()
{
    Hold1Image->setPicture(Hold1->picture());
}

void Cuebird::Hold2_Change()
{
    Hold2Image->setPicture(Hold2->picture());
}

void Cuebird::Drop1_Change()
{
    Drop1Image->setPicture(Drop1->picture());
}

void Cuebird::Drop2_Change()
{
    Drop2Image->setPicture(Drop2->picture());
}

void Cuebird::OptionsButton_Change()
{
    OptionsButtonImage->setPicture(OptionsButton->picture());
}

void Cuebird::RedClock_Change()
{
    RedClockImage->setPicture(RedClock->picture());
}

void Cuebird::DataRow_Change(int Index)
{
    // Row bands and their twins are paired by index: band 3 updates twin 3.
    RunTraced("Cuebird_DataRow_Change",
              [&] { DataRowImage(Index)->setPicture(DataRow(Index)->picture()); });
}

// ---- A double-click on a row band puts the line on the first hybrid whose key is enabled

void Cuebird::DataRow_DblClick(int Index)
{
    // The first hybrid wins when both keys are enabled, and nothing happens when neither is. The
    // click handler is called directly, so the key's pressed and released faces are not run
    // through by this method.
    RunTraced("Cuebird_DataRow_DblClick", [&] {
        if (OnKappa1(Index)->isEnabled())
            OnKappa1_Click(Index);
        else if (OnKappa2(Index)->isEnabled())
            OnKappa2_Click(Index);
    });
}
