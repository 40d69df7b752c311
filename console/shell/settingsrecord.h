#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <initializer_list>
#include <optional>

// Writ.inf, the console's settings: one record of 553 bytes, no header, no gaps. Integers are
// 16-bit and the server port 32-bit, little-endian; texts are Windows-1252, left-aligned,
// padded with spaces and cut to their width; options are -1/0, except PortOnFlag and
// RemoteOnFlag (1/0). Arrays hold element 1 first; element j of the three column arrays
// belongs to display field j + 1 (1 line time, 2 caller name, ... 11 user field).
//
// Texts are held without the blanks that pad them on disk. The default values are those of a
// console without saved settings where they do not depend on its window.
struct SettingsRecord {
    static constexpr int Length = 553;
    static constexpr int PasswordOffset = 454;
    static constexpr int PasswordWidth = 15;

    qint16 LinkChoice = 0; // 1-4 Com1-Com4, 99 DCOM, 100 TCP, 0 none
    qint16 PortOnFlag = 0;
    qint16 RemotePort = 0;
    qint16 RemoteOnFlag = 0;
    QByteArray SchedulePath;    // 100
    QByteArray LogDatabasePath; // 100
    QByteArray Identity;        // 30, written, never applied
    std::array<qint16, 10> LogFields{};
    qint16 StudioGroup = 1;
    qint16 Warning1 = 30;
    qint16 Warning2 = 10;
    QByteArray HotListPath; // 30
    std::array<qint16, 11> ColumnShown{};
    std::array<qint16, 11> ColumnWidth{};
    std::array<qint16, 11> ColumnOrder{99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    qint16 Mode = 0;       // 1 talent, 2 producer, 3 passive
    QByteArray SenderName; // 30
    QByteArray FontName;   // 30
    qint16 FontBold = 0;
    qint16 FontSize = 0;
    qint16 FontItalic = 0;
    QByteArray ServerHost = "127.0.0.1"; // 20
    qint32 ServerPort = 2001;
    qint16 Spare = 0; // written as 0
    // What an older console stored here, scrambled, as read. The password now lives in the
    // keyring: the field is always written as 15 blanks, whatever this holds.
    QByteArray Password;
    qint16 RemoteNextOn = 0;
    qint16 EventClockOn = 0;
    qint16 TimeClockOn = 0;
    qint16 AutoEntryOn = 0;
    qint16 ScreenerPhone = 0; // 1, 2 or 0
    qint16 LineNamesOn = 0;
    QByteArray UserFieldTitle; // 30
    QByteArray UserName;       // 20
    qint16 ClockOffset = 0;
    qint16 SyncTimeOn = 0;
    qint16 DigiClockOn = 0;
    qint16 Line20On = 0;
    qint16 FormHeight = 0; // twips, without the menu bar
    qint16 FormWidth = 0;
    qint16 WindowState = 0; // 0 normal, 1 minimised, 2 maximised
    qint16 ServerShowDataOn = 0;
    qint16 TextGrowOn = 0;
    qint16 NextBarOff = 0;
    qint16 GreyScreenOn = 0; // written, never applied

    // A column to show: its number (1 to 11) and its width in twips.
    struct ShownColumn {
        int column;
        qint16 width;
    };
    // Shows `columns` in the order given, at their widths; the other columns stay as they are.
    void showColumns(std::initializer_list<ShownColumn> columns);

    bool operator==(const SettingsRecord &) const = default;
};

// A setting that could not be used, by its field name ("StudioGroup").
struct SettingsFault {
    QString field;
    QString description;
};

struct SettingsDecode {
    // False for a missing file or one of fewer than 2 bytes: no saved settings, no fault.
    bool present = false;
    SettingsRecord record;
    QList<SettingsFault> faults;
    // Every field that took its default because of a fault, by name.
    QStringList defaultedFields;

    // The file was cut short or held values out of range.
    bool damaged() const { return !faults.isEmpty(); }
    bool defaulted(const QString &field) const;
};

// Reads the first 553 bytes of a settings file (a longer file's other bytes are not
// settings). A record of 2 to 552 bytes gives one fault naming the first field it cuts; that
// field and all after it take the value of `defaults`.
// Fields out of range take it too, each with a fault: StudioGroup 1 to 255 (a stored 0 reads
// as 1 without a fault), FormHeight and FormWidth above 0, WindowState 0 to 2, ServerPort 1 to
// 65535, FontSize above 0, every ColumnWidth at least 0 and every ColumnOrder 0 to 12 or 99.
// The three column arrays describe one layout and take their defaults together. The caller
// passes the defaults that depend on its window (design size, design font, default columns).
SettingsDecode decodeSettingsRecord(const QByteArray &bytes,
                                    const SettingsRecord &defaults = SettingsRecord());

// Exactly 553 bytes. The password field is 15 blanks and the spare field 0 whatever the
// record holds.
QByteArray encodeSettingsRecord(const SettingsRecord &record);

// The message that tells the user about a damaged settings file.
QString settingsFaultMessage(const QString &fileName, const QList<SettingsFault> &faults);

// Values of single fields from what the main window shows, as the writer stores them.

struct LinkMarks {
    bool Com1 = false;
    bool Com2 = false;
    bool Com3 = false;
    bool Com4 = false;
    bool NetworkConnectionOption = false;
    bool WinsockMenu = false;
};

// The last marked of Com1 to Com4, "&Network" and "&TCP/IP Winsock" counts: 1 to 4, 99, 100;
// 0 when none is marked.
qint16 linkChoiceValue(const LinkMarks &marks);
// 1 when "&On" is marked and "O&ff" is not, else 0 (PortOnFlag, RemoteOnFlag).
qint16 onOffFlagValue(bool onMarked, bool offMarked);
// 1 to 4 for the last marked of RemoteCom1 to RemoteCom4, 0 for none.
qint16 remotePortValue(const std::array<bool, 4> &remoteComMarks);
// 3 passive, else 1 talent, else 2 producer.
qint16 modeValue(bool passiveMarked, bool talentMarked);
// 1 when "Phone &1" is marked, else 2 when "Phone &2" is, else 0.
qint16 screenerPhoneValue(bool phone1Marked, bool phone2Marked);
// -1 for a marked item, 0 otherwise.
qint16 flagValue(bool marked);
// Whole points, halves to the even number (8.25 -> 8, 10.5 -> 10); nothing when it does not
// fit 16 bits.
std::optional<qint16> fontSizeValue(double points);
// The window height in whole twips (halves to even) less the 285 of the menu bar when it is
// shown; a size past 32767 is stored as 32767.
qint16 formHeightValue(double heightTwips, bool menuBarShown);
qint16 formWidthValue(double widthTwips);
