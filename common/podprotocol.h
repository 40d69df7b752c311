#pragma once

#include <QByteArray>

#include <array>
#include <optional>
#include <utility>

// The Pod serial protocol as plain data and byte helpers: message forms, the letter table,
// the line-status string and the serial trace line. Nothing here touches a port.
//
// Ports are counted from 1 (port1, 1 to 30); on the wire a port travels as two digits of
// port1 - 1 ("00" to "29").

// 10, 30 or 6 ports for Pod types 1, 2 and 3; 0 for any other type.
int PortsOfType(int podType);

// "00" to "29" for ports 1 to 30; empty for any other number.
QByteArray PortDigits(int port1);

// "F00F01..." for every port of the type: 30, 90 or 18 characters; empty for an unknown type.
QByteArray InitialStatus(int podType);

// The start-up command, the text its answer contains and how many characters of the answer
// the server waits for.
inline constexpr char StartMonitor[] = "M";
inline constexpr char MonitorReplyText[] = "Line monitor ON";
inline constexpr int MonitorReplyLength = 20;

// Key code of the Pod's remote Next key in a key event ("U05").
inline constexpr char RemoteNextKey[] = "05";

// What a report does to its line's time.
enum class LineTime { Unchanged, Now, Empty };

// How a stored report is copied to the other Pods that carry the same line.
enum class Mirror {
    None,           // never copied (a ringing line, a key event)
    HeldElsewhere,  // "W"
    InUseElsewhere, // "E", or the pair "F" then "E" while the line still rings elsewhere
    DelayedFree,    // "F" 700 ms later unless the line is on a phone or hybrid elsewhere
};

// One letter of a report: its effect on the line, whether it goes into the line-status
// string, and how its stored form is copied to other Pods.
struct PodLetter {
    char letter;
    bool clearsCallerData;
    LineTime time;
    bool stored;
    Mirror mirror;
};

// Every letter a Pod reports that has a rule of its own. "W" is stored as "H" and so copied as
// "W"; "L" is stored as "K" or "L" and copied as "E"; "U" is a key event, passed on unstored.
inline constexpr std::array<PodLetter, 15> PodLetters = {{
    {'F', true, LineTime::Empty, true, Mirror::DelayedFree},
    {'R', true, LineTime::Now, true, Mirror::None},
    {'S', false, LineTime::Now, true, Mirror::HeldElsewhere},
    {'H', false, LineTime::Now, true, Mirror::HeldElsewhere},
    {'N', false, LineTime::Now, true, Mirror::InUseElsewhere},
    {'C', false, LineTime::Now, true, Mirror::InUseElsewhere},
    {'L', false, LineTime::Unchanged, true, Mirror::InUseElsewhere},
    {'K', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'P', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'O', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'B', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'Y', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'E', false, LineTime::Empty, true, Mirror::InUseElsewhere},
    {'W', false, LineTime::Now, true, Mirror::HeldElsewhere},
    {'U', false, LineTime::Unchanged, false, Mirror::None},
}};

// The rule for a report's first character: its table entry, or for any other character from
// "0" to "z" the rule of "B" under that letter; nothing for a character outside that range.
std::optional<PodLetter> PodLetterFor(char first);

// A letter that, on another Pod, keeps a line from being freed by a delayed "F" copy: the line
// is on a screener phone (P, O) or a hybrid (N, C) there.
bool BlocksFreeCopy(char letter);

// The form a report is stored in: "L" over a slot showing "C" becomes "K", "W" becomes "H",
// anything else is stored as it came.
QByteArray StoredForm(const QByteArray &report, const QByteArray &currentSlot);

// Read checks. ValidDigits: three characters, the second "0" to "2", the third "0" to "9".
// ValidFirst: the first character is "0" to "z".
bool ValidDigits(const QByteArray &read);
bool ValidFirst(const QByteArray &read);

// The port a report (or command) names, 1-based, when its digits are valid and the port exists
// on a Pod of this type; 0 otherwise.
int ReportPort(const QByteArray &report, int podType);

// The three characters of a port's slot in a line-status string; empty when the string has no
// such slot.
QByteArray SlotOf(const QByteArray &status, int port1);
// Puts a three-character report into a port's slot. False, and the string unchanged, when the
// report is not three characters or the slot lies outside the string.
bool SetSlot(QByteArray &status, int port1, const QByteArray &report);

// Messages to a Pod. Each is empty when the port number has no two-digit form.
QByteArray QueryMessage(int port1);                      // "Q" + NN
QByteArray LineMessage(char letter, int port1);          // letter + NN
std::pair<QByteArray, QByteArray> MirrorPair(int port1); // "F" + NN, then "E" + NN

// One line of the serial trace: timestamp, two blanks, three tabs for a read, "PhoneBox", the
// Pod's index (Pod number - 1), " *", the message and "*".
QByteArray SerialTraceLine(const QByteArray &timestamp, int podIndex, const QByteArray &message,
                           bool isRead);
