// The main window's hot keys: function keys for the auxiliary windows and the message line,
// digits for the rows' hybrid keys and caller data, letters for the call buttons.
#include "console/shell/cuebird.h"

#include "console/calls/hotkeyfilter.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"

#include <QLineEdit>

namespace {
// These are Windows virtual-key numbers, where F1 is 112; Qt::Key_F2 has another value, so a raw
// Qt key code would match none of them.
constexpr int KeyF2 = 113;
constexpr int KeyF3 = 114;
constexpr int KeyF5 = 116;
constexpr int KeyF6 = 117;
constexpr int KeyF7 = 118;
} // namespace

void Cuebird::setUpModesAndKeys()
{
    m_hotKeys = new HotKeyFilter(*this);
    for (int i = 0; i < OrbitPhone.size(); ++i)
        connectOrbitPhone(i);
}

// Text left in the box when it is hidden stays until the next show clears it. While the box is
// visible, Form_KeyDown ignores plain and shifted digits and letters, so typing a message presses
// no button.
void Cuebird::ToggleTypingBox()
{
    if (Text2->isVisible()) {
        Text2->setVisible(false);
        return;
    }
    // Over the bottom of the message line, at the window's vertical scale.
    Text2->setLeft(Text1->left() + 10);
    Text2->setWidth(Text1->width() - 20);
    // The top is counted up from the message line's bottom edge: at a scale of 1.5 the box starts
    // 510 units above it.
    Text2->setTop(Text1->top() + Text1->height() - 340 * scaleY());
    Text2->setText(QString());
    Text2->setVisible(true);
    if (QWidget *box = Text2->widget()) {
        box->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->end(false);
    }
    Text2->zOrder(0);
}

void Cuebird::ShowRowCallerData(int row)
{
    m_state.DataEntryLine = qint16(row);
    ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
}

// Shift is a bit mask: 1 moves a digit on ten rows, 2 picks hybrid 2's keys and 4 the caller data;
// digits and letters do nothing at 6 and 7. A function key works with any Shift value and then
// runs on into the second switch, where its code (113 to 118) is neither a digit nor a capital
// letter.
void Cuebird::Form_KeyDown(int KeyCode, int Shift)
{
    try {
        switch (KeyCode) {
        case KeyF2:
            Text1_DblClick();
            break;
        case KeyF3:
            if (DebugMode())
                ShowDebugWindow();
            break;
        case KeyF5:
            ResetCuebirdSize_Click();
            break;
        case KeyF6:
            if (m_state.FlashMessageAllowed)
                ToggleTypingBox();
            break;
        case KeyF7:
            ChangeUser();
            break;
        default:
            break;
        }

        // `row` means something only when `digit` is true: for 'I' it comes out as 73 - 49 = 24.
        const bool digit = KeyCode >= '0' && KeyCode <= '9';
        // "1" to "9" are rows 1 to 9, "0" row 10; with Shift rows 11 to 20.
        const int row = KeyCode == '0' ? 9 : KeyCode - '1';
        const bool typing = Text2->isVisible();
        const bool talent = StudioMode->isChecked();
        const bool producer = ScreenerMode->isChecked();
        switch (Shift) {
        case 0:
        case 1: {
            if (typing)
                return;
            if (digit) {
                const int r = row + (Shift == 1 ? 10 : 0);
                ImageControl *key = OnKappa1(r);
                if (key->isVisible() && key->isEnabled())
                    OnKappa1_Click(r);
                return;
            }
            // The handlers are called directly, without a click on the button, so the button's
            // enabled state has to be tested here.
            switch (KeyCode) {
            case 'I':
                if (Dial->isEnabled())
                    Dial_Click();
                break;
            case 'D':
                if (Drop1->isEnabled())
                    Drop1_Click();
                break;
            case 'H':
                if (Hold1->isEnabled())
                    Hold1_Click();
                break;
            case 'R':
                if (Drop2->isEnabled())
                    Drop2_Click();
                break;
            case 'L':
                if (talent && Hold2->isEnabled())
                    Hold2_Click();
                break;
            // The two centre buttons answer to the marked letter of their present caption:
            // NextButton to N as NEXT TO MAIN and to E as READY, NextToConfButton to X and to A.
            case 'N':
                if (talent && NextButton->isEnabled())
                    NextButton_Click();
                break;
            case 'X':
                if (talent && NextToConfButton->isEnabled())
                    NextToConfButton_Click();
                break;
            case 'A':
                if (producer && NextToConfButton->isEnabled())
                    NextToConfButton_Click();
                break;
            case 'E':
                if (producer && NextButton->isEnabled())
                    NextButton_Click();
                break;
            case 'S':
                if (OptionsButton->isEnabled())
                    OptionsButton_Click();
                break;
            default:
                break;
            }
            return;
        }
        case 2:
        case 3:
            if (digit) {
                const int r = row + (Shift == 3 ? 10 : 0);
                ImageControl *key = OnKappa2(r);
                if (key->isVisible() && key->isEnabled())
                    OnKappa2_Click(r);
            }
            return;
        // Caller data needs the row's key to be shown, not enabled, so it also opens in passive
        // mode, which disables the keys.
        case 4:
        case 5:
            if (digit) {
                const int r = row + (Shift == 5 ? 10 : 0);
                if (OnKappa1(r)->isVisible())
                    ShowRowCallerData(r);
            }
            return;
        default:
            return;
        }
    } catch (const std::exception &failure) {
        // Above all a row whose key this layout has not made.
        TraceError("Cuebird_Form_KeyDown", QString::fromLocal8Bit(failure.what()));
        ShowMessage(QStringLiteral("That command or line is not available at this time!"));
    }
}
