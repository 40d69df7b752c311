/*
 * Turns a user's options and screen settings into one text and reads such a text back. Building
 * appends the name, the flags and the fields in a fixed order; parsing walks the tail from one
 * code 3 to the next and hands each non-empty piece to a reader that checks it by field number.
 * Only its place tells what a field is, so both directions must keep the same order. A bad value
 * adds a fault and leaves its target unset, and reading goes on.
 */
#include "console/shell/userprofile.h"

#include "common/cp1252.h"
#include "common/trimblanks.h"
#include "platform/numbers.h"

#include <cmath>

namespace {

constexpr char FieldEnd = PacketItemEnd; // code 3

QByteArray textField(const QByteArray &text)
{
    QByteArray field = TrimBlanks(text);
    field.replace(FieldEnd, QByteArray());
    return field;
}

QByteArray wholeNumber(qint64 value)
{
    return QByteArray::number(value);
}

// A single-precision value as the console has always written one: whole numbers without a
// point, others with their decimals (seven significant digits).
QByteArray singleNumber(float value)
{
    // Below 1e7 a whole number has at most seven digits and prints in full, so 12000 gives
    // "12000"; 8.25 falls through and gives "8.25". From 1e7 on the second form uses an exponent,
    // as in "1e+07".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e7f)
        return QByteArray::number(qint64(value));
    return QByteArray::number(double(value), 'g', 7);
}

double numberIn(const QByteArray &field)
{
    return leadingNumber(FromAnsi(field));
}

// Reads the fields of a tail and checks each value before it counts.
class FieldReader {
public:
    explicit FieldReader(ParsedUserProfile &profile) : m_profile(profile) {}

    void read(int field, const QByteArray &text);
    // Triple k's width field was reached (empty or not).
    void widthReached(int k) { m_profile.columnWidths[k] = m_lastWidth; }

private:
    std::optional<qint16> whole(int field, const QByteArray &text, qint16 low, qint16 high,
                                const char *allowed);
    void bad(int field, const QByteArray &text, const char *allowed);

    ParsedUserProfile &m_profile;
    qint16 m_lastWidth = 0;
};

void FieldReader::bad(int field, const QByteArray &text, const char *allowed)
{
    m_profile.faults.append(QStringLiteral("Profile field %1 \"%2\" skipped: not %3")
                                .arg(field)
                                .arg(FromAnsi(text), QLatin1String(allowed)));
}

// A whole number in [low, high], rounded with halves to even; nothing (and a fault) else.
std::optional<qint16> FieldReader::whole(int field, const QByteArray &text, qint16 low, qint16 high,
                                         const char *allowed)
{
    // Rounding comes before the range check: with a lower limit of 1, 0.6 becomes 1 and passes,
    // while 0.4 becomes 0 and is refused.
    const auto value = toInt16(numberIn(text));
    if (!value || *value < low || *value > high) {
        bad(field, text, allowed);
        return std::nullopt;
    }
    return value;
}

void FieldReader::read(int field, const QByteArray &text)
{
    ParsedUserProfile &p = m_profile;
    const auto any = [&](int f) { return whole(f, text, -32768, 32767, "a 16-bit number"); };
    const auto positive = [&](int f) { return whole(f, text, 1, 32767, "above 0"); };
    switch (field) {
    case 1:
        p.FormHeight = positive(field);
        return;
    case 2:
        p.FormWidth = positive(field);
        return;
    case 3:
        // The console has always taken a group 0 as group 1.
        p.StudioGroup = whole(field, text, 0, 255, "1 to 255");
        // An empty optional does not equal 0, so a refused group stays without a value instead of
        // turning into 1.
        if (p.StudioGroup == 0)
            p.StudioGroup = 1;
        return;
    case 4:
        p.WindowState = whole(field, text, 0, 2, "0 to 2");
        return;
    case 5:
        p.SchedulePath = TrimBlanks(text);
        return;
    case 6:
        p.LogDatabasePath = TrimBlanks(text);
        return;
    case 7:
        p.Identity = TrimBlanks(text);
        return;
    case 8:
        p.Group = any(field);
        return;
    case 9:
        p.Warning1 = any(field);
        return;
    case 10:
        p.Warning2 = any(field);
        return;
    case 11:
        p.HotListPath = TrimBlanks(text);
        return;
    case 45:
        p.FontName = TrimBlanks(text);
        return;
    case 46: {
        // The size is stored unrounded, so 8.25 stays 8.25; toInt16 serves only as a test here.
        const float size = float(numberIn(text));
        // The size is rounded to whole points when the font is applied, so it must fit that.
        if (std::isfinite(size) && size > 0 && toInt16(size))
            p.FontSize = size;
        else
            bad(field, text, "a size above 0");
        return;
    }
    case 47:
        p.ClockOffset = any(field);
        return;
    default:
        break;
    }
    // 12 to 44: the column triples.
    const int k = (field - 12) / 3;
    // Field 12 is the order of triple 0, 13 its shown mark and 14 its width; field 44 gives k = 10
    // and remainder 2, the last width. The cases above have returned for the other field numbers,
    // which keeps k inside the array.
    switch ((field - 12) % 3) {
    case 0:
        // whole() checks one unbroken range, so the gap between 12 and NotShown needs the second
        // test: 50 passes the first and gets its fault from the second.
        if (const auto order = whole(field, text, 0, ColumnEntry::NotShown, "0 to 12 or 99")) {
            if (*order <= 12 || *order == ColumnEntry::NotShown)
                p.columns[k].order = *order;
            else
                bad(field, text, "0 to 12 or 99");
        }
        return;
    case 1:
        p.columns[k].shown = text.startsWith('T');
        return;
    default:
        if (const auto width = whole(field, text, 0, 32767, "0 or more")) {
            p.columns[k].width = *width;
            m_lastWidth = *width;
        }
        return;
    }
}

} // namespace

