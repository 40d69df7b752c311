#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The command packets the console sends to Linehub, filled as the link's senders fill them.
// Header bytes not named are 255. A group, console or line number that does not fit one byte
// throws PlatformError before anything is built, so the sender's handler traces it and nothing
// goes out. BuildPacket then gives the bytes: it adds the pad byte after an odd Buffer except
// for the rights requests (24, 25), and Size always counts the Buffer without the pad.
//
// `second` stands in for the clock's second that keys the scrambler (tests only).

// PassEncode(trimmed name), the character 3, PassEncode(trimmed password). A part the scrambler
// refuses is left empty and the Buffer is built all the same.
QByteArray CredentialsBuffer(const QByteArray &name, const QByteArray &password,
                             std::optional<int> second = std::nullopt);

// PasswordARequest (21): the start-up login has no credentials (an empty Buffer); the address
// window and the studio-group change send the stored name and password.
CommandPacket PasswordAPacket(int group, int console, bool noCredentials, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second = std::nullopt);

// PasswordBRequest (1), always with the name and password.
CommandPacket PasswordBPacket(int group, int console, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second = std::nullopt);

// AccessRightsRequest (24) for `group`, and FirstUnblockedRequest (25) with the console's own
// group; Console is 255 in both, and their Buffer goes out unpadded.
CommandPacket AccessRightsPacket(int group, const QByteArray &name, const QByteArray &password,
                                 std::optional<int> second = std::nullopt);
CommandPacket FirstUnblockedPacket(int group, const QByteArray &name, const QByteArray &password,
                                   std::optional<int> second = std::nullopt);

// The registration burst in the order it is sent: StudioRegister (2), StudioListRequest (9, with
// GroupNo 255; left out after a change of studio group), TimesRequest (11), PodTypeRequest (12),
// LineStatusRequest (5), LineNumbersRequest (13), each with AltInfo and Console the console's
// number, then ModeNotice (18) with AltInfo 1 for a producer console, else 0. No Buffer.
QList<CommandPacket> RegistrationBurst(int group, int console, bool producer,
                                       bool afterGroupChange);

// LineNumbersRequest (13) of the "&Line Names" menu item: AltInfo 255, no Buffer.
CommandPacket LineNumbersPacket(int group, int console);

// StudioUnregister (3) for the group being left.
CommandPacket StudioUnregisterPacket(int group, int console);

// TimeSyncRequest (22).
CommandPacket TimeSyncPacket(int group, int console);

// OrbitPhoneListRequest (17).
CommandPacket OrbitPhoneListPacket(int group, int console);

// CallerDataPost (6) with an empty Buffer: the request that the server clear the caller data of
// the 0-based studio line `row`.
CommandPacket CallerDataClearPacket(int row, int group, int console);
