/*
 * Serves keyring requests from a hash in memory, with switches for silence and failure that are
 * checked before the hash is touched. Answers go through the base class's finish(), which delays
 * them to the event loop.
 */
#include "platform/memorykeyring.h"

MemoryKeyring::MemoryKeyring(QString service, QObject *parent) : Keyring(std::move(service), parent)
{
}

bool MemoryKeyring::contains(const QString &user, const QString &server) const
{
    return m_entries.contains(entryName(user, server));
}

QString MemoryKeyring::storedPassword(const QString &user, const QString &server) const
{
    // A missing entry gives an empty text, just as a stored empty password does; contains() tells
    // them apart.
    return m_entries.value(entryName(user, server));
}

void MemoryKeyring::begin(quint64 id, Operation operation, const QString &entry,
                          const QString &password)
{
    ++m_requests;
    if (m_silent)
        return;
    // Failing comes before the operation, so a failed store or removal leaves the entries as they
    // were.
    if (!m_failure.isEmpty()) {
        finish(id, {KeyringResult::Status::Failed, QString(), m_failure});
        return;
    }
    KeyringResult result{KeyringResult::Status::Ok, QString(), QString()};
    switch (operation) {
    case Operation::Store:
        // Replaces the password of an entry that already exists.
        m_entries.insert(entry, password);
        break;
    case Operation::Read:
        if (m_entries.contains(entry))
            result.password = m_entries.value(entry);
        else
            result = {KeyringResult::Status::NotFound, QString(), QStringLiteral("No such entry.")};
        break;
    case Operation::Remove:
        if (m_entries.remove(entry) == 0)
            result = {KeyringResult::Status::NotFound, QString(), QStringLiteral("No such entry.")};
        break;
    }
    finish(id, result);
}
