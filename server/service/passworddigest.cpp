/*
 * Turns a password into a self-describing digest and checks typed passwords against stored ones.
 * The salt, iteration count and key length are read back from the stored text, so digests made
 * with other settings still verify within the bounds below. Digest and clear-password checks both
 * end in the same constant-time comparison.
 */
#include "server/service/passworddigest.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// Bounds for what a stored digest may ask of a check; a value outside them is not ours.
constexpr qint64 MaxIterations = 10'000'000;
constexpr int MaxSaltBytes = 64;
constexpr int MaxKeyBytes = 64;

QByteArray deriveKey(const QByteArray &password, const QByteArray &salt, int iterations,
                     int keyBytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                              iterations, quint64(keyBytes));
}

// Text with an illegal character gives nothing, but empty text decodes to an empty array, so
// callers check sizes themselves.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QByteArray MakePasswordDigest(const QByteArray &password)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = deriveKey(password, salt, PasswordDigestIterations, KeyBytes);
    // 16 salt bytes become 24 base64 characters and 32 key bytes become 44, so with the count
    // 100000 a digest is 15 + 6 + 1 + 24 + 1 + 44 = 91 characters.
    return QByteArray(PasswordDigestMarker) + QByteArray::number(PasswordDigestIterations) + '$' +
           salt.toBase64() + '$' + key.toBase64();
}

bool IsPasswordDigest(const QByteArray &stored)
{
    return stored.startsWith(PasswordDigestMarker);
}

bool VerifyPasswordDigest(const QByteArray &password, const QByteArray &stored)
{
    if (!IsPasswordDigest(stored))
        return false;
    // The marker itself contains '$', so it is cut off before splitting; base64 has no '$', which
    // leaves exactly three parts.
    const QList<QByteArray> parts =
        stored.mid(qsizetype(sizeof(PasswordDigestMarker) - 1)).split('$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const qint64 iterations = parts.at(0).toLongLong(&ok);
    // Checked before any derivation, as the count sets its cost; the upper bound also keeps the
    // later cast to int lossless.
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const auto salt = strictBase64(parts.at(1));
    const auto key = strictBase64(parts.at(2));
    if (!salt || !key || salt->isEmpty() || salt->size() > MaxSaltBytes || key->size() < 16 ||
        key->size() > MaxKeyBytes)
        return false;
    return ConstantTimeEqual(deriveKey(password, *salt, int(iterations), int(key->size())), *key);
}

bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits accumulate: 0x41 against 0x43 leaves 0x02 set, whatever bytes follow.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    // Read through a volatile so the loop is not cut short at the first difference.
    volatile unsigned char result = difference;
    return result == 0;
}

bool ClearPasswordMatches(const QByteArray &password, const QByteArray &storedClear)
{
    // Equal-length hashes hide the stored length; the hash is only a comparison aid here.
    return ConstantTimeEqual(QCryptographicHash::hash(password, QCryptographicHash::Sha256),
                             QCryptographicHash::hash(storedClear, QCryptographicHash::Sha256));
}
