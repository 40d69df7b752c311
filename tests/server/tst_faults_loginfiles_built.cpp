// The built Linehub, a program of its own with its Pod on a simulator, when Security.mdb or
// StudioConfig.mdb is held by the ordinary SQLite tool for a while: a console's right password
// is refused over TCP as the protocol refuses, Linehub says which file and why on its standard
// error once for the stretch, says when the file can be read again, and from then on accepts
// the logins. A profile that waits for a locked Security.mdb is what the user's next login gets,
// and one still waiting when Linehub ends makes its exit status 1. And the built Linehub refused
// its bus connection, which it outlives.
#include "tests/server/tcpconsole.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"
#include "tests/support/sqlitetoollock.h"

#include "server/engine/serversettings.h"
#include "server/service/securitystore.h"

#include "platform/database.h"

#include <QDir>
#include <QProcess>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
constexpr int Wait = 60000;

// The built Linehub serving one studio from a folder of its own, "&Password Required" on, with
// the account Carol (password "pw"); what it writes on standard error is kept.
class BuiltLinehub {
public:
    ~BuiltLinehub() { stop(); }

    // `bus`: the session bus it is to use, when not the test's own.
    bool start(const QString &bus = {})
    {
        const QString device = pod_.start();
        if (device.isEmpty())
            return false;
        writeSeedConfig(path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
        ServerSettingsRecord settings;
        settings.ListenPort = port_ = freeTcpPort();
        settings.PasswordRequired = true;
        writeServerSettings(path(QStringLiteral("Linehub.inf")), settings);
        if (!seedAccount())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LINEHUB_DIR"), dir_.path());
        env.insert(QStringLiteral("LH_PROMPT_LOG"), path(QStringLiteral("prompts.log")));
        env.insert(QStringLiteral("COM5"), device);
        if (!bus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir_.path());
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { errors_ += process_.readAllStandardError(); });
        process_.start(buildPath(QStringLiteral("server/linehub")), {});
        return process_.waitForStarted(Wait) &&
               QTest::qWaitFor([this] { return listening(port_); }, Wait) &&
               pod_.waitForReceived("M", 1, Wait);
    }
    // Ends it; everything it wrote on standard error is then in errors().
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(Wait))
            process_.kill();
        process_.waitForFinished(Wait);
        errors_ += process_.readAllStandardError();
    }

    QString path(const QString &name) const { return dir_.filePath(name); }
    QString errors() const { return QString::fromLocal8Bit(errors_); }
    // The status it ended with; -1 while it runs or when a signal ended it.
    int exitCode() const
    {
        return process_.state() == QProcess::NotRunning &&
                       process_.exitStatus() == QProcess::NormalExit
                   ? process_.exitCode()
                   : -1;
    }

    // A console's login with Carol's right password: whether Linehub accepted it.
    bool login()
    {
        TcpConsole console;
        return connectConsole(console) && logIn(console).has_value();
    }
    bool connectConsole(TcpConsole &console) { return console.connectTo(port_); }
    // Carol's login on `console` (a console's start, F7, "&Reconnect" all send it): the profile
    // the reply carries behind the rights, or nothing when the login was refused.
    static std::optional<QByteArray> logIn(TcpConsole &console)
    {
        console.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                             credentials("Carol", "pw")));
        const auto answer = console.take(PacketKind::PasswordBReply, Wait);
        if (!answer || answer->AltInfo != 'T')
            return std::nullopt;
        return answer->Buffer.mid(12);
    }
    // Carol's profile as Security.mdb holds it, read by the SQLite tool.
    QByteArray storedProfile() const
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"),
                   {path(QStringLiteral("Security.mdb")),
                    QStringLiteral("SELECT coalesce(UserData,'') || coalesce(UserData2,'') FROM "
                                   "Passwords WHERE LoginName = 'Carol'")});
        if (!tool.waitForFinished(Wait))
            return "(no answer)";
        return tool.readAllStandardOutput().trimmed();
    }

private:
    // Security.mdb as the user editor makes it, with Carol's account and rights table.
    bool seedAccount()
    {
        const QString here = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        bool made = SecurityStore::CreateDatabase();
        if (made)
            made = SecurityStore::CreateUserTable(SecurityStore::AddUserAccount("Carol", "pw"));
        Database::closeAllConnections();
        QDir::setCurrent(here);
        return made;
    }

    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    PodsimProcess pod_;
    QProcess process_;
    QByteArray errors_;
    quint16 port_ = 0;
};
} // namespace

class FaultsLoginFilesBuiltTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldFileIsToldOnceAndLoginsComeBack_data();
    void heldFileIsToldOnceAndLoginsComeBack();
    void aLoginWhileItsProfileWaitsGetsTheNewestOne();
    void aProfileLostAtTheEndMakesTheExitStatusOne();
    void aBusThatRefusesItsConnectionLeavesTheTcpConsolesServed();
};

void FaultsLoginFilesBuiltTest::heldFileIsToldOnceAndLoginsComeBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::newRow("StudioConfig.mdb")
        << QStringLiteral("StudioConfig.mdb") << QStringLiteral("studios");
    QTest::newRow("Security.mdb") << QStringLiteral("Security.mdb") << QStringLiteral("accounts");
}

void FaultsLoginFilesBuiltTest::heldFileIsToldOnceAndLoginsComeBack()
{
    QFETCH(QString, file);
    QFETCH(QString, what);
    BuiltLinehub linehub;
    QVERIFY(linehub.start());
    QVERIFY(linehub.login());

    const QString path = linehub.path(file);
    const QString cannot = QStringLiteral("linehub: The %1 in %2 cannot be read (").arg(what, path);
    const QString refused =
        QStringLiteral("another program holds it locked). Close the program that holds it. "
                       "Every login is refused until they can be read again.\n");
    const QString again =
        QStringLiteral("linehub: The %1 in %2 can be read again.\n").arg(what, path);
    auto lock = std::make_unique<SqliteToolLock>(path);
    QVERIFY(lock->held());
    QVERIFY(!linehub.login());
    QTRY_VERIFY_WITH_TIMEOUT(linehub.errors().contains(cannot), Wait);
    QVERIFY(!linehub.login());

    lock.reset();
    QVERIFY(linehub.login());
    QTRY_VERIFY_WITH_TIMEOUT(linehub.errors().contains(again), Wait);
    QVERIFY(linehub.login());

    // Once it has ended, all it said is in: one word for the stretch, with the reason, and one
    // when it was over.
    linehub.stop();
    const QString errors = linehub.errors();
    QCOMPARE(errors.count(cannot), 1);
    const qsizetype told = errors.indexOf(cannot) + cannot.size();
    QVERIFY2(errors.mid(told, refused.size()) == refused, qPrintable(errors));
    QCOMPARE(errors.count(again), 1);
    QVERIFY(errors.indexOf(again) > told);
}

namespace {
void saveProfile(TcpConsole &console, const QByteArray &profile)
{
    console.send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                         "Carol\x03" + profile));
}
} // namespace

// Another program writes Security.mdb while console A saves Carol's profile P2: P2 waits. A login
// of Carol meanwhile (console B's start, A's F7) gets P2, not P1 the file still holds, so B's
// save builds on P2; once the lock goes, the file holds B's save, the newest, and nothing older.
void FaultsLoginFilesBuiltTest::aLoginWhileItsProfileWaitsGetsTheNewestOne()
{
    BuiltLinehub linehub;
    QVERIFY(linehub.start());
    TcpConsole a;
    QVERIFY(linehub.connectConsole(a));
    QVERIFY(BuiltLinehub::logIn(a));
    const QByteArray p1 = "P1 columns=4 font=Arial;" + QByteArray(30, 'a');
    const QByteArray p2 = "P2 columns=6 font=Serif;" + QByteArray(280, 'b'); // both stored parts
    const QByteArray p2b = p2 + " clock=on";
    saveProfile(a, p1);
    QVERIFY(a.sync());
    QTRY_COMPARE_WITH_TIMEOUT(linehub.storedProfile(), p1, Wait);

    const QString store = linehub.path(QStringLiteral("Security.mdb"));
    auto lock = std::make_unique<SqliteToolLock>(store, SqliteToolLock::Mode::Write);
    QVERIFY(lock->held());
    saveProfile(a, p2);
    QVERIFY(a.sync());
    QTRY_VERIFY2_WITH_TIMEOUT(
        linehub.errors().contains(
            QStringLiteral("linehub: Profiles cannot be saved in %1 now: another program holds "
                           "it locked. Close the program that holds it, and they are saved.")
                .arg(store)),
        qPrintable(linehub.errors()), Wait);

    TcpConsole b;
    QVERIFY(linehub.connectConsole(b));
    QCOMPARE(BuiltLinehub::logIn(b).value_or("(refused)"), p2);
    saveProfile(b, p2b);
    QVERIFY(b.sync());
    QCOMPARE(BuiltLinehub::logIn(a).value_or("(refused)"), p2b);
    QCOMPARE(linehub.storedProfile(), p1);

    lock.reset();
    QTRY_VERIFY2_WITH_TIMEOUT(
        linehub.errors().contains(
            QStringLiteral("linehub: The profiles kept for %1 are saved.").arg(store)),
        qPrintable(linehub.errors()), Wait);
    QCOMPARE(linehub.storedProfile(), p2b);
    TcpConsole c;
    QVERIFY(linehub.connectConsole(c));
    QCOMPARE(BuiltLinehub::logIn(c).value_or("(refused)"), p2b);
    linehub.stop();
    QCOMPARE(linehub.exitCode(), 0);
}

