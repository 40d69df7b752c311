#pragma once

#include <QByteArray>

// Passwords in Security.mdb are kept as salted PBKDF2-SHA256 digests, never in the clear:
//   $pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
// A stored value without the marker is a clear password from an older store; the login check
// accepts it once and then replaces it with a digest.

inline constexpr char PasswordDigestMarker[] = "$pbkdf2-sha256$";
// Each check runs on the server's one thread, so the count is what one login may cost there.
inline constexpr int PasswordDigestIterations = 100000;

// A digest of `password` (the bytes as typed; the caller trims where the rules say so) with a
// fresh random salt.
QByteArray MakePasswordDigest(const QByteArray &password);

// True when `stored` carries the digest marker.
bool IsPasswordDigest(const QByteArray &stored);

// True when `password` gives the stored digest. A malformed digest matches nothing.
bool VerifyPasswordDigest(const QByteArray &password, const QByteArray &stored);

// Compares two texts in a time that does not depend on where they differ.
bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b);

// Compares a typed password with a clear stored one without leaking where they differ or
// how long the stored one is.
bool ClearPasswordMatches(const QByteArray &password, const QByteArray &storedClear);
