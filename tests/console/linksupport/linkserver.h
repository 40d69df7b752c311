#pragma once

#include "console/shell/userprofile.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/podsimprocess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// How long a test waits for the child server and a console linked to it.
constexpr int LinkWait = 30000;

// One user account to seed Security.mdb with: the account's name and password, and the
// profile stored for it (without the name part), if any.
struct SeedAccount {
    QByteArray name;
    QByteArray password;
    QByteArray profile;
};

// One rights row to seed: the account's rights in studio group `group` (its number in the
// configuration), 12 characters ("ZZZZZZZZZZZZ" blocks the group).
struct SeedRights {
    QByteArray name;
    int group = 1;
    QByteArray rights;
};

// The built Linehub as a child process in a temporary directory of its own: the demo
// station's configuration ("Morning Show" on the 10-line Pod of COM1, "Newsroom" and
// "Late Talk" on the 30-line Pod of COM2), Linehub.inf on a free port with "&Password Required"
// as asked, Security.mdb with the accounts asked for (besides Administrator, password "Robin"),
// its own runtime directory (its single-instance lock is its own) and no dialogs. COM1 is a Pod
// simulator, COM2 a 30-line one.
class LinkServer {
public:
    LinkServer();
    ~LinkServer();

    // Seeds the directory and starts the server and its Pod; waits until it accepts
    // connections and has asked the Pod for its lines.
    bool start(bool passwordRequired, const QList<SeedAccount> &accounts = {});
    // Before start: only studios 1 to `count` stay in the configuration.
    void setStudioCount(int count) { m_studioCount = count; }
    // Before start: the fourth studio, "Open Lines", of eighteen lines and two without a port
    // on the 30-line Pod (democonfig --eighteen-lines).
    void setEighteenLineStudio(bool on) { m_eighteenLines = on; }
    // Before start: rights rows of the seeded accounts.
    void setRights(const QList<SeedRights> &rows) { m_rights = rows; }
    // Before start: studio `studio` (its number in the configuration) has hybrid 2 off.
    void setHybrid2Off(int studio) { m_hybrid2Off.append(studio); }
    // Starts it again in the same directory, on the same port, with the same Pod.
    bool restart();
    // Kills it and starts it again `times` times, each start killed `pauses` later (taken in
    // turn), and then starts it for good as restart() does.
    bool restartRapidly(int times, const QList<int> &pausesMs);
    // The program the starts that follow run, under the build directory: the built Linehub
    // ("server/linehub") unless a test chooses another.
    void setProgram(const QString &path) { m_program = path; }
    // A line to the running program's input; what it has written to its output so far.
    void tell(const QByteArray &line);
    QByteArray output();
    // Variables set for the starts that follow (an empty value removes one).
    void setEnvironment(const QString &name, const QString &value) { m_extraEnv[name] = value; }
    // The program's arguments for the starts that follow (none unless a test gives some).
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    // Stops it and waits until it ended.
    void kill();
    // SIGSTOP and SIGCONT: the server stops answering while its connections stay open.
    void pause();
    void resume();

    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }
    PodsimProcess &pod() { return m_pod; }
    // The 30-line Pod on COM2 ("Newsroom" and "Late Talk").
    PodsimProcess &sharedPod() { return m_sharedPod; }

private:
    bool launch();

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QProcess m_process;
    PodsimProcess m_pod;
    PodsimProcess m_sharedPod;
    quint16 m_port = 0;
    int m_studioCount = -1;
    bool m_eighteenLines = false;
    QList<SeedRights> m_rights;
    QList<int> m_hybrid2Off;
    QMap<QString, QString> m_extraEnv;
    QStringList m_arguments;
    QString m_program = QStringLiteral("server/linehub");
    QByteArray m_output;
};

// `console` as another console of studio group `group` of the server on `port`: connected,
// an open login, registered.
bool joinStudio(TcpConsole &console, quint16 port, quint8 group);
// The caller data such a console posts for a caller: Al of Springfield, 555-0100.
extern const QByteArray AlsCallerData;

class Cuebird;

// `w`'s producer types a caller's name and city on `row` (from 0) in the caller-data window and
// presses its "&Exit": the row shows them and Linehub gets them.
void typeCaller(Cuebird &w, int row, const QString &name, const QString &city);
// `w` logs every call with caller data into a fresh caller log at `path`.
bool logCallsTo(Cuebird &w, const QString &path);
// The callers the caller log at `path` names ("name/city"), in the order logged.
QStringList loggedNames(const QString &path);

// A stored profile of a user who prefers studio group `group`: the TCP link, the talent's
// mode, the test console's window size, warnings and font.
UserProfileValues profilePreferring(int group);
// `values` as Security.mdb stores them for `name`: the profile without its name part.
QByteArray storedProfile(const QByteArray &name, const UserProfileValues &values);
