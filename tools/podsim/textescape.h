#pragma once

#include <QByteArray>
#include <optional>

// One-line form of wire bytes for the simulator's output and its "send"
// command: printable ASCII as is, "\\" for a backslash, "\r" "\n" "\t", and
// "\xHH" for every other byte.
QByteArray escapeBytes(const QByteArray &bytes);

// The reverse; nothing when the text holds a broken escape.
std::optional<QByteArray> unescapeBytes(const QByteArray &text);
