/*
 * Turns the fixed 553-byte settings record into named fields and back, and reduces menu marks and
 * window sizes to the small integers it stores. The Fields table, readFields and
 * encodeSettingsRecord each spell out the same sequence of fields, so a change to the layout has
 * to be made in all three. Decoding first reads every field, then puts defaults over those a short
 * file lacks and those out of range, recording the names and the faults as it goes. Encoding
 * checks no ranges: a bad value is written as it stands and is refused at the next load.
 */
#include "console/shell/settingsrecord.h"

#include "platform/numbers.h"
#include "platform/recordfile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

template <auto Member> void copyMember(SettingsRecord &to, const SettingsRecord &from)
{
    to.*Member = from.*Member;
}

struct FieldInfo {
    const char *name;
    int offset;
    int size;
    void (*copy)(SettingsRecord &to, const SettingsRecord &from);
};

// The layout: the decoder uses it to tell which fields a short file lacks.
constexpr FieldInfo Fields[] = {
    {"LinkChoice", 0, 2, &copyMember<&SettingsRecord::LinkChoice>},
    {"PortOnFlag", 2, 2, &copyMember<&SettingsRecord::PortOnFlag>},
    {"RemotePort", 4, 2, &copyMember<&SettingsRecord::RemotePort>},
    {"RemoteOnFlag", 6, 2, &copyMember<&SettingsRecord::RemoteOnFlag>},
    {"SchedulePath", 8, 100, &copyMember<&SettingsRecord::SchedulePath>},
    {"LogDatabasePath", 108, 100, &copyMember<&SettingsRecord::LogDatabasePath>},
    {"Identity", 208, 30, &copyMember<&SettingsRecord::Identity>},
    {"LogFields", 238, 20, &copyMember<&SettingsRecord::LogFields>},
    {"StudioGroup", 258, 2, &copyMember<&SettingsRecord::StudioGroup>},
    {"Warning1", 260, 2, &copyMember<&SettingsRecord::Warning1>},
    {"Warning2", 262, 2, &copyMember<&SettingsRecord::Warning2>},
    {"HotListPath", 264, 30, &copyMember<&SettingsRecord::HotListPath>},
    {"ColumnShown", 294, 22, &copyMember<&SettingsRecord::ColumnShown>},
    {"ColumnWidth", 316, 22, &copyMember<&SettingsRecord::ColumnWidth>},
    {"ColumnOrder", 338, 22, &copyMember<&SettingsRecord::ColumnOrder>},
    {"Mode", 360, 2, &copyMember<&SettingsRecord::Mode>},
    {"SenderName", 362, 30, &copyMember<&SettingsRecord::SenderName>},
    {"FontName", 392, 30, &copyMember<&SettingsRecord::FontName>},
    {"FontBold", 422, 2, &copyMember<&SettingsRecord::FontBold>},
    {"FontSize", 424, 2, &copyMember<&SettingsRecord::FontSize>},
    {"FontItalic", 426, 2, &copyMember<&SettingsRecord::FontItalic>},
    {"ServerHost", 428, 20, &copyMember<&SettingsRecord::ServerHost>},
    {"ServerPort", 448, 4, &copyMember<&SettingsRecord::ServerPort>},
    {"Spare", 452, 2, &copyMember<&SettingsRecord::Spare>},
    {"Password", 454, 15, &copyMember<&SettingsRecord::Password>},
    {"RemoteNextOn", 469, 2, &copyMember<&SettingsRecord::RemoteNextOn>},
    {"EventClockOn", 471, 2, &copyMember<&SettingsRecord::EventClockOn>},
    {"TimeClockOn", 473, 2, &copyMember<&SettingsRecord::TimeClockOn>},
    {"AutoEntryOn", 475, 2, &copyMember<&SettingsRecord::AutoEntryOn>},
    {"ScreenerPhone", 477, 2, &copyMember<&SettingsRecord::ScreenerPhone>},
    {"LineNamesOn", 479, 2, &copyMember<&SettingsRecord::LineNamesOn>},
    {"UserFieldTitle", 481, 30, &copyMember<&SettingsRecord::UserFieldTitle>},
    {"UserName", 511, 20, &copyMember<&SettingsRecord::UserName>},
    {"ClockOffset", 531, 2, &copyMember<&SettingsRecord::ClockOffset>},
    {"SyncTimeOn", 533, 2, &copyMember<&SettingsRecord::SyncTimeOn>},
    {"DigiClockOn", 535, 2, &copyMember<&SettingsRecord::DigiClockOn>},
    {"Line20On", 537, 2, &copyMember<&SettingsRecord::Line20On>},
    {"FormHeight", 539, 2, &copyMember<&SettingsRecord::FormHeight>},
    {"FormWidth", 541, 2, &copyMember<&SettingsRecord::FormWidth>},
    {"WindowState", 543, 2, &copyMember<&SettingsRecord::WindowState>},
    {"ServerShowDataOn", 545, 2, &copyMember<&SettingsRecord::ServerShowDataOn>},
    {"TextGrowOn", 547, 2, &copyMember<&SettingsRecord::TextGrowOn>},
    {"NextBarOff", 549, 2, &copyMember<&SettingsRecord::NextBarOff>},
    {"GreyScreenOn", 551, 2, &copyMember<&SettingsRecord::GreyScreenOn>},
};
constexpr int FieldCount = int(std::size(Fields));

