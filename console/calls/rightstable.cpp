/*
 * Turns a user's rights string into one yes or no per console item. RightsTable ties a bit of a
 * character to an item, RightsBit tests that bit, and RightsGate::fill walks the table and
 * overwrites every flag, since each item has a row. Callers then read the flags through allows.
 */
#include "console/calls/rightstable.h"

const QList<RightsRow> &RightsTable()
{
    using I = RightsItem;
    static const QList<RightsRow> table = {
        {1, 1, I::AboutCuebird},
        {1, 2, I::SaveSettingsMenu},
        {1, 3, I::DatabasePathMenuItem},
        {1, 4, I::ShowData},
        {1, 5, I::ShowDatabaseMenuItem},
        {1, 6, I::GreyScreenOption},
        {1, 7, I::FontMenuItem},
        {1, 8, I::ExitMenu},
        {3, 1, I::Com1},
        {3, 2, I::Com2},
        {3, 3, I::Com3},
        {3, 4, I::Com4},
        {3, 5, I::NetworkConnectionOption},
        {3, 6, I::WinsockMenu},
        {3, 7, I::PortOn},
        {3, 8, I::Off},
        {5, 1, I::RemoteCom1},
        {5, 2, I::RemoteCom2},
        {5, 3, I::RemoteCom3},
        {5, 4, I::RemoteCom4},
        {5, 5, I::RemoteOn},
        {5, 6, I::RemoteOff},
        {5, 7, I::Line20Mode},
        {7, 1, I::LogDataOptionsMenu},
        {7, 2, I::DisplayDataOptionsMenu},
        {7, 3, I::AutoDataEntry},
        {7, 4, I::PassiveMode},
        {7, 5, I::ForcePassiveOn},
        {7, 6, I::ForcePassiveOff},
        {7, 7, I::ModeMenuItem},
        {7, 8, I::StudioMode},
        {8, 1, I::ScreenerMode},
        {8, 2, I::MitelOption},
        {8, 3, I::MitelPhone1},
        {8, 4, I::MitelPhone2},
        {8, 5, I::RemoteNext},
        {8, 6, I::NextBarDisable},
        {8, 7, I::PodLineNumMenu},
        {8, 8, I::StudioLinNumMenu},
        {11, 1, I::DataEntryAllowed},
        {11, 2, I::FlashMessageAllowed},
        {11, 3, I::OptionsButton},
        {11, 4, I::Dial},
    };
    return table;
}

bool RightsBit(quint8 code, int n)
{
    // The range test comes first so that the shift count stays within 0 to 7. A code of 5 is
    // binary 101 and gives true for n = 1 and n = 3.
    return n >= 1 && n <= 8 && ((code >> (n - 1)) & 1) != 0;
}

void RightsGate::fill(const QByteArray &rights)
{
    // The length test also keeps rights.at in range: the table's highest character is 11, so the
    // highest index is 10.
    if (rights.size() != 12)
        return;
    // The loop writes AutoDataEntry from its own bit, so the data entry rule below has to run
    // after it.
    for (const RightsRow &row : RightsTable())
        m_allowed[std::size_t(row.item)] = RightsBit(quint8(rights.at(row.character - 1)), row.bit);
    // Automatic data entry needs caller data entry too.
    if (!allows(RightsItem::DataEntryAllowed))
        m_allowed[std::size_t(RightsItem::AutoDataEntry)] = false;
}

// Before the first rights every flag is true, so both force bits count as set and passive mode may
// be left.
bool RightsGate::allowsLeavingPassive() const
{
    // Both force bits: passive mode is forced on and then off again.
    const bool heldOn = allows(RightsItem::ForcePassiveOn) && !allows(RightsItem::ForcePassiveOff);
    return allows(RightsItem::PassiveMode) && !heldOn;
}
