#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One data column as the settings record and the user profile keep it: its place in the
// display-options window's order list, whether its box is ticked and its width in twips.
struct ColumnEntry {
    static constexpr qint16 NotShown = 99;

    qint16 order = NotShown;
    bool shown = false;
    qint16 width = 0;

    bool operator==(const ColumnEntry &) const = default;
};

// The 0-based place of the first order-list entry that equals the caption, blanks trimmed
// from both; 99 when none does.
qint16 columnOrderIndex(const QStringList &orderList, const QString &caption);

// The number a width box starts with (0 when it starts with none: "1200 abc" is 1200, "abc"
// is 0), rounded with halves to the even number; nothing when it does not fit 16 bits.
std::optional<qint16> widthBoxValue(const QString &widthText);

// The entry of one display item: its width from its width box; when ticked, shown and placed
// where the order list has its caption (99 when the list lacks it); else not shown, 99.
// Nothing when the width does not fit 16 bits.
std::optional<ColumnEntry> columnEntry(bool ticked, const QString &widthText,
                                       const QStringList &orderList, const QString &caption);