// Runs at compile time and adds up the sizes as it walks the table: SchedulePath must stand at 8,
// after four 2-byte fields, and LogDatabasePath at 8 + 100 = 108. A wrong size or a missing entry
// stops the build.
constexpr bool layoutHasNoGaps()
{
    int offset = 0;
    for (const FieldInfo &field : Fields) {
        if (field.offset != offset)
            return false;
        offset += field.size;
    }
    return offset == SettingsRecord::Length;
}
static_assert(FieldCount == 44 && layoutHasNoGaps());
// Entry 24, counted from 0, is Password; a field inserted before it moves the index. The code that
// blanks the password in raw bytes relies on these two constants agreeing with the table.
static_assert(Fields[24].offset == SettingsRecord::PasswordOffset &&
              Fields[24].size == SettingsRecord::PasswordWidth);

// Texts are held without the blanks that pad them.
QByteArray unpadded(const QByteArray &field)
{
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1) == ' ')
        --end;
    return field.left(end);
}

// The array's own length decides how many values are read, 2 bytes each, so the 22 bytes of a
// column array are 11 values. Resizing an array shifts every field after it in the file.
template <std::size_t N> void readArray(RecordReader &reader, std::array<qint16, N> &values)
{
    for (qint16 &value : values)
        value = reader.readInt16();
}

template <std::size_t N> void writeArray(RecordWriter &writer, const std::array<qint16, N> &values)
{
    for (const qint16 value : values)
        writer.appendInt16(value);
}

// The reader moves on with each call, so the statements must stay in file order. Short files come
// through here too; decodeSettingsRecord afterwards replaces whatever was read beyond their end,
// so those values do not matter.
SettingsRecord readFields(const QByteArray &bytes)
{
    RecordReader in(bytes);
    SettingsRecord r;
    r.LinkChoice = in.readInt16();
    r.PortOnFlag = in.readInt16();
    r.RemotePort = in.readInt16();
    r.RemoteOnFlag = in.readInt16();
    r.SchedulePath = unpadded(in.readText(100));
    r.LogDatabasePath = unpadded(in.readText(100));
    r.Identity = unpadded(in.readText(30));
    readArray(in, r.LogFields);
    r.StudioGroup = in.readInt16();
    r.Warning1 = in.readInt16();
    r.Warning2 = in.readInt16();
    r.HotListPath = unpadded(in.readText(30));
    readArray(in, r.ColumnShown);
    readArray(in, r.ColumnWidth);
    readArray(in, r.ColumnOrder);
    r.Mode = in.readInt16();
    r.SenderName = unpadded(in.readText(30));
    r.FontName = unpadded(in.readText(30));
    r.FontBold = in.readInt16();
    r.FontSize = in.readInt16();
    r.FontItalic = in.readInt16();
    r.ServerHost = unpadded(in.readText(20));
    r.ServerPort = in.readInt32();
    r.Spare = in.readInt16();
    r.Password = unpadded(in.readText(SettingsRecord::PasswordWidth));
    r.RemoteNextOn = in.readInt16();
    r.EventClockOn = in.readInt16();
    r.TimeClockOn = in.readInt16();
    r.AutoEntryOn = in.readInt16();
    r.ScreenerPhone = in.readInt16();
    r.LineNamesOn = in.readInt16();
    r.UserFieldTitle = unpadded(in.readText(30));
    r.UserName = unpadded(in.readText(20));
    r.ClockOffset = in.readInt16();
    r.SyncTimeOn = in.readInt16();
    r.DigiClockOn = in.readInt16();
    r.Line20On = in.readInt16();
    r.FormHeight = in.readInt16();
    r.FormWidth = in.readInt16();
    r.WindowState = in.readInt16();
    r.ServerShowDataOn = in.readInt16();
    r.TextGrowOn = in.readInt16();
    r.NextBarOff = in.readInt16();
    r.GreyScreenOn = in.readInt16();
    Q_ASSERT(in.position() == SettingsRecord::Length);
    return r;
}

