// The files every checked login reads, Security.mdb and StudioConfig.mdb, when they cannot be
// read for a while (another program holds them in exclusive locking mode, a text file is
// renamed over one): a right password is refused, as the protocol refuses, and the operator
// learns which file and why, on standard error and in the operator log, once for the stretch;
// and once more when the file can be read again, from which moment the logins are accepted.
#include "tests/server/tcpfixture.h"
#include "tests/support/sqlitetoollock.h"

#include "server/engine/linehub.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>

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
    void profileThatCannotBeSavedIsTold();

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
    QTest::newRow("StudioConfig.mdb locked")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios") << true;
    QTest::newRow("StudioConfig.mdb not a database")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios") << false;
    QTest::newRow("Security.mdb locked")
        << QStringLiteral("Security.mdb") << QStringLiteral("accounts") << true;
}

void FaultsLoginFilesTest::unreadableFileIsToldOncePerStretch()
{
    QFETCH(QString, file);
    QFETCH(QString, what);
    QFETCH(bool, locked);
    const QString path = fixture_.harness().path(file);
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    TcpFixture::addUser("Carol", "pw");
    QVERIFY(fixture_.loginConsole("Carol", "pw"));

    CapturedErrors errors;
    const QString cannot = QStringLiteral("The %1 in %2 cannot be read (").arg(what, path);
    const QString refused =
        QStringLiteral("). Every login is refused until they can be read again.");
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

    // Three logins with the right password: each refused as the protocol refuses, the
    // operator told once, with the file and the reason.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!fixture_.loginConsole("Carol", "pw"));
    const QString log = fixture_.window().Text1->toPlainText();
    for (const QString &where : {errors.text(), log}) {
        QCOMPARE(where.count(cannot), 1);
        QVERIFY2(where.contains(refused), qPrintable(where));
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

// Another program writes Security.mdb for longer than a write waits: the console's profile is
// lost, and the operator is told; once the program is done, the next save is stored.
void FaultsLoginFilesTest::profileThatCannotBeSavedIsTold()
{
    const QString store = fixture_.harness().path(QStringLiteral("Security.mdb"));
    TcpFixture::addUser("Carol", "pw");
    auto console = fixture_.loginConsole("Carol", "pw");
    QVERIFY(console);
    const QByteArray profile = "Carol\x03" + QByteArray(40, 'c');
    CapturedErrors errors;
    auto lock = std::make_unique<SqliteToolLock>(store, SqliteToolLock::Mode::Write);
    QVERIFY(lock->held());
    console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                          "Carol\x03" + profile));
    QVERIFY(console->sync());
    const QString lost = QStringLiteral("The profile of Carol could not be saved in %1 (").arg(store);
    QCOMPARE(errors.text().count(lost), 1);
    QCOMPARE(fixture_.window().Text1->toPlainText().count(lost), 1);
    lock.reset();
    QCOMPARE(fixture_.storedProfile("Carol").first, QString());

    console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                          "Carol\x03" + profile));
    QVERIFY(console->sync());
    QCOMPARE(fixture_.storedProfile("Carol").first, QString::fromLatin1(profile));
    QCOMPARE(errors.text().count(lost), 1);
}

QTEST_MAIN(FaultsLoginFilesTest)
#include "tst_faults_loginfiles.moc"
