#pragma once

#include "common/commandpacket.h"
#include "console/shell/columnentry.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// The user profile: the options and screen settings the server keeps for each user, as one
// text. Sent whole: the login name, code 3, 43 flags "1"/"0", then 47 fields each ended by
// code 3. The server stores and returns it without the name part (the "tail"), in which flag k
// is the character at position k and the fields begin at position 44.

// Flag numbers, each named after the menu item (or value) it comes from.
enum class ProfileFlag : int {
    Com1 = 1,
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
    LogField1, // LogFieldFlags(1) to (10) are flags 15 to 24
    PassiveMode = 25,
    StudioMode,
    ScreenerMode,
    RemoteNext,
    EventClockMenu,
    TimeClockMenuItem,
    AutoDataEntry,
    MitelPhone1,
    MitelPhone2,
    PodLineNumMenu,
    StudioLinNumMenu,
    SyncTimeMenu,
    DigiClock,
    Line20Mode,
    TextGrowToggle,
    ServerShowData,
    NextBarDisable,
    FontBold,
    FontItalic,
};

struct UserProfileValues {
    static constexpr int FlagCount = 43;
    static constexpr int FieldCount = 47;
    static constexpr int ColumnCount = 11;

    std::array<bool, FlagCount> flags{}; // flag k at index k - 1

    qint16 FormHeight = 0;      // 1: twips, without the menu bar
    float FormWidth = 0;        // 2: twips
    qint16 StudioGroup = 0;     // 3: the group in use, the preferred group at the next login
    qint16 WindowState = 0;     // 4: 0 normal, 2 maximised
    QByteArray SchedulePath;    // 5
    QByteArray LogDatabasePath; // 6
    QByteArray Identity;        // 7: never applied
    qint16 Group = 0;           // 8: the group again, never applied
    qint16 Warning1 = 0;        // 9: seconds
    qint16 Warning2 = 0;        // 10
    QByteArray HotListPath;     // 11
    // 12 to 44: display items 2 to 12 (time, caller name, ... user field), each as order,
    // "T"/"F" and width.
    std::array<ColumnEntry, ColumnCount> columns{};
    QByteArray FontName;    // 45
    float FontSize = 0;     // 46: points
    qint16 ClockOffset = 0; // 47: seconds

    bool flag(ProfileFlag which) const { return flags[int(which) - 1]; }
    void setFlag(ProfileFlag which, bool on) { flags[int(which) - 1] = on; }
    bool logField(int index) const { return flags[int(ProfileFlag::LogField1) - 2 + index]; }
    void setLogField(int index, bool on) { flags[int(ProfileFlag::LogField1) - 2 + index] = on; }
};

// The whole text as sent: the name with blanks trimmed, code 3, the flags and the fields. With
// more than 10 rows shown the digital-clock flag is "0" whatever it holds. Numbers are
// decimal text; the window width and the font size keep their fraction when they have one.
// Texts are trimmed of blanks and lose any code 3 they hold, which would end the field early.
QByteArray buildUserProfile(const QByteArray &userName, const UserProfileValues &values,
                            int visibleRows);

// The UserProfileSave packet that carries a profile (its pad byte and Size are the packet
// builder's).
CommandPacket userProfileSavePacket(quint8 studioGroup, quint8 consoleNumber,
                                    const QByteArray &profile);

// A stored profile (the tail) read back field by field as the console applies it. A field is
// the text up to the next code 3; a field that is empty, not reached, or holds a bad value has
// no value (the one applying it keeps what it had). The fields start at position 44, but the
// search for the end of field 1 starts at position 1, so a tail with fewer than 43 flags loses
// field 1 (or reads a piece of it) and the rest follow on from there.
struct ParsedUserProfile {
    // "1" at position k; anything else, or nothing, is off.
    std::array<bool, UserProfileValues::FlagCount> flags{};

    std::optional<qint16> FormHeight;       // above 0
    std::optional<qint16> FormWidth;        // above 0, rounded to whole twips
    std::optional<qint16> StudioGroup;      // 1 to 255; a stored 0 reads as 1
    std::optional<qint16> WindowState;      // 0 to 2
    std::optional<QByteArray> SchedulePath; // blanks trimmed
    std::optional<QByteArray> LogDatabasePath;
    std::optional<QByteArray> Identity;
    std::optional<qint16> Group;
    std::optional<qint16> Warning1;
    std::optional<qint16> Warning2;
    std::optional<QByteArray> HotListPath;
    // The working column values: order 0, not shown and width 0 until a field sets them
    // (order 0 to 12 or 99, width 0 or more).
    std::array<ColumnEntry, UserProfileValues::ColumnCount> columns{};
    // ColumnWidths(k) as applying sets it when it reaches triple k's width field: the last
    // width read, so an empty width repeats the one before (0 for the first).
    std::array<std::optional<qint16>, UserProfileValues::ColumnCount> columnWidths{};
    std::optional<QByteArray> FontName;
    std::optional<float> FontSize; // above 0
    std::optional<qint16> ClockOffset;

    // Fields the reading went through (0 to 47); the columns and the font are applied only
    // when it went through all of them.
    int fieldsRead = 0;
    // One text per bad value skipped, for the trace.
    QStringList faults;

    bool complete() const { return fieldsRead == UserProfileValues::FieldCount; }
    bool flag(ProfileFlag which) const { return flags[int(which) - 1]; }
};

ParsedUserProfile parseUserProfile(const QByteArray &tail);

// Whether applying a profile resizes a normal window of this size to the profile's height and
// width (field 1, with the menu bar added when it shows, and field 2): only when one of them
// is more than 50 twips off; 50 keeps the size, 51 resizes.
bool profileResizesWindow(int height, int width, int profileHeight, int profileWidth);
