/*
 * Translates both ways between the switch console's bytes and the window's rows, keeping no state
 * of its own. DecodeSwitchKey() turns a received code into a key request. In the other direction
 * SwitchLampMessage() puts an address byte in front of the two bytes from SwitchCadence(), which
 * reads the row states handed in. The line20 flag has to be the same for keys and lamps, since it
 * changes the row numbering of both.
 */
#include "console/serial/switchconsole.h"

SwitchKey DecodeSwitchKey(quint8 code, bool line20)
{
    using K = SwitchKey::Kind;
    // The dial codes are settled before line20 is looked at, so they mean the same in both
    // layouts: 61 gives button 1.
    if (code >= 61 && code <= 69)
        return {K::Dial, 0, code - 60};
    if (code == 70)
        return {K::Dial, 0, 0};
    if (code == 71 || code == 72)
        return {K::Dial, 0, code - 61};
    if (code == 81)
        return {K::Drop1};
    if (code == 88)
        return {K::Next};
    if (!line20) {
        if (code >= 1 && code <= 10)
            return {K::Kappa1, code - 1};
        if (code >= 31 && code <= 40)
            return {K::Kappa2, code - 31};
        if (code == 82)
            return {K::Hold1};
        if (code == 84)
            return {K::Drop2};
        if (code == 85)
            return {K::Hold2};
        return {};
    }
    // Row 0 sits on code 82 here, so codes 1 to 10 are row numbers unshifted and 31 continues at
    // 31 - 20 = 11. HOLD 1 moves to 84, as 82 is now a row key.
    if (code >= 1 && code <= 10)
        return {K::Kappa1, code};
    if (code >= 31 && code <= 40)
        return {K::Kappa1, code - 20};
    if (code == 82)
        return {K::Kappa1, 0};
    if (code == 84)
        return {K::Hold1};
    if (code == 85)
        return {K::Kappa1, 10};
    return {};
}

namespace {

// One lamp of the twenty-line layout.
char singleLamp(char letter)
{
    switch (letter) {
    case 'P':
    case 'O':
    case 'E':
    case 'C':
        return 8;
    case 'N':
        return 12;
    case 'H':
        return 24;
    case 'S':
        return 88;
    case 'R':
        return 16;
    default:
        return 0;
    }
}

// The lamp of row `row` in the twenty-line layout: off for a row the console does not have or
// does not show.
std::optional<char> upperOrLower(int row, const QList<LampRow> &rows)
{
    if (row < 0)
        return std::nullopt;
    // A missing partner row gives a dark lamp instead of a failure: with twelve rows, position 5
    // still gets its two bytes although row 15 does not exist.
    if (row >= rows.size())
        return char(0);
    return rows[row].shown ? singleLamp(rows[row].letter) : char(0);
}

} // namespace

std::optional<QByteArray> SwitchCadence(int row, bool line20, const QList<LampRow> &rows,
                                        int podType, bool mitelPhone1)
{
    if (row < 0)
        return std::nullopt;
    if (line20) {
        const int lower = row <= 9 ? row : row - 10;
        const std::optional<char> first = upperOrLower(lower, rows);
        const std::optional<char> second = upperOrLower(lower + 10, rows);
        if (!first || !second)
            return std::nullopt;
        // Starting from an empty QByteArray makes + append bytes; two chars added directly would
        // be summed as integers.
        return QByteArray() + *first + *second;
    }
    if (row >= rows.size())
        return std::nullopt;
    if (!rows[row].shown)
        return QByteArray(2, 0);
    switch (rows[row].letter) {
    case 'P':
    case 'O':
    case 'E':
        return QByteArray("\x08\x08", 2);
    case 'N':
        return QByteArray("\x0c\x08", 2);
    case 'C':
        // C puts the 12 in the second byte where N has it in the first, except with podType 3 and
        // mitelPhone1, when both bytes are 8 as for P.
        return podType == 3 && mitelPhone1 ? QByteArray("\x08\x08", 2)
                                           : QByteArray("\x08\x0c", 2);
    case 'H':
        return QByteArray("\x18\x18", 2);
    case 'S':
        return QByteArray("\x58\x58", 2);
    case 'R':
        return QByteArray("\x10\x10", 2);
    default:
        return QByteArray(2, 0);
    }
}

std::optional<QByteArray> SwitchLampMessage(int row, bool line20, const QList<LampRow> &rows,
                                            int podType, bool mitelPhone1)
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    if (!line20) {
        // A hidden row still sends two zero bytes in this layout, so that its lamps are told to go
        // dark.
        if (!rows[row].shown)
            return QByteArray() + char(192 + row) + char(0) + char(0);
        const std::optional<QByteArray> cadence =
            SwitchCadence(row, false, rows, podType, mitelPhone1);
        if (!cadence)
            return std::nullopt;
        return QByteArray() + char(192 + row) + *cadence;
    }
    if (!rows[row].shown)
        return std::nullopt;
    // Rows ten apart share an address: 191 + 3 and 181 + 13 are both 194. Their cadence is the
    // same too, so one shown row of the pair is enough to send both lamps.
    char address;
    if (row == 0 || row == 10)
        address = char(254);
    else if (row <= 9)
        address = char(191 + row);
    else if (row <= 19)
        address = char(181 + row);
    else
        return std::nullopt;
    const std::optional<QByteArray> cadence = SwitchCadence(row, true, rows, podType, mitelPhone1);
    if (!cadence)
        return std::nullopt;
    return QByteArray() + address + *cadence;
}
