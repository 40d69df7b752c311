#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The desktop's password store. A password is kept under a service name (the program's) and
// an entry named by the user and the server it logs in to, never in a settings file.
//
// Every request answers exactly once, always later from the event loop (never inside the
// call), and at the latest when the time-out has passed: a store that does not answer in time
// gives TimedOut, and its late answer is dropped. A keyring destroyed with requests still open
// answers none of them.

struct KeyringResult {
    enum class Status { Ok, NotFound, Failed, TimedOut };

    Status status = Status::Failed;
    QString password; // what a read found
    QString error;    // why it failed, for the trace

    bool ok() const { return status == Status::Ok; }
};

class Keyring : public QObject {
public:
    using Done = std::function<void(const KeyringResult &)>;

    static constexpr int DefaultTimeoutMs = 5000;

    explicit Keyring(QString service, QObject *parent = nullptr);
    ~Keyring() override;

    const QString &service() const { return m_service; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // "user@server": the entry's name. The server is whatever the caller names it by (the
    // console uses host:port).
    static QString entryName(const QString &user, const QString &server);

    void storePassword(const QString &user, const QString &server, const QString &password,
                       Done done);
    void readPassword(const QString &user, const QString &server, Done done);
    // Removing an entry that is not there answers NotFound.
    void removePassword(const QString &user, const QString &server, Done done);

    // The same requests for callers that wait for the answer; other events run meanwhile
    // (as in every wait of the program) and the wait ends with the time-out at the latest.
    KeyringResult storePasswordAndWait(const QString &user, const QString &server,
                                       const QString &password);
    KeyringResult readPasswordAndWait(const QString &user, const QString &server);
    KeyringResult removePasswordAndWait(const QString &user, const QString &server);

protected:
    enum class Operation { Store, Read, Remove };

    // Starts one request; the store answers it through finish(id, ...), at any time, even
    // before begin() returns. `password` is empty unless storing.
    virtual void begin(quint64 id, Operation operation, const QString &entry,
                       const QString &password) = 0;
    void finish(quint64 id, const KeyringResult &result);

private:
    struct Pending;

    void start(Operation operation, const QString &entry, const QString &password, Done done);
    void deliver(quint64 id, const KeyringResult &result);
    KeyringResult waitFor(const std::function<void(Done)> &request);

    QString m_service;
    int m_timeoutMs = DefaultTimeoutMs;
    quint64 m_nextId = 1;
    QHash<quint64, Pending *> m_pending;
};
