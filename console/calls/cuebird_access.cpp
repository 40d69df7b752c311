// Access rights on the console: what the twelve characters of the user's rights enable, the
// two flags the caller-data and flash-message windows read, and passive mode forced on or off.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <iterator>

bool Cuebird::GetBit(const QByteArray &character, int n) const
{
    bool bit = false;
    RunTraced("Cuebird_GetBit", [&] {
        if (character.size() != 1)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("Invalid procedure call or argument"));
        if (n < 1 || n > 8)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("Invalid procedure call or argument"));
        bit = RightsBit(quint8(character.at(0)), n);
    });
    return bit;
}

void Cuebird::ApplyRight(const RightsRow &row, bool bit)
{
    using I = RightsItem;
    switch (row.item) {
    case I::ForcePassiveOn:
        if (bit) {
            PassiveMode->setChecked(false);
            PassiveMode_Click();
        }
        return;
    case I::ForcePassiveOff:
        if (bit) {
            PassiveMode->setChecked(true);
            PassiveMode_Click();
        }
        return;
    case I::DataEntryAllowed:
        m_state.DataEntryAllowed = bit;
        if (!bit) {
            AutoDataEntry->setEnabled(false);
            AutoDataEntry->setChecked(false);
        }
        return;
    case I::FlashMessageAllowed:
        m_state.FlashMessageAllowed = bit;
        return;
    case I::OptionsButton:
        OptionsButton->setEnabled(bit);
        return;
    case I::Dial:
        Dial->setEnabled(bit);
        return;
    default:
        break;
    }
    // The menu items, in the order of the table (the two forcing bits have none).
    MenuItem *const items[] = {
        AboutCuebird,
        SaveSettingsMenu,
        DatabasePathMenuItem,
        ShowData,
        ShowDatabaseMenuItem,
        GreyScreenOption,
        FontMenuItem,
        ExitMenu,
        Com1,
        Com2,
        Com3,
        Com4,
        NetworkConnectionOption,
        WinsockMenu,
        PortOn,
        Off,
        RemoteCom1,
        RemoteCom2,
        RemoteCom3,
        RemoteCom4,
        RemoteOn,
        RemoteOff,
        Line20Mode,
        LogDataOptionsMenu,
        DisplayDataOptionsMenu,
        AutoDataEntry,
        PassiveMode,
        nullptr,
        nullptr,
        ModeMenuItem,
        StudioMode,
        ScreenerMode,
        MitelOption,
        MitelPhone1,
        MitelPhone2,
        RemoteNext,
        NextBarDisable,
        PodLineNumMenu,
        StudioLinNumMenu,
    };
    static_assert(std::size(items) == std::size_t(RightsItem::StudioLinNumMenu) + 1);
    items[int(row.item)]->setEnabled(bit);
}

void Cuebird::SetRights()
{
    RunTraced("Cuebird_SetRights", [&] {
        const QByteArray rights = m_state.CurrentRights;
        if (rights.size() != 12)
            return;
        // The gate first: the steps the table runs (passive mode forced on or off) ask it.
        m_rightsGate.fill(rights);
        for (const RightsRow &row : RightsTable())
            ApplyRight(row, GetBit(rights.mid(row.character - 1, 1), row.bit));
        if (ScreenerMode->isChecked()) {
            // Nothing goes to the Pod: the mark and the repeat go, the item is disabled.
            stopRemoteNext();
            RemoteNext->setEnabled(false);
        }
        // Passive mode stays a display whatever a bit enabled.
        CheckPassiveState();
    });
}
