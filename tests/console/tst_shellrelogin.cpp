// F7 on a console without a login name (a new console, "&Password Required" off), against the
// built Linehub: the account it logs in as keeps its stored profile, caller log included, the
// console takes that profile on and logs its calls to the account's caller log.
#include "console/data/callerlog.h"
#include "console/forms/controls.h"
#include "console/link/loginform.h"
#include "console/shell/cuebird.h"
#include "console/shell/userprofile.h"
#include "platform/database.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/server/tcpconsole.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class ShellReloginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accountsProfileSurvivesF7FromANewConsole();
};

namespace {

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

} // namespace

void ShellReloginTest::accountsProfileSurvivesF7FromANewConsole()
{
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("producer.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    UserProfileValues values = profilePreferring(1);
    values.LogDatabasePath = QFile::encodeName(log);
    const QByteArray stored = storedProfile("Producer2", values);

    LinkServer server;
    QVERIFY(server.start(false, {{"Producer2", "pw2", stored}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    SettingsRecord record = ShellConsole::tcpRecord(relay.port());
    record.UserName.clear();
    console.writeSettings(record);
    Cuebird &w = console.load();
    // The open server's start-up login: no name, no profile.
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    QCOMPARE(w.state().ConsoleUserName, QByteArray());
    QCOMPARE(w.state().Data1DatabaseName, QString());

    QTest::keyClick(w.windowHandle(), Qt::Key_F7);
    LoginForm &form = w.loginForm();
    QVERIFY(form.isVisible() && form.ReLogin);
    form.setLoginText(QStringLiteral("Producer2"));
    form.PasswordTextBox->setText(QStringLiteral("pw2"));
    relay.clear();
    console.harness().click(form.ConnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(relay.connections(), 2, LinkWait);
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    // No previous user: no profile was stored for anyone.
    QCOMPARE(relay.consolePackets(PacketKind::UserProfileSave).size(), 0);
    // The account's profile is taken on: its caller log is the console's.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().Data1DatabaseName, log, LinkWait);

    // A call ends: its row goes into the account's caller log.
    w.state().CallerRecord[0].Name = "Al";
    w.LineName(0)->setCaption(QStringLiteral("Al"));
    w.WriteCallerLogEntry(0);
    QCOMPARE(namesIn(log), QStringList{QStringLiteral("Al")});

    // Linehub still holds the account's profile as it was stored.
    TcpConsole login;
    QVERIFY(login.connectTo(server.port()));
    login.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                       credentials("Producer2", "pw2")));
    const std::optional<CommandPacket> reply = login.take(PacketKind::PasswordBReply, LinkWait);
    QVERIFY(reply);
    QCOMPARE(reply->AltInfo, quint8('T'));
    QCOMPARE(reply->Buffer.mid(12), stored);
}

QTEST_MAIN(ShellReloginTest)
#include "tst_shellrelogin.moc"
