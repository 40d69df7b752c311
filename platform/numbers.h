#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The number at the start of a text, read the classic way: spaces, tabs and
// line feeds are skipped wherever they occur in the leading part, then an
// optional sign, digits with at most one decimal point and an optional
// exponent (E or D) are taken; whatever follows is ignored. A text without a
// leading number reads as 0.
double leadingNumber(const QString &text);

// Integer conversions that round halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2); nullopt when the rounded value does not fit (or the
// input is not a finite number).
std::optional<qint16> toInt16(double value);
std::optional<qint32> toInt32(double value);
