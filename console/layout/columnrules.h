#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The column model's rules that need no window.
namespace columnrules {

// A column mark never lies within two twips of a pixel edge (a multiple of 15 twips): it moves
// off the edge to the nearest place at least three twips away.
int PixelEdge(int x);

// A position or width in twips as the column model keeps it: a checked 16-bit value. A value
// that does not fit throws the platform's "Overflow" instead of wrapping.
qint16 Checked16(double twips);

// A width typed into a width box: the leading number of the text ("abc" 0, "120x" 120),
// taken when it lies within 0 to 32767 twips once rounded (halves to the even neighbour);
// nothing for any other value.
std::optional<double> TypedWidth(const QString &text);

} // namespace columnrules