QByteArray buildUserProfile(const QByteArray &userName, const UserProfileValues &v, int visibleRows)
{
    QByteArray text = textField(userName);
    text += FieldEnd;
    for (int k = 1; k <= UserProfileValues::FlagCount; ++k) {
        bool on = v.flags[k - 1];
        // The digital clock does not fit the 20-row layout.
        if (k == int(ProfileFlag::DigiClock) && visibleRows > 10)
            on = false;
        // Flags have no separator, so each must stay exactly one character for field 1 to begin
        // where the parser expects it.
        text += on ? '1' : '0';
    }
    const auto field = [&text](const QByteArray &value) {
        text += value;
        text += FieldEnd;
    };
    // These calls set the field numbers: 11 single fields, 11 triples as 12 to 44, then 3 more, 47
    // in all. The case labels in FieldReader::read depend on them.
    field(wholeNumber(v.FormHeight));
    field(singleNumber(v.FormWidth));
    field(wholeNumber(v.StudioGroup));
    field(wholeNumber(v.WindowState));
    field(textField(v.SchedulePath));
    field(textField(v.LogDatabasePath));
    field(textField(v.Identity));
    field(wholeNumber(v.Group));
    field(wholeNumber(v.Warning1));
    field(wholeNumber(v.Warning2));
    field(textField(v.HotListPath));
    for (const ColumnEntry &column : v.columns) {
        field(wholeNumber(column.order));
        field(column.shown ? "T" : "F");
        field(wholeNumber(column.width));
    }
    field(textField(v.FontName));
    field(singleNumber(v.FontSize));
    field(wholeNumber(v.ClockOffset));
    return text;
}

CommandPacket userProfileSavePacket(quint8 studioGroup, quint8 consoleNumber,
                                    const QByteArray &profile)
{
    CommandPacket packet;
    packet.setKind(PacketKind::UserProfileSave);
    packet.LineNo = PacketNone;
    packet.GroupNo = studioGroup;
    packet.AltInfo = PacketNone;
    packet.Console = consoleNumber;
    packet.Bank = PacketNone;
    packet.Buffer = profile;
    return packet;
}

ParsedUserProfile parseUserProfile(const QByteArray &tail)
{
    ParsedUserProfile p;
    for (int k = 1; k <= UserProfileValues::FlagCount; ++k)
        p.flags[k - 1] = k <= tail.size() && tail.at(k - 1) == '1';
    for (ColumnEntry &column : p.columns)
        column = {0, false, 0};

    FieldReader reader(p);
    // `start` is where the current field begins (0-based; position 44 is index 43).
    qsizetype start = UserProfileValues::FlagCount;
    for (int field = 1; field <= UserProfileValues::FieldCount; ++field) {
        // With 41 flags and "5678" as field 1, the code 3 is at index 45 and start is 43, so "78"
        // is read. With 30 flags the end falls before start and nothing is read.
        const qsizetype end = tail.indexOf(FieldEnd, field == 1 ? 0 : start);
        // Text without a closing code 3 is dropped, not read as a short field: a tail cut inside
        // field 20 leaves fieldsRead at 19.
        if (end < 0)
            break;
        if (end > start)
            reader.read(field, tail.mid(start, end - start));
        // This runs for empty and refused widths too: widths 100, empty, 300 give columnWidths
        // 100, 100, 300, while the second column's own width stays 0.
        if (field >= 12 && field <= 44 && (field - 12) % 3 == 2)
            reader.widthReached((field - 12) / 3);
        p.fieldsRead = field;
        start = end + 1;
        if (start >= tail.size())
            break;
    }
    return p;
}

bool profileResizesWindow(int height, int width, int profileHeight, int profileWidth)
{
    const auto within = [](int value, int wanted) {
        return value >= wanted - 50 && value <= wanted + 50;
    };
    return !within(height, profileHeight) || !within(width, profileWidth);
}
