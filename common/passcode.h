#pragma once

#include <QByteArray>

#include <optional>

// The shift scrambling of login names and passwords (on the wire and in both settings
// files). The key is the second of the minute plus PassKeyAddend and travels as the first
// character, so the unscrambler needs no knowledge of the addend.

// 33 keeps every key above 32 (no scrambled character is a blank or a control character, so
// trimming a stored field never cuts one) and key + 126 below 256 (every printable ASCII
// character scrambles) while leaving room for as many higher ANSI characters as possible.
inline constexpr int PassKeyAddend = 33;

// The key character followed by every byte plus the key. `second` (0 to 59) replaces the
// current second, for tests. A byte that would go past 255 fails: traced as
// "<module>_PassEncode Error - ..." and an empty result.
QByteArray PassEncode(const QByteArray &plain, std::optional<int> second = std::nullopt);

// The server tests for a blank input first; the console's routine lacks that test, so an
// empty input fails (and is traced) and blanks unscramble like any other text.
enum class DecodeVariant { Server, Console };

// Every byte after the first minus the key taken from the first. A result below 0 fails:
// traced as "<module>_PassDecode Error - ..." and an empty result. The input is not trimmed.
QByteArray PassDecode(const QByteArray &scrambled, DecodeVariant variant = DecodeVariant::Server);
