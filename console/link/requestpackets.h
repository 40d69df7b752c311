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

// ModeNotice (18): AltInfo 1 for the producer's mode, 0 for the talent's; LineNo and Bank 255.
CommandPacket ModeNoticePacket(int group, int console, bool producer);

// OrbitPhoneSelect (20): the phone set chosen, in AltInfo and Console; LineNo and Bank 255.
CommandPacket OrbitPhoneSelectPacket(int group, int phoneSet);

// DialRelease (16): the dial pad's line (0-based row), the console's number in AltInfo and
// Console, and its bank: 0 main, 1 conference, 255 the producer's phone.
CommandPacket DialReleasePacket(int row, int group, int console, int bank);

// LineNumbersRequest (13) of the "&Line Names" menu item: AltInfo 255, no Buffer.
CommandPacket LineNumbersPacket(int group, int console);

// TimesRequest (11) asked again, as the burst asks it: AltInfo and Console the console's number.
CommandPacket TimesPacket(int group, int console);

// StudioUnregister (3) for the group being left.
CommandPacket StudioUnregisterPacket(int group, int console);

// TimeSyncRequest (22).
CommandPacket TimeSyncPacket(int group, int console);

// OrbitPhoneListRequest (17).
CommandPacket OrbitPhoneListPacket(int group, int console);

// CallerDataPost (6) with an empty Buffer: the request that the server clear the caller data of
// the 0-based studio line `row`.
CommandPacket CallerDataClearPacket(int row, int group, int console);

// ---- Call control's packets

// What a line command's packet reads of the console at the moment it is sent.
struct LineCommandContext {
    int group = 0;
    int console = 0;
    int podType = 0;
    int numLines = 0;
    // "&Producer" is marked.
    bool producer = false;
    // The rows' last state letters (`LineStatusChar`).
    QByteArray lineStatusChar;
    // The dial pad's taken and preset lines, -1 for none.
    int dialTakenLine = -1;
    int dialPresetLine = -1;
};

// PodCommandPost (4), or DialDigit (14) for a "Z" command, for the line command `cmd` with the
// hybrid selector `hybrid` (0 main, 1 conference, 255 none). LineNo is the number of a
// three-character command, else 255; "P"/"O" travel as Buffer "P" with AltInfo 0/1, "C" as
// Buffer "N" with AltInfo 1; "F", "H", "S" and "V" carry the holder of their line in AltInfo
// (65 main hybrid, 66 conference, 0 and 1 the screener phones, 255 else). Nothing (nullopt) for
// an empty command and for a "Z" without a dial-pad line.
std::optional<CommandPacket> LineCommandPacket(const QByteArray &cmd, int hybrid,
                                               const LineCommandContext &context);

// The bytes of a line command packet as they go on the socket: Size is always 00 01, whatever
// the Buffer holds, and an odd Buffer gets its pad byte.
QByteArray LineCommandWire(const CommandPacket &packet);

// The phone function `function` ('F' drop, 'H' hold, 'S' ready) of screener phone `phone`
// (1 or 2) as PodCommandPost: Buffer the letter, AltInfo 0 or 1. Linehub passes it to the Pod
// as the phone's own function ("P14", "O13", "P15", ...), without mapping it to a studio line.
CommandPacket PhoneFunctionPacket(char function, int phone, int hybrid, int group, int console);

// NextCallPost (8): the 0-based next-call row, or -1 for none (LineNo 255); AltInfo and Console
// the console's number, Bank 255, no Buffer.
CommandPacket NextCallPostPacket(int row, int group, int console);

// The four call actions on the Orbit phone system, one OrbitCallAction (15) each.
enum class OrbitAction { NextToMain, Ready, NextToConf, AnswerNext };
CommandPacket OrbitCallActionPacket(OrbitAction action, int group, int console);
