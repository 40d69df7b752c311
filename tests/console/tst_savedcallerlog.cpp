// The saved caller log that the console cannot read when it starts (Writ.inf) or applies a user
// profile (the login reply of a TCP server): one that another program holds locked, whose disk
// is full or read-only (a small tmpfs of the test's own), whose write-ahead log cannot be opened
// or whose folder cannot be searched stays the caller log, in memory, in Writ.inf and in the
// profile the exit saves; the user is told why, once, and the calls that end meanwhile are
// written once the log can take them, in order and once each. One that is not there is
// forgotten, with the word it always had.
#include "common/commandpacket.h"
#include "common/trimblanks.h"
#include "console/data/callerlog.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/settingsrecord.h"
#include "platform/database.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/callerlogtrouble.h"
#include "tests/console/support/consoleharness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <optional>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr int Wait = 20000;

// What keeps the saved log from being read when the console opens it.
enum class Trouble {
    Locked,          // another program holds it locked: rollback journal, BEGIN EXCLUSIVE
    LockedExclusive, // write-ahead log, held in exclusive locking mode
    LockedForWrites, // write-ahead log, BEGIN EXCLUSIVE: it can still be read, not written
    DiskFull,        // its disk has no byte left
    NoFiles,         // its disk can take no file more (no write-ahead log can be made)
    Unopenable,      // its write-ahead log cannot be opened (a folder in its place)
    ReadOnlyMount,   // write-ahead log, its disk mounted read-only
    Unsearchable,    // its folder cannot be searched by the console's user
    Missing,         // the file is not there
};

QString lockedText(const QString &log)
{
    return QStringLiteral("The caller log %1 is locked by another program. Calls that end are "
                          "kept and written to it once it is free.")
        .arg(log);
}

QString fullText(const QString &log)
{
    return QStringLiteral("The caller log %1 cannot be written: its disk is full. Calls that end "
                          "are kept and written to it once there is room.")
        .arg(log);
}

const QString MissingText =
    QStringLiteral("The Selected Database File for logging caller information cannot be found!");

// What the user is told when the log is opened, empty for nothing.
QString toldAtOpen(Trouble trouble, const QString &log)
{
    switch (trouble) {
    case Trouble::Locked:
    case Trouble::LockedExclusive:
        return lockedText(log);
    case Trouble::DiskFull:
    case Trouble::NoFiles:
        return fullText(log);
    case Trouble::Unopenable:
    case Trouble::ReadOnlyMount:
    case Trouble::Unsearchable:
        return QStringLiteral("The caller log %1 cannot be read now. Calls that end are kept and "
                              "written to it once it can be read.")
            .arg(log);
    case Trouble::Missing:
        return MissingText;
    case Trouble::LockedForWrites:
        break;
    }
    return {};
}

// What the user is told when a call ends while the trouble lasts.
QString toldAtCall(Trouble trouble, const QString &log)
{
    switch (trouble) {
    case Trouble::DiskFull:
    case Trouble::NoFiles:
        return QStringLiteral("The caller log %1 cannot be written: its disk is full. 1 call is "
                              "kept and written to it once there is room.")
            .arg(log);
    case Trouble::Unopenable:
    case Trouble::ReadOnlyMount:
    case Trouble::Unsearchable:
        return QStringLiteral("The caller log %1 cannot be read now. 1 call is kept and written "
                              "to it once it can be read.")
            .arg(log);
    case Trouble::Missing:
        return MissingText;
    default:
        return QStringLiteral("The caller log %1 is locked by another program. 1 call is kept "
                              "and written to it once it is free.")
            .arg(log);
    }
}

// The calls of a log that cannot be used now wait for it; those of a log that is not there are
// refused, as at any write.
bool callWaits(Trouble trouble)
{
    return trouble != Trouble::Missing;
}

// The caller name of every row of the log.
QStringList namesIn(const QString &log)
{
    QStringList names;
    Database db = Database::open(log);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"Caller Name\" FROM \"Caller Records\""));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// A user's profile as the login reply carries it: fields 1 to 9, the caller log in field 6 and