// Linehub ends (SIGTERM) while Security.mdb is still held: the profile that waits is lost, Linehub
// says whose, and its exit status says that something was lost.
void FaultsLoginFilesBuiltTest::aProfileLostAtTheEndMakesTheExitStatusOne()
{
    BuiltLinehub linehub;
    QVERIFY(linehub.start());
    TcpConsole a;
    QVERIFY(linehub.connectConsole(a));
    QVERIFY(BuiltLinehub::logIn(a));
    const QString store = linehub.path(QStringLiteral("Security.mdb"));
    SqliteToolLock lock(store, SqliteToolLock::Mode::Write);
    QVERIFY(lock.held());
    saveProfile(a, "P3 columns=2 font=Mono;" + QByteArray(20, 'c'));
    QVERIFY(a.sync());
    QTRY_VERIFY_WITH_TIMEOUT(linehub.errors().contains(QStringLiteral("Profiles cannot be saved")),
                             Wait);
    linehub.stop();
    QVERIFY2(linehub.errors().contains(
                 QStringLiteral("linehub: Linehub ends while %1 refuses profiles (another "
                                "program holds it locked): the newest profiles of Carol are "
                                "lost. Each of them is saved again at the user's next exit or "
                                "\"Save Settings\" once Linehub runs again.")
                     .arg(store)),
             qPrintable(linehub.errors()));
    QCOMPARE(linehub.exitCode(), 1);
}

// The user's limit of connections to the bus reached: the bus refuses Linehub's connection.
// Linehub goes on, says so and that it tries again, and serves its consoles over TCP; once the
// bus takes a connection again, Linehub joins it and owns its name.
void FaultsLoginFilesBuiltTest::aBusThatRefusesItsConnectionLeavesTheTcpConsolesServed()
{
    PrivateBus bus;
    QVERIFY(bus.start());
    // The test's own connection, which changed the limit, is the one the user may hold.
    QVERIFY(bus.limitConnections(1));
    BuiltLinehub linehub;
    QVERIFY(linehub.start(bus.address()));
    QVERIFY(linehub.login());
    QVERIFY2(linehub.errors().contains(
                 QStringLiteral("linehub: cannot join the session bus (The maximum number of "
                                "active connections for UID ")),
             qPrintable(linehub.errors()));
    QVERIFY2(linehub.errors().contains(
                 QStringLiteral("): consoles on the bus cannot reach Linehub until it joins; it "
                                "tries again every 5 s; consoles over TCP are served\n")),
             qPrintable(linehub.errors()));

    QVERIFY(bus.limitConnections(8));
    QDBusConnection probe = bus.connect(QStringLiteral("probe"));
    QVERIFY(probe.isConnected());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return probe.interface()
                         ->isServiceRegistered(QStringLiteral("Linehub.Server"))
                         .value();
                 },
                 Wait),
             qPrintable(linehub.errors()));
    const QString joined =
        QStringLiteral("linehub: Linehub has joined the bus: consoles on the bus reach it.\n");
    QTRY_VERIFY_WITH_TIMEOUT(linehub.errors().contains(joined), Wait);
    QVERIFY(linehub.login());
    linehub.stop();
    QCOMPARE(linehub.errors().count(joined), 1);
}

QTEST_MAIN(FaultsLoginFilesBuiltTest)
#include "tst_faults_loginfiles_built.moc"
