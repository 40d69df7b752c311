#pragma once

#include "tests/support/podsimprocess.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// One user account to seed Security.mdb with: the account's name and password, and the
// profile stored for it (without the name part), if any.
struct SeedAccount {
    QByteArray name;
    QByteArray password;
    QByteArray profile;
};

// The built Linehub as a child process in a temporary directory of its own: the demo
// station's configuration ("Morning Show" on the 10-line Pod of COM1, "Newsroom" and
// "Late Talk" on the 30-line Pod of COM2), Linehub.inf on a free port with "&Password Required"
// as asked, Security.mdb with the accounts asked for (besides Administrator, password "Robin"),
// its own runtime directory (its single-instance lock is its own) and no dialogs. COM1 is a Pod
// simulator; COM2 names no device.
class LinkServer {
public:
    LinkServer();
    ~LinkServer();

    // Seeds the directory and starts the server and its Pod; waits until it accepts
    // connections and has asked the Pod for its lines.
    bool start(bool passwordRequired, const QList<SeedAccount> &accounts = {});
    // Starts it again in the same directory, on the same port, with the same Pod.
    bool restart();
    // Stops it and waits until it ended.
    void kill();
    // SIGSTOP and SIGCONT: the server stops answering while its connections stay open.
    void pause();
    void resume();

    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }
    PodsimProcess &pod() { return m_pod; }

private:
    bool launch();

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QProcess m_process;
    PodsimProcess m_pod;
    quint16 m_port = 0;
};

// A port that nothing listens on now.
quint16 FreeTcpPort();
