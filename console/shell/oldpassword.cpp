/*
 * Moves a password out of the settings record and into the keyring. takeOldPassword splits the raw
 * bytes into the clear password and a copy with the field blanked; moveOldPassword stores the
 * first and writes the second only after the keyring has confirmed, so a refusal does not lose the
 * password.
 */
#include "console/shell/oldpassword.h"

#include "common/cp1252.h"
#include "common/passcode.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/keyring.h"

OldPassword takeOldPassword(const QByteArray &recordBytes)
{
    OldPassword result;
    result.blankedRecord = recordBytes;
    if (recordBytes.size() <= SettingsRecord::PasswordOffset)
        return result;
    // A file cut inside the field holds only part of it: 460 bytes leave 6 of the 15 after offset
    // 454. Blanking just those keeps the length unchanged.
    const qsizetype width = qMin<qsizetype>(SettingsRecord::PasswordWidth,
                                            recordBytes.size() - SettingsRecord::PasswordOffset);
    const QByteArray field = TrimBlanks(recordBytes.mid(SettingsRecord::PasswordOffset, width));
    // Done before unscrambling, so the record comes back blanked even when no password can be
    // recovered.
    result.blankedRecord.replace(SettingsRecord::PasswordOffset, width, QByteArray(width, ' '));
    if (field.isEmpty())
        return result;
    // The scrambled form is a key character and the padded password; a failure is traced by
    // the unscrambler and gives nothing.
    const QByteArray clear = PassDecode(field, DecodeVariant::Console);
    if (clear.isEmpty())
        return result;
    QByteArray password = clear;
    while (password.endsWith(' '))
        password.chop(1);
    result.password = password;
    return result;
}

QString keyringServer(const QByteArray &serverHost, qint32 serverPort)
{
    return FromAnsi(TrimBlanks(serverHost)) + u':' + QString::number(serverPort);
}

void moveOldPassword(SettingsFile &file, const SettingsFile::Read &read, Keyring &keyring,
                     std::function<void(const OldPasswordMove &)> done)
{
    const OldPassword old = takeOldPassword(read.bytes);
    if (!old.password) {
        done({});
        return;
    }
    const SettingsRecord &record = read.decode.record;
    const QString user = FromAnsi(TrimBlanks(record.UserName));
    const QString server = keyringServer(record.ServerHost, record.ServerPort);
    const bool intact = read.intact();
    // A file may run on past the record, but saveBytes accepts exactly Length bytes.
    const QByteArray blanked = old.blankedRecord.left(SettingsRecord::Length);
    // The answer may come after this function has returned, so the callback holds copies of all
    // but the file.
    keyring.storePassword(
        user, server, FromAnsi(*old.password),
        [&file, intact, blanked, password = *old.password, done](const KeyringResult &result) {
            OldPasswordMove move;
            move.password = password;
            move.stored = result.ok();
            if (!move.stored) {
                move.error = result.error;
            } else if (intact) {
                try {
                    file.saveBytes(blanked);
                    move.rewritten = true;
                } catch (const PlatformError &e) {
                    move.error = e.description();
                }
            }
            done(move);
        });
}
