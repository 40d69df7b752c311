#pragma once

#include "platform/keyring.h"

#include <QHash>

// A password store in memory, for tests: it answers like a real store (later, from the event
// loop) and can be made to fail or to stay silent, so the callers' time-outs can be seen.
class MemoryKeyring : public Keyring {
public:
    explicit MemoryKeyring(QString service = QStringLiteral("Cuebird"), QObject *parent = nullptr);

    // Every request fails with this text; an empty text makes the store work again.
    void setFailure(const QString &error) { m_failure = error; }
    // A silent store never answers: every request ends with the keyring's time-out.
    void setSilent(bool silent) { m_silent = silent; }

    bool contains(const QString &user, const QString &server) const;
    QString storedPassword(const QString &user, const QString &server) const;
    int count() const { return int(m_entries.size()); }
    // Requests begun so far, answered or not.
    int requests() const { return m_requests; }

protected:
    void begin(quint64 id, Operation operation, const QString &entry,
               const QString &password) override;

private:
    QHash<QString, QString> m_entries;
    QString m_failure;
    bool m_silent = false;
    int m_requests = 0;
};
