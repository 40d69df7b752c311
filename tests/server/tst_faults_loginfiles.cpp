// The files every checked login reads, Security.mdb and StudioConfig.mdb, when they cannot be
// read for a while (another program holds them in exclusive locking mode, a text file is
// renamed over one): a right password is refused, as the protocol refuses, and the operator
// learns which file and why, on standard error and in the operator log, once for the stretch;
// and once more when the file can be read again, from which moment the logins are accepted.
// With "&Password Required" off the words say what is refused then. A profile the file refuses
// is kept and saved once it takes it.
#include "tests/server/tcpfixture.h"
#include "tests/support/sqlitetoollock.h"

#include "server/engine/linehub.h"
#include "server/service/profilesaves.h"
#include "server/service/userlookups.h"

#include "platform/database.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>

#include <sys/mount.h>
#include <unistd.h>

namespace {
// Standard error goes to a file while the object lives.
class CapturedErrors {
public:
    CapturedErrors()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~CapturedErrors()
    {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    CapturedErrors(const CapturedErrors &) = delete;
    CapturedErrors &operator=(const CapturedErrors &) = delete;
    QString text()
    {
        std::fflush(stderr);
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(read.readAll()) : QString();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};
} // namespace

class FaultsLoginFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void unreadableFileIsToldOncePerStretch_data();
    void unreadableFileIsToldOncePerStretch();
    void aProfileTheFileRefusesIsKeptUntilItIsSaved_data();
    void aProfileTheFileRefusesIsKeptUntilItIsSaved();
    void theProfilesKeptAreBounded();

private:
    TcpFixture fixture_;
};

void FaultsLoginFilesTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(true);
}

void FaultsLoginFilesTest::cleanupTestCase()
{
    fixture_.stop();
}

void FaultsLoginFilesTest::unreadableFileIsToldOncePerStretch_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("locked"); // else a text file is renamed over it
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("refused"); // what the operator is told is refused meanwhile
    const QString every = QStringLiteral("Every login is refused until they can be read again.");
    const QString open = QStringLiteral("\"Password Required\" is off, so consoles still log in "
                                        "unchecked; every checked login");
    QTest::newRow("StudioConfig.mdb locked")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios") << true << true << every;
    QTest::newRow("StudioConfig.mdb not a database")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios") << false << true
        << every;
    QTest::newRow("Security.mdb locked")
        << QStringLiteral("Security.mdb") << QStringLiteral("accounts") << true << true << every;
    QTest::newRow("StudioConfig.mdb locked, open access")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios") << true << false
        << open + QStringLiteral(" is refused, and a console whose name has no account is "
                                 "offered no studio group, until they can be read again.");
    QTest::newRow("Security.mdb locked, open access")
        << QStringLiteral("Security.mdb") << QStringLiteral("accounts") << true << false
        << open + QStringLiteral(", and the administrator's password, is refused until they can "
                                 "be read again.");
}