// the first warning time (33) last.
QByteArray profileNaming(const QString &log)
{
    QByteArray flags(43, '0');
    flags[28] = flags[29] = flags[30] = flags[33] = '1';
    QByteArray profile = flags;
    for (const QByteArray &f :
         {QByteArray("7000"), QByteArray("9420"), QByteArray("1"), QByteArray("0"), QByteArray(),
          QFile::encodeName(log), QByteArray(), QByteArray("1"), QByteArray("33")})
        profile += f + '\x03';
    return profile;
}

// Field `n` of a profile sent by the console (the login name before it).
QByteArray profileField(const QByteArray &profile, int n)
{
    const qsizetype name = profile.indexOf('\x03');
    return profile.mid(name + 1 + 43).split('\x03').value(n - 1);
}

// The error a look at `path` meets, 0 for none.
int lookError(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? 0 : errno;
}

// A call screened on `row` ends: the line display writes its row into the caller log.
void endCall(Cuebird &w, int row, const QByteArray &name)
{
    w.state().CallerRecord[row].Name = name;
    w.LineName(row)->setCaption(QString::fromLatin1(name));
    w.WriteCallerLogEntry(row);
}

} // namespace

Q_DECLARE_METATYPE(Trouble)

class SavedCallerLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logThatCannotBeReadNowIsKept_data();
    void logThatCannotBeReadNowIsKept();
};

void SavedCallerLogTest::logThatCannotBeReadNowIsKept_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<Trouble>("trouble");
    QTest::newRow("start, locked") << false << Trouble::Locked;
    QTest::newRow("start, locked in exclusive mode") << false << Trouble::LockedExclusive;
    QTest::newRow("start, locked for writes only") << false << Trouble::LockedForWrites;
    QTest::newRow("start, disk full") << false << Trouble::DiskFull;
    QTest::newRow("start, disk out of files") << false << Trouble::NoFiles;
    QTest::newRow("start, write-ahead log unopenable") << false << Trouble::Unopenable;
    QTest::newRow("start, read-only mount") << false << Trouble::ReadOnlyMount;
    QTest::newRow("start, folder cannot be searched") << false << Trouble::Unsearchable;
    QTest::newRow("start, missing") << false << Trouble::Missing;
    QTest::newRow("profile, locked") << true << Trouble::Locked;
    QTest::newRow("profile, disk full") << true << Trouble::DiskFull;
    QTest::newRow("profile, write-ahead log unopenable") << true << Trouble::Unopenable;
    QTest::newRow("profile, folder cannot be searched") << true << Trouble::Unsearchable;
    QTest::newRow("profile, missing") << true << Trouble::Missing;
}

