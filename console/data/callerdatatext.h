#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QString>

#include <array>

struct CallerRecordData;

// The writing side of the caller-data text: the sender's identity and the ten caller fields,
// each closed by the character 2. Nothing in the text is escaped, so a field never carries a
// code below 32: a separator typed or pasted into a field would shift every field after it,
// and two bytes 5 would end the packet early.

// One field as it goes into the text: codes below 32 removed, then blanks and bytes 0 removed
// at both ends.
QByteArray CallerDataField(const QByteArray &field);

// `CallerDataString`: the identity and the ten fields in caller-field order, each prepared by
// `CallerDataField` and followed by one character 2.
QByteArray BuildCallerDataString(const QByteArray &identity,
                                 const std::array<QByteArray, 10> &fields);

// The ten caller fields of a record in caller-field order (name to user field).
std::array<QByteArray, 10> CallerFieldsOf(const CallerRecordData &record);

// `CallerDataPost` (kind 6) for the 0-based row of studio group `group`; throws PlatformError
// for a number outside 0 to 255. BuildPacket refuses a text past 32767 bytes.
CommandPacket CallerDataPostPacket(int row, int group, int console, const QByteArray &text);

// What a caller-data box takes of typed or pasted text: characters of Windows-1252 only, no
// code below 32, at most `maxLength` characters.
QString CallerBoxText(const QString &text, int maxLength);
