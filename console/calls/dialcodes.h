#pragma once

#include <QByteArray>

#include <optional>

// The dial code of keypad key `key` (0 to 9 the digits, 10 "*", 11 "#"): for the phone system's
// server when the producer's mode is marked on Pod type 4 ("Z00" to "Z11"); otherwise on the
// hybrid when the talent's mode is marked ("T00" to "T09", "T11", "T12"; the 0 of a 6-line Pod,
// type 3, is "T10"); otherwise on the producer's screener phone, phone 1 ("P") or else phone 2
// ("O"): "20" to "29" the digits, "31" and "32". Empty for any other key.
QByteArray DialCode(int key, bool talent, bool producer, bool phone1, int podType);

// The character a keypad key puts in the number box ("0" to "9", "*", "#").
char DialKeyCharacter(int key);

// Where keypad key `key` sits on the pad, as places 0 to 11 counted in rows of three from the
// top left, laid out as a telephone's: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #. -1 for any other key.
int DialKeyPlace(int key);

// The key a typed character presses, or none.
std::optional<int> DialKeyFor(char typed);

// The 0-based row a line entry names ("Line 12" is row 11): the number its text ends with,
// minus 1. None when the text ends in no number.
std::optional<int> DialLineRow(const QString &entry);

// A line command: the letter and the row as two digits ("N04", "C11").
QByteArray LineCommand(char letter, int row);
