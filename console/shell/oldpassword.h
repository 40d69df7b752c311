#pragma once

#include "console/shell/settingsfile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Keyring;

// Older consoles kept the user's password scrambled in the settings record. It now belongs
// in the keyring; the record keeps 15 blanks in its place.

struct OldPassword {
    // The clear password, without the blanks that padded it; nothing when the field is blank
    // or does not unscramble.
    std::optional<QByteArray> password;
    // The record's bytes with the password field blanked and every other byte as it was.
    QByteArray blankedRecord;
};

OldPassword takeOldPassword(const QByteArray &recordBytes);

// The keyring's entry for a console's password: its user name and host:port.
QString keyringServer(const QByteArray &serverHost, qint32 serverPort);

struct OldPasswordMove {
    std::optional<QByteArray> password; // what the file held, for the caller to use this run
    bool stored = false;                // the keyring has it
    bool rewritten = false;             // the file now has the field blanked
    QString error;                      // why the keyring or the file refused
};

// When `read` holds a password, stores it in the keyring under the record's user name and
// server; once stored, an intact file is rewritten with only the password field blanked (a
// damaged one is left for the next save, which blanks it anyway). When the keyring refuses,
// the file is left as it is. `done` gets the outcome: at once when there is nothing to move,
// else when the keyring answers. `file` must last until then (a keyring that goes first never
// answers).
void moveOldPassword(SettingsFile &file, const SettingsFile::Read &read, Keyring &keyring,
                     std::function<void(const OldPasswordMove &)> done);