void FaultsLoginFilesTest::unreadableFileIsToldOncePerStretch()
{
    QFETCH(QString, file);
    QFETCH(QString, what);
    QFETCH(bool, locked);
    QFETCH(bool, required);
    QFETCH(QString, refused);
    const QString path = fixture_.harness().path(file);
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    TcpFixture::addUser("Carol", "pw");
    QVERIFY(fixture_.loginConsole("Carol", "pw"));

    CapturedErrors errors;
    const QString cannot = QStringLiteral("The %1 in %2 cannot be read (").arg(what, path);
    const QString again = QStringLiteral("The %1 in %2 can be read again.").arg(what, path);
    std::unique_ptr<SqliteToolLock> lock;
    if (locked) {
        lock = std::make_unique<SqliteToolLock>(path);
        QVERIFY(lock->held());
    } else {
        QVERIFY(QFile::rename(path, aside));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Studio A: lines 1 to 10\n").repeated(100));
    }

    // Three checked logins with the right password: each refused as the protocol refuses, the
    // operator told once, with the file, the reason and what is refused in the mode in force;
    // with the check off, an open login is still accepted meanwhile.
    fixture_.window().setPasswordRequired(required);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!fixture_.loginConsole("Carol", "pw"));
    if (!required) {
        TcpConsole open;
        QVERIFY(open.connectTo(fixture_.port()));
        open.send(request(PacketKind::PasswordARequest, 1, PacketNone, PacketNone,
                          credentials("Carol", "pw")));
        const auto answer = open.take(PacketKind::PasswordAReply);
        QVERIFY(answer && answer->AltInfo == 'F');
        QCOMPARE(answer->Buffer, OpenAccessMarker);
    }
    const QString log = fixture_.window().Text1->toPlainText();
    for (const QString &where : {errors.text(), log}) {
        QCOMPARE(where.count(cannot), 1);
        // The reason in plain words, then what to do, then what is refused.
        const QString told = locked ? QStringLiteral("another program holds it locked). Close the "
                                                     "program that holds it. ")
                                    : QStringLiteral("it holds text, not a database). Put the "
                                                     "right file back in its place. ");
        QVERIFY2(where.contains(cannot + told + refused), qPrintable(where));
        QVERIFY(!where.contains(again));
    }

    if (lock)
        lock->release();
    else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(aside, path));
    }
    QVERIFY(fixture_.loginConsole("Carol", "pw"));
    QVERIFY(fixture_.loginConsole("Carol", "pw"));
    const QString logAfter = fixture_.window().Text1->toPlainText();
    for (const QString &where : {errors.text(), logAfter}) {
        QCOMPARE(where.count(cannot), 1);
        QCOMPARE(where.count(again), 1);
    }
}

// Security.mdb refuses a console's profile for a while (another program writes it or holds it
// in exclusive locking mode, it is read-only, a text file is renamed over it): the profile is
// kept, replaced by the user's newer one, and stored once the file takes it; Linehub answers
// meanwhile. The operator is told once why, then once that the kept profiles are saved.
void FaultsLoginFilesTest::aProfileTheFileRefusesIsKeptUntilItIsSaved_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("cause");
    QTest::newRow("written by another program")
        << QStringLiteral("write") << QStringLiteral("another program holds it locked");
    QTest::newRow("held in exclusive locking mode")
        << QStringLiteral("exclusive") << QStringLiteral("another program holds it locked");
    QTest::newRow("read-only") << QStringLiteral("read-only") << QStringLiteral("it is read-only");
    QTest::newRow("a text file renamed over it")
        << QStringLiteral("text")
        << QStringLiteral("it is no store of accounts (it holds text, not a database). Put "
                          "Security.mdb back in its place");
}

