// The built Linehub, a program of its own with its Pod on a simulator, when Security.mdb or
// StudioConfig.mdb is held by the ordinary SQLite tool for a while: a console's right password
// is refused over TCP as the protocol refuses, Linehub says which file and why on its standard
// error once for the stretch, says when the file can be read again, and from then on accepts
// the logins. And the built Linehub refused its bus connection, which it outlives.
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

    // A console's login with Carol's right password: whether Linehub accepted it.
    bool login()
    {
        TcpConsole console;
        if (!console.connectTo(port_))
            return false;
        console.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                             credentials("Carol", "pw")));
        const auto answer = console.take(PacketKind::PasswordBReply, Wait);
        return answer && answer->AltInfo == 'T';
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
        QStringLiteral("). Every login is refused until they can be read again.\n");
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
    const qsizetype reasonEnd = errors.indexOf(refused, told);
    QVERIFY2(reasonEnd > told && !errors.mid(told, reasonEnd - told).contains(u'\n'),
             qPrintable(errors));
    QCOMPARE(errors.count(again), 1);
    QVERIFY(errors.indexOf(again) > reasonEnd);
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