// The name must be spelled exactly as in the table: an unknown one reaches Q_UNREACHABLE, after
// which the behaviour is undefined. Callers pass literals only.
int fieldIndex(const char *name)
{
    for (int i = 0; i < FieldCount; ++i) {
        if (qstrcmp(Fields[i].name, name) == 0)
            return i;
    }
    Q_UNREACHABLE();
    return 0;
}

QString arrayText(const std::array<qint16, 11> &values)
{
    QStringList texts;
    for (const qint16 value : values)
        texts.append(QString::number(value));
    return texts.join(u' ');
}

qint16 clampedInt16(double value)
{
    // Rounded as every integer conversion is (halves to even), then held to 16 bits.
    if (std::isnan(value))
        return 0;
    // toInt16 gives nothing when the number does not fit, and then the sign picks the limit: 40000
    // ends as 32767 and -40000 as -32768.
    if (const auto whole = toInt16(value))
        return *whole;
    return value > 0 ? qint16(32767) : qint16(-32768);
}

} // namespace

bool SettingsDecode::defaulted(const QString &field) const
{
    return defaultedFields.contains(field);
}

SettingsDecode decodeSettingsRecord(const QByteArray &bytes, const SettingsRecord &defaults)
{
    SettingsDecode result;
    // Too short for even the first field, so everything is default. No fault is added, since a
    // settings file just created is empty and not damaged.
    if (bytes.size() < 2) {
        result.record = defaults;
        return result;
    }
    result.present = true;
    SettingsRecord &r = result.record;
    r = readFields(bytes.left(SettingsRecord::Length));

    // Replaces one field and notes its name, but adds no fault; that lets a whole run of missing
    // fields be reported by a single fault.
    const auto useDefault = [&](int index) {
        Fields[index].copy(r, defaults);
        result.defaultedFields.append(QString::fromLatin1(Fields[index].name));
    };

    // A short file: the field it cuts and every field after it are missing.
    int presentFields = FieldCount;
    // Steps back from the end until a field lies wholly inside the file. With 450 bytes,
    // ServerPort would end at 448 + 4 = 452 and is missing, while ServerHost ends at 448 and is
    // kept: presentFields is 22, and defaults start at that index.
    while (presentFields > 0 &&
           Fields[presentFields - 1].offset + Fields[presentFields - 1].size > bytes.size())
        --presentFields;
    if (presentFields < FieldCount) {
        const QString first = QString::fromLatin1(Fields[presentFields].name);
        result.faults.append({first, QStringLiteral("the file ends after %1 of its %2 bytes, so "
                                                    "%3 and the settings after it are missing")
                                         .arg(bytes.size())
                                         .arg(SettingsRecord::Length)
                                         .arg(first)});
        for (int i = presentFields; i < FieldCount; ++i)
            useDefault(i);
    }

    // A value the file holds that fails its range takes its default, with a fault.
    const auto check = [&](const char *name, bool inRange, const QString &value,
                           const QString &allowed) {
        const int index = fieldIndex(name);
        // A missing field already has its default and is covered by the fault for the short file;
        // going on would list it twice.
        if (index >= presentFields || inRange)
            return;
        useDefault(index);
        const QString field = QString::fromLatin1(name);
        result.faults.append({field, QStringLiteral("%1 %2, not %3").arg(field, value, allowed)});
    };
    const auto is = [](qint64 value) { return QStringLiteral("is %1").arg(value); };

    // The console has always started a saved group 0 as group 1.
    if (fieldIndex("StudioGroup") < presentFields && r.StudioGroup == 0)
        r.StudioGroup = 1;
    check("StudioGroup", r.StudioGroup >= 1 && r.StudioGroup <= 255, is(r.StudioGroup),
          QStringLiteral("1 to 255"));

    check("ColumnWidth",
          std::all_of(r.ColumnWidth.begin(), r.ColumnWidth.end(), [](qint16 v) { return v >= 0; }),
          QStringLiteral("holds ") + arrayText(r.ColumnWidth), QStringLiteral("0 or more each"));
    // One bad number rejects all eleven, because the table replaces an array only as a whole: a
    // single 13 is enough, while 99 may stand beside 0 to 12.
    check("ColumnOrder",
          std::all_of(r.ColumnOrder.begin(), r.ColumnOrder.end(),
                      [](qint16 v) { return (v >= 0 && v <= 12) || v == 99; }),
          QStringLiteral("holds ") + arrayText(r.ColumnOrder),
          QStringLiteral("0 to 12 or 99 each"));
    // Covers arrays that are missing as well as those out of range. A file of 320 bytes holds
    // ColumnShown whole (it ends at 316) but cuts ColumnWidth, so ColumnShown is given up too. The
    // companions are noted as defaulted without a fault of their own.
    if (result.defaulted(QStringLiteral("ColumnShown")) ||
        result.defaulted(QStringLiteral("ColumnWidth")) ||
        result.defaulted(QStringLiteral("ColumnOrder"))) {
        // The three arrays are one column layout: never half saved, half default.
        for (const char *name : {"ColumnShown", "ColumnWidth", "ColumnOrder"}) {
            if (!result.defaulted(QString::fromLatin1(name)))
                useDefault(fieldIndex(name));
        }
    }

    check("FontSize", r.FontSize > 0, is(r.FontSize), QStringLiteral("above 0"));
    check("ServerPort", r.ServerPort >= 1 && r.ServerPort <= 65535, is(r.ServerPort),
          QStringLiteral("1 to 65535"));
    check("FormHeight", r.FormHeight > 0, is(r.FormHeight), QStringLiteral("above 0"));
    check("FormWidth", r.FormWidth > 0, is(r.FormWidth), QStringLiteral("above 0"));
    check("WindowState", r.WindowState >= 0 && r.WindowState <= 2, is(r.WindowState),
          QStringLiteral("0 to 2"));
    return result;
}

