#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// The consoles' profiles on their way to Security.mdb. A console sends its profile at every
// exit and "&Save Settings", often while another program has the file (a backup, the SQLite
// tool), and Linehub's one thread serves every push and Pod report: so a save never waits for
// the file. Each try writes with no busy wait; a profile the file refuses now (locked,
// read-only, a full disk, a file that cannot be read or is no store of accounts) is kept, the
// newest one per user, and tried again every RetryMs until it is stored or Linehub ends. The
// operator is told, on standard error and in the operator log, when profiles start waiting and
// why (again only when the reason changes), and when the kept ones are stored. A login while a
// profile of its account waits gets that profile, not the older one the file still holds, so
// what the console saves next builds on the newest.
class ProfileSaves : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 1000;
    // What the kept profiles may hold in all (names and profiles): a station's users' newest
    // profiles fit many times over; a peer that sends profiles under endless names does not.
    static constexpr qsizetype MaxKeptBytes = 1024 * 1024;

    // The process's one store of profiles under way (made at first use, with Linehub's window
    // as its parent when there is one).
    static ProfileSaves &instance();

    explicit ProfileSaves(QObject *parent = nullptr);

    // Saves `profile` on the account of the user id (a session that logged in on checked
    // credentials), or, with NoUserID, on the first account of `loginName` (an open session).
    // `loginName` names the user to the operator in either case.
    void save(qint32 userId, const QByteArray &loginName, const QByteArray &profile);
    // Profiles kept for a later try.
    qsizetype kept() const { return kept_.size(); }
    // The newest profile kept for the account `userId`, as a login reads it back from the file
    // once it is stored; nothing when none waits. `loginName` is the name the login gave: an
    // open session's profile, kept under its name, is the first account's of that name.
    std::optional<QByteArray> waiting(qint32 userId, const QByteArray &loginName) const;
    // At Linehub's end: one last try without a wait; what is still kept is told lost. True
    // when a profile was lost in this run (still kept now, or not kept for want of room).
    bool finish();
    // finish() of the process's store; false when none was made.
    static bool finishAny();

private:
    struct Kept {
        qint32 userId;
        QByteArray loginName;
        QByteArray profile;
        qsizetype bytes() const { return loginName.size() + profile.size(); }
    };
    // Every kept profile in order, oldest first, on one connection with no busy wait; a
    // refusal by the file keeps them all for the next try.
    void pass();
    static bool sameUser(const Kept &a, const Kept &b);
    qsizetype keptBytes() const;

    QList<Kept> kept_;
    QTimer retry_;
    // Why the file refuses, as told in this stretch; empty while nothing waits.
    QString toldCause_;
    // A profile was not kept for want of room.
    bool lost_ = false;
};
