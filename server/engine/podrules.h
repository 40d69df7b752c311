#pragma once

#include "common/trimblanks.h"

#include "server/engine/model.h"

#include <QByteArray>
#include <QList>

#include <memory>

// Decisions the report reader takes on bytes and on the model, without touching a port.

// A Pod's type as its line-status string shows it: 30, 90 or 18 characters for types 1, 2
// and 3; 0 for any other length.
int PodTypeOfStatus(const QByteArray &status);

// What one read of a Pod port is, in the order the checks run.
enum class ReadKind {
    Empty,      // nothing but blanks
    Short,      // fewer than three characters: an error, no resynchronisation
    BadDigits,  // the port digits are not "00" to "29": resynchronise the port
    BadFirst,   // the first character is outside "0" to "z": re-initialise the Pod
    KeyEvent,   // "U" and a key code
    OutOfRange, // a port this Pod's type does not have: dropped and traced
    Report,     // a state report for port `port1`
};

struct ReadCheck {
    ReadKind kind;
    int port1 = 0; // 1-based Pod port of a Report or an OutOfRange read
};

ReadCheck CheckRead(const QByteArray &read, int podType);

// The line a report for Pod port `port1` belongs to, found through the studios that use the
// Pod on serial port `commPort`, in studio order; 0 when none uses the port. A studio on a
// type-2 Pod maps its lines to ports through PodLineNum; on the other types studio line j is
// port j.
int FindReportedLine(const QList<std::shared_ptr<StudioItem>> &studios, int commPort, int port1);
