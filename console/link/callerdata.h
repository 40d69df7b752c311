#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// A CallerDataString as the server pushes it: the sender's console identity, then caller name,
// street address, city, state, zip code, phone number, station, gender, comments and user
// field, each of the eleven followed by the character 2. Anything after the eleventh is
// ignored.
struct CallerData {
    QByteArray Identity;
    // The ten caller fields in order; station, gender and user field fitted to 10, 6 and 100
    // characters (cut, or padded with blanks).
    std::array<QByteArray, 10> Fields;
};

// Nothing for a text with fewer than eleven characters 2.
std::optional<CallerData> ParseCallerData(const QByteArray &text);

// The identity as the caller-data window writes it and the pushes compare it: without
// surrounding blanks and bytes 0.
QByteArray IdentityInCallerData(const QByteArray &identity);
