#pragma once

#include <QString>

// The texts of the editor's list entries and the numbers read back from them. An entry
// carries its line or port number in front, so that moving entries between lists needs
// nothing but their text.

// "Lines Used by Interface": the line number, two spaces and the name as stored.
QString podLineEntry(int lineNumber, const QString &lineId);
// "Available Lines" of the interfaces: the line number, three spaces and the trimmed name.
QString availableLineEntry(int lineNumber, const QString &lineId);
// The line number an entry starts with, read up to its first blank (any number of digits);
// 0 when the entry does not start with a number.
int entryLineNumber(const QString &entry);

// A studio's port entry: "INT Line ", the port, two spaces and the line in parentheses.
QString studioLineEntry(int port, int lineNumber);
// The port a studio entry names; 0 when it names none.
int studioEntryPort(const QString &entry);

// The most lines one studio group can have.
constexpr int MaxStudioLines = 20;
// The most ports a Pod has; port fields run 1 to this.
constexpr int MaxPodPorts = 30;
// The most characters a name field ("Line ID", "Pod ID", "Studio ID") holds.
constexpr int MaxNameLength = 40;
