#pragma once

#include "platform/keyring.h"

// The desktop's own password store (the Secret Service or KWallet) through QtKeychain. There
// is no fall-back to a plain settings file: without a store every request fails, and the
// caller asks for the password instead.
class QtKeyring : public Keyring {
public:
    explicit QtKeyring(QString service, QObject *parent = nullptr);

protected:
    void begin(quint64 id, Operation operation, const QString &entry,
               const QString &password) override;
};
