#pragma once

#include <QByteArray>
#include <QList>

#include <array>

// What the twelve characters of a user's access rights mean on the console: bit b of character
// k (characters counted from 1, bit 1 the least significant of the byte) enables one control
// or sets one flag; two bits force passive mode on or off.

// Every control, flag and action the rights read, in the order of the table.
enum class RightsItem : int {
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
    ForcePassiveOn,
    ForcePassiveOff,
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
    DataEntryAllowed,
    FlashMessageAllowed,
    OptionsButton,
    Dial,
};
inline constexpr int RightsItemCount = int(RightsItem::Dial) + 1;

struct RightsRow {
    int character; // 1 to 12
    int bit;       // 1 to 8
    RightsItem item;
};

// The table, top to bottom: the order in which the rights are applied.
const QList<RightsRow> &RightsTable();

// Bit n (1 to 8) of the byte `code`.
bool RightsBit(quint8 code, int n);

// Which of the table's controls the rights in force allow. Until rights come every control is
// allowed; a change of link keeps what the last rights said. The steps that enable one of these
// controls ask here first, so the rights are an upper bound that no mode switch lifts.
class RightsGate {
public:
    RightsGate() { m_allowed.fill(true); }
    // Takes twelve characters of rights; any other length changes nothing.
    void fill(const QByteArray &rights);
    bool allows(RightsItem item) const { return m_allowed[std::size_t(item)]; }
    // Passive mode may be left by a restore: the "&Passive" item is allowed and the rights do
    // not hold passive mode on.
    bool allowsLeavingPassive() const;

private:
    std::array<bool, RightsItemCount> m_allowed{};
};
