// The line display's root sizes and caller-icon places of the main window.
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"

// Up to 10 rows take the narrow width and 11 to 20 the wide one. A count outside 0 to 20 gives no
// value, which the caller must handle.
std::optional<qint16> Cuebird::GetRootWidth() const
{
    const qint16 rows = m_state.VisibleRows;
    if (rows >= 0 && rows <= 10)
        return 9420;
    if (rows >= 11 && rows <= 20)
        return 12000;
    return std::nullopt;
}

// The menu bar adds 285 wherever there are rows; without rows the height is fixed.
std::optional<qint16> Cuebird::GetRootHeigt() const
{
    const qint16 rows = m_state.VisibleRows;
    const bool menuBar = Options->isVisible();
    if (rows == 0)
        return 7005;
    // Ten rows with the menu bar give 10 * 315 + 4105 = 7255.
    if (rows >= 1 && rows <= 10)
        return qint16(rows * 315 + (menuBar ? 4105 : 3820));
    if (rows >= 11 && rows <= 20)
        return qint16(menuBar ? 8880 : 8595);
    return std::nullopt;
}

namespace {

// The icon sits on the key, and follows the key's face down and right while it is pressed.
void placeIcon(ImageControl *key, ImageControl *icon, const ImageControl *pressedFace)
{
    const double L = key->left();
    const double T = key->top();
    const double H = key->height();
    // The key's current picture tells whether it is pressed, so the key must have its picture
    // before the icon is placed.
    if (key->picture() == pressedFace->picture()) {
        // The offset grows with the key: a height of 375 moves the icon by 20 both ways. A result
        // that does not fit 16 bits is raised as an overflow.
        const std::optional<qint16> rounded = toInt16(H * 20 / 375);
        if (!rounded)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
        const double d = *rounded;
        icon->setLeft((d + 10) + L + H * 80 / 375);
        icon->setTop(d + T + H * 120 / 315);
    } else {
        icon->setLeft(L + 10 + H * 80 / 375);
        icon->setTop(T + H * 120 / 315);
    }
    icon->zOrder(0);
}

} // namespace

void Cuebird::SetCiconPosition1(int Line)
{
    RunTraced("Cuebird_SetCiconPosition1",
              [&] { placeIcon(OnKappa1(Line), CIcon1(Line), KappaNormDown); });
}

void Cuebird::SetCiconPosition2(int Line)
{
    RunTraced("Cuebird_SetCiconPosition2",
              [&] { placeIcon(OnKappa2(Line), CIcon2(Line), KappaNormDown); });
}
