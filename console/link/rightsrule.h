#pragma once

#include <QByteArray>

// What the rights that come with a login reply or an AccessRightsReply put in force
// (`CurrentRights`, applied by `SetRights` when it is twelve characters long).
//
// The server's markers are answers, not rights: "ZZZZZZZZZZZZ" (the group is blocked for the
// user), "AAAAAAAAAAAA" (no such group) and "FFFFFFFFFFFF" (no rights at all). Applied as bits
// they would enable a scattering of controls (and "Z" forces passive mode), so in their place
// the console puts twelve characters with every bit clear in force. The decisions that follow a
// reply (asking for the first unblocked group, starting the profile timer) still read the value
// as received.

inline const QByteArray BlockedRights = QByteArrayLiteral("ZZZZZZZZZZZZ");
inline const QByteArray UnknownStudioRights = QByteArrayLiteral("AAAAAAAAAAAA");
inline const QByteArray NoRightsMarker = QByteArrayLiteral("FFFFFFFFFFFF");
// The reply of a server that does not check passwords: no restriction.
inline const QByteArray OpenAccessMarker = QByteArrayLiteral("XX");

// Twelve characters of code 0: every control of the rights table disabled, no mode forced.
QByteArray NoRights();

// "ZZZZZZZZZZZZ" or "AAAAAAAAAAAA": the two values on which the console asks for the first
// group it may use.
bool IsGroupRefusal(const QByteArray &rights);

// The rights a login reply (PasswordAReply or PasswordBReply) puts in force: "XX" gives the
// empty text (no restriction), a marker gives NoRights(), anything else (the empty Buffer of a
// refusal included, which changes nothing) is taken as it is.
QByteArray LoginRightsInForce(const QByteArray &rights);

// The rights an AccessRightsReply puts in force: a marker or an empty Buffer (the user was not
// found) gives NoRights(), anything else is taken as it is.
QByteArray AccessRightsInForce(const QByteArray &rights);
