/*
 * Builds and tears down the test rig: two simulated Pods, a seeded configuration and a running
 * server, plus helpers that log consoles in, edit accounts and read back what was traced or
 * received. The simulators come up first because their device paths are handed to the server
 * through environment variables; the configuration is then written into the harness's folder, and
 * only after that does the server start. The accessors returning references need a start that got
 * as far as creating their objects.
 */
#include "tests/server/tcpfixture.h"

#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/service/securitystore.h"

#include "common/trace.h"
#include "platform/database.h"

#include <QFile>

const QList<int> TcpFixture::StudioBPorts{1, 14, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 5, 20, 21, 22};

bool TcpFixture::start()
{
    // Lets a start follow an earlier one, even one that failed halfway and left some members set.
    stop();
    podA_ = std::make_unique<PodsimProcess>();
    podB_ = std::make_unique<PodsimProcess>();
    const QString pathA = podA_->start();
    const QString pathB = podB_->start({QStringLiteral("--type"), QStringLiteral("2")});
    if (pathA.isEmpty() || pathB.isEmpty()) {
        qWarning("The Pod simulators did not start");
        return false;
    }
    // The numbers in these names match the COM numbers 5 and 6 given to the Pods in the
    // configuration below.
    qputenv("COM5", pathA.toLocal8Bit());
    qputenv("COM6", pathB.toLocal8Bit());

    harness_ = std::make_unique<LinehubHarness>();
    SeedConfig config;
    config.lineCount = 40;
    QList<int> linesA, linesB;
    for (int k = 1; k <= 30; ++k) {
        if (k <= 10)
            linesA << k;
        linesB << 10 + k;
    }
    config.pods = {{QStringLiteral("Pod A"), 5, 1, linesA},
                   {QStringLiteral("Pod B"), 6, 2, linesB}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      {QStringLiteral("Studio B"), 2, StudioBPorts}};
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), config);
    harness_->start({QStringLiteral("D")});
    if (!port()) {
        qWarning("The server is not listening");
        return false;
    }
    return true;
}

void TcpFixture::stop()
{
    // The server goes first, so that it lets go of the Pods' devices before the simulators end.
    // Resetting an empty pointer does nothing, so repeated calls are harmless.
    harness_.reset();
    podA_.reset();
    podB_.reset();
}

Linehub &TcpFixture::window() const
{
    return *harness_->window();
}

quint16 TcpFixture::port() const
{
    // Gives 0 while there is no harness or window, which start() treats as not listening.
    return harness_ && harness_->window() ? harness_->window()->listenPort() : 0;
}

std::unique_ptr<TcpConsole> TcpFixture::openConsole()
{
    auto console = std::make_unique<TcpConsole>();
    if (!console->connectTo(port()))
        return nullptr;
    console->send(request(PacketKind::PasswordARequest, 1));
    const auto answer = console->take(PacketKind::PasswordAReply);
    // 'F' answers that no password is needed; any other answer, or none, drops the console.
    if (!answer || answer->AltInfo != 'F')
        return nullptr;
    return console;
}

std::unique_ptr<TcpConsole> TcpFixture::loginConsole(const QByteArray &name,
                                                     const QByteArray &password, quint8 group)
{
    auto console = std::make_unique<TcpConsole>();
    if (!console->connectTo(port()))
        return nullptr;
    console->send(request(PacketKind::PasswordBRequest, group, PacketNone, PacketNone,
                          credentials(name, password)));
    const auto answer = console->take(PacketKind::PasswordBReply);
    if (!answer || answer->AltInfo != 'T')
        return nullptr;
    return console;
}

bool TcpFixture::registerFor(TcpConsole &console, quint8 group)
{
    console.send(request(PacketKind::StudioRegister, group, PacketNone, 5));
    // The next call is awaited only once the status reply has come.
    return console.take(PacketKind::StudioStatusReply) &&
           console.take(PacketKind::NextCallPush).has_value();
}

qint32 TcpFixture::addUser(const QByteArray &name, const QByteArray &password)
{
    const qint32 id = SecurityStore::AddUserAccount(name, password);
    SecurityStore::CreateUserTable(id);
    return id;
}

void TcpFixture::setRights(qint32 userId, int studioCountId, const QByteArray &rights) const
{
    Database db = Database::open(harness_->path(QStringLiteral("Security.mdb")));
    // The user's table is named by the account id, and a table name cannot be a bound parameter,
    // so it is quoted into the text.
    db.exec(QStringLiteral("UPDATE ") + Database::quoteIdentifier(QString::number(userId)) +
                QStringLiteral(" SET AccessRights = ? WHERE StudioGroup = ?"),
            {StoredRights(rights), studioCountId});
}

QPair<QString, QString> TcpFixture::storedProfile(const QByteArray &name) const
{
    Database db = Database::open(harness_->path(QStringLiteral("Security.mdb")));
    auto q =
        db.exec(QStringLiteral("SELECT UserData, UserData2 FROM Passwords WHERE LoginName = ?"),
                {QString::fromLatin1(name)});
    // An unknown login name gives two empty strings.
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

QByteArray TcpFixture::trace() const
{
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QList<QByteArray> TcpFixture::commands(const PodsimProcess &pod)
{
    QList<QByteArray> found;
    for (const QByteArray &message : pod.received()) {
        // Also leaves out the start-up command, which is exactly "M"; the rest keep their order.
        if (!message.startsWith('Q') && message != "M")
            found << message;
    }
    return found;
}