void SavedCallerLogTest::logThatCannotBeReadNowIsKept()
{
    QFETCH(bool, profile);
    QFETCH(Trouble, trouble);
    // A folder that cannot be searched stops the console only when it does not run as root.
    std::optional<AsOtherUser> otherUser;
    if (trouble == Trouble::Unsearchable) {
        otherUser.emplace();
        QVERIFY(otherUser->active());
    }
    SmallDisk disk(trouble == Trouble::NoFiles ? 16 : 0);
    if (!disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    const QString folder = disk.path(QStringLiteral("share"));
    QVERIFY(QDir().mkdir(folder));
    const QString log = QDir(folder).filePath(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    QVERIFY(setJournal(log, trouble == Trouble::Locked ? QStringLiteral("DELETE")
                                                       : QStringLiteral("WAL")));

    CaptureServer server;
    server.listen();
    QByteArray rights(12, '\x01');
    if (profile)
        server.setLoginReply('F', rights + profileNaming(log));
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    if (!profile)
        r.LogDatabasePath = QFile::encodeName(log);
    console.writeSettings(r);

    // The trouble is there when the console opens the log.
    std::optional<LogLock> lock;
    switch (trouble) {
    case Trouble::Locked:
    case Trouble::LockedForWrites:
        lock.emplace(log);
        QVERIFY(lock->held());
        break;
    case Trouble::LockedExclusive:
        lock.emplace(log, true);
        QVERIFY(lock->held());
        break;
    case Trouble::DiskFull:
        QVERIFY(disk.fill());
        break;
    case Trouble::NoFiles:
        QVERIFY(disk.fillFiles());
        break;
    case Trouble::Unopenable:
        QVERIFY(QDir().mkdir(log + QStringLiteral("-wal")));
        break;
    case Trouble::ReadOnlyMount:
        QVERIFY(disk.setReadOnly(true));
        break;
    case Trouble::Unsearchable:
        QVERIFY(QFile::setPermissions(folder, {}));
        // Looking at the log fails, and not because it is missing.
        QCOMPARE(lookError(log), EACCES);
        break;
    case Trouble::Missing:
        QVERIFY(QFile::remove(log));
        break;
    }
    console.harness().recordTraces();
    Cuebird &w = console.load();
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    if (profile)
        QTRY_COMPARE_WITH_TIMEOUT(w.state().WarningTime1, qint16(33), Wait);
    const QString told = toldAtOpen(trouble, log);
    QVERIFY2(told.isEmpty() ? console.message().isEmpty() : console.message().startsWith(told),
             qPrintable(console.message()));
    const QString kept = trouble == Trouble::Missing ? QString() : log;
    QCOMPARE(w.state().Data1DatabaseName, kept);

    // Told once: the log opened again (as a later login's profile or the rename opens it) tells
    // nothing new.
    if (trouble != Trouble::Missing) {
        if (w.messageBox())
            w.messageBox()->OKButton_Click();
        w.Data1_Refresh();
        QCOMPARE(console.message(), QString());
        QCOMPARE(w.state().Data1DatabaseName, log);
    }

    // Calls end meanwhile: they wait for the log, or are refused as any write that fails so.
    endCall(w, 0, "Al");
    QCOMPARE(w.callerLogBacklog().waiting(log), callWaits(trouble) ? 1 : 0);
    QVERIFY2(console.message().startsWith(toldAtCall(trouble, log)), qPrintable(console.message()));
    endCall(w, 1, "Bo");
    QCOMPARE(w.callerLogBacklog().waiting(log), callWaits(trouble) ? 2 : 0);

    // The trouble ends: the call is written.
    lock.reset();
    if (trouble == Trouble::DiskFull)
        QVERIFY(disk.free());
    if (trouble == Trouble::NoFiles)
        QVERIFY(disk.freeFiles());
    if (trouble == Trouble::Unopenable)
        QVERIFY(QDir().rmdir(log + QStringLiteral("-wal")));
    if (trouble == Trouble::ReadOnlyMount)
        QVERIFY(disk.setReadOnly(false));
    if (trouble == Trouble::Unsearchable)
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
    // In the order they ended, once each: a call after them goes in behind them.
    if (trouble != Trouble::Missing) {
        endCall(w, 2, "Cy");
        QCOMPARE(namesIn(log),
                 (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy")}));
    }

    // The exit saves the log's path in Writ.inf and in the user's profile.
    w.Shape1->setFillColor(QColor(0, 255, 0));
    server.clear();
    w.ExitMenu_Click();
    QVERIFY(console.ended());
    QCOMPARE(w.exitStatus(), 0);
    const SettingsDecode saved = decodeSettingsRecord(console.settingsBytes());
    QCOMPARE(TrimBlanks(saved.record.LogDatabasePath), QFile::encodeName(kept));
    QVERIFY(server.waitForPacket(PacketKind::UserProfileSave));
    const QList<CommandPacket> profiles = server.all(PacketKind::UserProfileSave);
    QCOMPARE(TrimBlanks(profileField(profiles.constLast().Buffer, 6)), QFile::encodeName(kept));
}

QTEST_MAIN(SavedCallerLogTest)
#include "tst_savedcallerlog.moc"
