#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The switch console's protocol apart from the window: what a key code presses, and the lamp
// messages the console sends every 250 ms. "&20 Line Mode" switches both between two layouts:
// two keys and two lamps per line (one per hybrid) for ten lines, or one key and one lamp per
// line for twenty, the box's key pairs serving two lines.

// What one key code of the box asks for.
struct SwitchKey {
    enum class Kind {
        None,
        Kappa1, // the hybrid-1 key of `row`
        Kappa2, // the hybrid-2 key of `row`
        Drop1,
        Hold1,
        Drop2, // unless DROP 1 wears its wide face
        Hold2, // unless HOLD 1 wears its wide face
        Next,
        Dial, // the dial pad's button `button` (0 to 9 the digits, 10 "*", 11 "#")
    };
    Kind kind = Kind::None;
    int row = 0;
    int button = 0;

    bool operator==(const SwitchKey &) const = default;
};

SwitchKey DecodeSwitchKey(quint8 code, bool line20);

// One row as the lamps see it.
struct LampRow {
    bool shown = false;
    char letter = 0;
};

// The two cadence bytes of lamp position `row` (`GetCadence`): in the ten-line layout the row's
// two keys; in the twenty-line layout the lower and the upper of its two rows (r and r + 10).
// nullopt when the lookup fails (a row the console has no state for).
std::optional<QByteArray> SwitchCadence(int row, bool line20, const QList<LampRow> &rows,
                                        int podType, bool mitelPhone1);

// Row r's lamp message: its address byte and cadence bytes, or nothing (a hidden row in the
// twenty-line layout, or a failed lookup: never a lone address byte).
std::optional<QByteArray> SwitchLampMessage(int row, bool line20, const QList<LampRow> &rows,
                                            int podType, bool mitelPhone1);
