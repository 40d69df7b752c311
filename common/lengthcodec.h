#pragma once

#include <QByteArray>

// The two-byte length field of every command packet and the zero-filler it is built with.

// "0" characters in front of `text` up to `width`; a text already as long or longer is
// returned unchanged (never cut).
QByteArray ZeroFill(const QByteArray &text, int width);

// A 16-bit value as two bytes, high byte first; a negative value gives its two's complement
// bytes. A value outside -32768..32767 has no form: traced as "<module>_SizeEncode Error - ..."
// and an empty result.
QByteArray SizeEncode(int value);