void FaultsLoginFilesTest::aProfileTheFileRefusesIsKeptUntilItIsSaved()
{
    QFETCH(QString, trouble);
    QFETCH(QString, cause);
    const QString store = fixture_.harness().path(QStringLiteral("Security.mdb"));
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    TcpFixture::addUser("Carol", "pw");
    auto console = fixture_.loginConsole("Carol", "pw");
    QVERIFY(console);
    const QByteArray first = QByteArray(40, 'c');
    const QByteArray newer = QByteArray(300, 'n');
    CapturedErrors errors;
    QTemporaryDir disk;
    bool readOnly = false;
    const auto unmount = qScopeGuard([&] {
        if (std::exchange(readOnly, false))
            ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH);
    });
    std::unique_ptr<SqliteToolLock> lock;
    if (trouble == QLatin1String("write") || trouble == QLatin1String("exclusive")) {
        lock = std::make_unique<SqliteToolLock>(store, trouble == QLatin1String("write")
                                                           ? SqliteToolLock::Mode::Write
                                                           : SqliteToolLock::Mode::Exclusive);
        QVERIFY(lock->held());
    } else if (trouble == QLatin1String("read-only")) {
        // Its copy (with a rollback journal) on a disk that is then made read-only takes its
        // place: even its owner (root here) cannot write it.
        if (!disk.isValid() || ::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs",
                                       0, "size=4m") != 0)
            QSKIP("No tmpfs can be mounted here.");
        readOnly = true;
        const QString copy = disk.filePath(QStringLiteral("Security.mdb"));
        {
            Database source = Database::open(store);
            source.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy));
        }
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {copy, QStringLiteral("PRAGMA journal_mode=DELETE")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs",
                        MS_REMOUNT | MS_RDONLY, "size=4m") == 0);
        QVERIFY(QFile::rename(store, aside));
        QVERIFY(QFile::link(copy, store));
    } else {
        QVERIFY(QFile::rename(store, aside));
        QFile text(store);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Carol: columns and fonts\n").repeated(100));
    }

    const auto sendProfile = [&](const QByteArray &profile) {
        console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                              "Carol\x03" + profile));
    };
    sendProfile(first);
    sendProfile(newer);
    QVERIFY(console->sync());
    const QString waits =
        QStringLiteral("Profiles cannot be saved in %1 now: %2").arg(store, cause);
    const QString saved = QStringLiteral("The profiles kept for %1 are saved.").arg(store);
    QTRY_VERIFY2_WITH_TIMEOUT(errors.text().count(waits) == 1, qPrintable(errors.text()), 30000);
    QCOMPARE(fixture_.window().Text1->toPlainText().count(waits), 1);
    // The operator knows how long a profile that waits is kept.
    QVERIFY2(errors.text().contains(QStringLiteral("Meanwhile each user's newest profile is kept "
                                                   "until Linehub ends and given to that user's "
                                                   "next login")),
             qPrintable(errors.text()));
    QCOMPARE(ProfileSaves::instance().kept(), 1);

    if (lock)
        lock->release();
    else {
        QVERIFY(QFile::remove(store));
        QVERIFY(QFile::rename(aside, store));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ProfileSaves::instance().kept(), 0, 30000);
    QCOMPARE(fixture_.storedProfile("Carol").first, QString::fromLatin1(newer.left(254)));
    QCOMPARE(fixture_.storedProfile("Carol").second, QString::fromLatin1(newer.mid(254)));
    for (const QString &where : {errors.text(), fixture_.window().Text1->toPlainText()}) {
        QCOMPARE(where.count(waits), 1);
        QCOMPARE(where.count(saved), 1);
    }
    // A later save goes at once and tells nothing.
    sendProfile(first);
    QVERIFY(console->sync());
    QCOMPARE(fixture_.storedProfile("Carol").first, QString::fromLatin1(first));
    QCOMPARE(errors.text().count(saved), 1);
}

// What waits is bounded: past MaxKeptBytes a profile is not kept, and the operator is told; the
// profiles kept before it are saved once the file takes them.
void FaultsLoginFilesTest::theProfilesKeptAreBounded()
{
    const QString store = fixture_.harness().path(QStringLiteral("Security.mdb"));
    TcpFixture::addUser("Carol", "pw");
    CapturedErrors errors;
    auto lock = std::make_unique<SqliteToolLock>(store, SqliteToolLock::Mode::Write);
    QVERIFY(lock->held());
    ProfileSaves saves;
    const QByteArray profile(500, 'p');
    const qsizetype fit = ProfileSaves::MaxKeptBytes / (profile.size() + 8);
    saves.save(NoUserID, "Carol", profile);
    for (qsizetype i = 1; i < fit + 10; ++i)
        saves.save(NoUserID, QByteArray("User") + QByteArray::number(i).rightJustified(4, '0'),
                   profile);
    QVERIFY(saves.kept() <= fit + 1);
    QVERIFY(saves.kept() >= fit - 10);
    QVERIFY(errors.text().contains(QStringLiteral("could not be kept for %1").arg(store)));
    lock->release();
    QTRY_COMPARE_WITH_TIMEOUT(saves.kept(), 0, 30000);
    QCOMPARE(fixture_.storedProfile("Carol").first, QString::fromLatin1(profile.left(254)));
}

QTEST_MAIN(FaultsLoginFilesTest)
#include "tst_faults_loginfiles.moc"
