#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The look-ups that answer logins and the consoles' questions about users. Each reads
// Security.mdb and StudioConfig.mdb afresh, changes nothing (apart from turning a clear
// password into a digest at its first successful check) and never throws: a look-up that
// fails is traced and answers with its refusing value, never with a success.

// The user id of no account, or of a wrong password.
inline constexpr qint32 NoUserID = 9999999;
// StudioGroup of the default row of a rights table.
inline constexpr qint32 DefaultGroupID = 2147483647;
// The rights of every row the store makes from nothing: FF 00 FF 00 7F 00 CF FF 00 00 0F 00.
inline const QByteArray DefaultRights{"\xFF\x00\xFF\x00\x7F\x00\xCF\xFF\x00\x00\x0F\x00", 12};
// Markers that stand in the place of a rights value.
inline const QByteArray BlockedRights{"ZZZZZZZZZZZZ"};
inline const QByteArray NoRights{"FFFFFFFFFFFF"};
inline const QByteArray UnknownStudioRights{"AAAAAAAAAAAA"};
inline const QByteArray OpenAccessMarker{"XX"};
// An access-rights value is exactly this many bytes.
inline constexpr int AccessRightsLength = 12;

// Login names compare one way everywhere (the look-ups, the profile save, the user editor's
// check for a name in use): equal once upper-cased, so "Straße" and "STRASSE" are one name.
// The stored name is trimmed of blanks; the given name is taken as it is.
bool SameLoginName(const QString &stored, const QString &given);

// The user id of the first account whose name (SameLoginName) and password (stored password
// trimmed, given password exact) match; NoUserID otherwise or on failure. Runs the digest
// check on the calling thread: the consoles' logins go through CredentialChecks instead.
qint32 CheckPassDatabase(const QByteArray &loginName, const QByteArray &password);

// CheckPassDatabase in three steps, so that the costly middle one can run on a worker thread.
// An account a login name may open: its user id and its stored password.
struct LoginCandidate {
    qint32 countId = 0;
    QByteArray stored;
};
// What checking a password against the candidates found.
struct PasswordMatch {
    qint32 userId = NoUserID;
    // Set when the matching account kept its password in the clear: that value and the
    // digest to store in its place.
    QByteArray storedClear;
    QByteArray digest;
};
// What the operator must know at once: on standard error and in the operator log.
void TellOperator(const QString &text);

// The look-ups tell a file that cannot be read now from an answer the file gives. While
// Security.mdb or StudioConfig.mdb cannot be read, the operator is told (TellOperator) once
// per stretch, with the reason, what is refused meanwhile (every login while "&Password
// Required" is on; with it off, every checked login: told afresh when it is switched within
// the stretch), and again when the file can be read; the consoles get the refusing value the
// protocol has, as for no rights.

// The accounts of that name with a password, in stored order. Throws when the store cannot
// be read; AccountsUnreadable() says why until a look succeeds again.
QList<LoginCandidate> LoginCandidates(const QByteArray &loginName);
// Why the last look at the accounts failed; empty when it succeeded. A login refused while
// this is set was refused because the accounts could not be read, not for its password.
QString AccountsUnreadable();
// The same for a box: "The accounts in <path> cannot be read[ now]: <why>. <what to do>, then try
// again." ("now" only for another program's lock); empty when the last look succeeded.
QString AccountsUnreadableText();
// The first candidate whose password matches. Touches nothing but its arguments, so it may
// run on any thread.
PasswordMatch MatchPassword(const QByteArray &password, const QList<LoginCandidate> &candidates);
// Replaces a clear password that matched by its digest, unless the account has changed since.
// The login stands even if this fails (traced).
void StoreMatchedDigest(const PasswordMatch &match);

// The user id of the first account with that name; NoUserID otherwise or on failure.
qint32 GetUserID(const QByteArray &loginName);

// The user's rights for the studio group with that studio number: the studio's row, else the
// default row, else NoRights (also for a user without a rights table); UnknownStudioRights
// when no studio has the number. NoRights on failure.
QByteArray GetAccessRights(qint32 userId, int studioNumber);

// The user's stored profile when it is longer than 10 characters; else, and on failure, empty.
QByteArray GetUserRights(qint32 userId);

// The studio number of the first studio group in the user's rights table that is neither the
// default row nor blocked and still exists; -1 when none, and on failure.
qint16 FindFirstAvailGroupID(qint32 userId);

// The names of the groups the user may use, each followed by the character with code 3; for
// user id -1 the names of all studios. Empty when none, and on failure.
QByteArray GetAllowedGroups(qint32 userId);