// Writes in the order readFields reads. Spare and Password are not taken from the record, so
// decoding and encoding again does not give back the same bytes; moveOldPassword therefore edits
// the raw bytes when nothing but the password may change.
QByteArray encodeSettingsRecord(const SettingsRecord &r)
{
    RecordWriter out;
    out.appendInt16(r.LinkChoice);
    out.appendInt16(r.PortOnFlag);
    out.appendInt16(r.RemotePort);
    out.appendInt16(r.RemoteOnFlag);
    out.appendText(r.SchedulePath, 100);
    out.appendText(r.LogDatabasePath, 100);
    out.appendText(r.Identity, 30);
    writeArray(out, r.LogFields);
    out.appendInt16(r.StudioGroup);
    out.appendInt16(r.Warning1);
    out.appendInt16(r.Warning2);
    out.appendText(r.HotListPath, 30);
    writeArray(out, r.ColumnShown);
    writeArray(out, r.ColumnWidth);
    writeArray(out, r.ColumnOrder);
    out.appendInt16(r.Mode);
    out.appendText(r.SenderName, 30);
    out.appendText(r.FontName, 30);
    out.appendInt16(r.FontBold);
    out.appendInt16(r.FontSize);
    out.appendInt16(r.FontItalic);
    out.appendText(r.ServerHost, 20);
    out.appendInt32(r.ServerPort);
    out.appendInt16(0);
    // The password is kept in the keyring, never here.
    out.appendText(QByteArray(), SettingsRecord::PasswordWidth);
    out.appendInt16(r.RemoteNextOn);
    out.appendInt16(r.EventClockOn);
    out.appendInt16(r.TimeClockOn);
    out.appendInt16(r.AutoEntryOn);
    out.appendInt16(r.ScreenerPhone);
    out.appendInt16(r.LineNamesOn);
    out.appendText(r.UserFieldTitle, 30);
    out.appendText(r.UserName, 20);
    out.appendInt16(r.ClockOffset);
    out.appendInt16(r.SyncTimeOn);
    out.appendInt16(r.DigiClockOn);
    out.appendInt16(r.Line20On);
    out.appendInt16(r.FormHeight);
    out.appendInt16(r.FormWidth);
    out.appendInt16(r.WindowState);
    out.appendInt16(r.ServerShowDataOn);
    out.appendInt16(r.TextGrowOn);
    out.appendInt16(r.NextBarOff);
    out.appendInt16(r.GreyScreenOn);
    Q_ASSERT(out.bytes().size() == SettingsRecord::Length);
    return out.bytes();
}

