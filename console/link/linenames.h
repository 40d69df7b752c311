#pragma once

#include <QByteArray>

// The LineNumbersReply (132): one 10-character field per studio line.

// `FindLongestName`: the greatest length, blanks trimmed, of the complete 10-character fields
// of the text, taken from the left; a shorter remainder is not counted, and a text shorter than
// 10 characters gives 0.
int FindLongestName(const QByteArray &text);

// Field `j` (1-based): the 10 characters from position 10 j - 9, blanks trimmed from both
// ends; empty when the text is shorter.
QByteArray LineNameField(const QByteArray &text, int j);