QString settingsFaultMessage(const QString &fileName, const QList<SettingsFault> &faults)
{
    QStringList texts;
    for (const SettingsFault &fault : faults)
        texts.append(fault.description);
    // Both texts go in with one arg call, which fills the markers in a single pass: a "%1" or "%2"
    // inside a file name is not taken for a marker.
    return QStringLiteral("%1 is damaged: %2. Those settings are back to their defaults; the "
                          "file is kept as %1.damaged when the settings are next saved.")
        .arg(fileName, texts.join(QStringLiteral("; ")));
}

// Goes through all the marks without stopping, so the last marked one in the list wins: Com2
// together with WinsockMenu gives 100. No mark gives 0.
qint16 linkChoiceValue(const LinkMarks &marks)
{
    qint16 value = 0;
    const std::pair<bool, qint16> items[] = {{marks.Com1, 1},
                                             {marks.Com2, 2},
                                             {marks.Com3, 3},
                                             {marks.Com4, 4},
                                             {marks.NetworkConnectionOption, 99},
                                             {marks.WinsockMenu, 100}};
    for (const auto &[marked, choice] : items) {
        if (marked)
            value = choice;
    }
    return value;
}

// Both marked counts as off, like neither. On is 1 here, not the -1 of flagValue, so the two are
// not interchangeable.
qint16 onOffFlagValue(bool onMarked, bool offMarked)
{
    return onMarked && !offMarked ? 1 : 0;
}

// Index i gives i + 1, and the highest marked one wins: marks at 0 and 2 give 3, none gives 0.
qint16 remotePortValue(const std::array<bool, 4> &remoteComMarks)
{
    qint16 value = 0;
    for (int i = 0; i < 4; ++i) {
        if (remoteComMarks[i])
            value = qint16(i + 1);
    }
    return value;
}

// Passive outranks talent, and with neither marked the result is 2, never 0.
qint16 modeValue(bool passiveMarked, bool talentMarked)
{
    if (passiveMarked)
        return 3;
    return talentMarked ? 1 : 2;
}

// Here the first mark wins, so both marked gives 1.
qint16 screenerPhoneValue(bool phone1Marked, bool phone2Marked)
{
    if (phone1Marked)
        return 1;
    return phone2Marked ? 2 : 0;
}

qint16 flagValue(bool marked)
{
    return marked ? -1 : 0;
}

// Gives nothing for a size that does not fit, where the window's measures are clamped instead. A
// size that rounds to 0, such as 0.5, does come back as a value, though decoding refuses it.
std::optional<qint16> fontSizeValue(double points)
{
    return toInt16(points);
}

// The height is rounded before the 285 is taken off, and the order shows at halves: 6000.5 becomes
// 6000 and then 5715, while subtracting first would give 5715.5 and round to 5716. The subtraction
// also comes before the clamping, so 33000 with a menu bar is stored as 32715. A height beyond 32
// bits goes straight to its limit, and NaN to 0.
qint16 formHeightValue(double heightTwips, bool menuBarShown)
{
    const auto whole = toInt32(heightTwips);
    if (!whole)
        return clampedInt16(heightTwips);
    return clampedInt16(double(*whole) - (menuBarShown ? 285 : 0));
}

qint16 formWidthValue(double widthTwips)
{
    return clampedInt16(widthTwips);
}

// Column numbers start at 1 and must not exceed 11, since they index the arrays unchecked. The
// order follows the list: column 3 and then column 1 give ColumnOrder[2] = 0 and ColumnOrder[0] =
// 1. Columns not listed keep what they held, so a call adds to the layout and does not reset it.
void SettingsRecord::showColumns(std::initializer_list<ShownColumn> columns)
{
    qint16 order = 0;
    for (const ShownColumn &c : columns) {
        ColumnShown[c.column - 1] = -1;
        ColumnWidth[c.column - 1] = c.width;
        ColumnOrder[c.column - 1] = order++;
    }
}
