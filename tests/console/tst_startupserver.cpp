// The start-up over TCP: no server, and the built Linehub as a child process with
// "&Password Required" off and on; "&Save Settings" stores the profile there, a login returns
// it, and a second console applying it matches the first.
#include "common/passcode.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/loginform.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "platform/eventwait.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/server/tcpconsole.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

class StartupServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noServerShowsTheSocketMessage();
    void openServerRegistersAndStoresTheProfile();
    void checkedServerOpensTheLoginWindowAfterStartUp();
    void openLoginTakesFontAndSizeFromTheFile();
    void rightsAndProfileApplyAfterHalfASecond();
    void unansweredLoginOpensTheLoginWindow();
};

namespace {

// The flags and fields of a profile that applying it sets: not the connection marks (flags 1
// to 8) or the screener phone (32, 33), nor the identity (field 7).
QList<QByteArray> comparableFields(const QByteArray &profile)
{
    const qsizetype name = profile.indexOf('\x03');
    QList<QByteArray> parts = profile.mid(name + 1 + 43).split('\x03');
    if (parts.size() > 6)
        parts[6].clear();
    QByteArray flags = profile.mid(name + 1, 43);
    flags.replace(0, 8, "--------");
    flags.replace(31, 2, "--");
    parts.prepend(flags);
    return parts;
}

} // namespace

void StartupServerTest::noServerShowsTheSocketMessage()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(freeTcpPort());
    r.Mode = 2;
    r.SyncTimeOn = -1;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QCOMPARE(console.message(),
             QStringLiteral("Error communicating remote socket! No Server Available!"));
    QVERIFY(!w.state().ClientIdentity.isEmpty());
    QCOMPARE(w.state().LineStatusString, QByteArray("F00F01F02F03F04F05F06F07F08F09"));
    // Ended there: the mode and the clock options are not applied in this run.
    QVERIFY(!w.ScreenerMode->isChecked());
    QVERIFY(!w.SyncTimeMenu->isChecked());
    QVERIFY(!w.LabelMoveTimer->isActive());
    QCOMPARE(w.Drop1Label->left(), 45.0);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.isVisible());
}

void StartupServerTest::openServerRegistersAndStoresTheProfile()
{
    LinehubChild server;
    QVERIFY(server.start(false));
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.UserName = "Administrator";
    r.Warning1 = 42;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QCOMPARE(console.message(), QString());
    QVERIFY(w.WinsockMenu->isChecked());
    // Registered: the server's replies turn the lamp green.
    QTRY_COMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    // The inscriptions of hybrid 1 moved once for the narrow faces.
    QTRY_COMPARE(w.Drop1Label->left(), double(float(w.Drop1->width() / 9.4)));
    // "XX": no rights, and the file's font and size were read again.
    QCOMPARE(w.state().CurrentRights, QByteArray());
    QCOMPARE(w.state().SavedFormHeight, qint16(6970));

    // Distinct settings, saved: the profile goes to the server for the user in the file.
    w.DigiClock_Click();
    w.RemoteNext_Click();
    w.state().WarningTime2 = 7;
    w.state().ClockOffset = -4;
    w.SaveSettingsMenu_Click();
    const QByteArray sent = w.PrepareUserData(QByteArray());
    const QByteArray tail = sent.mid(sent.indexOf('\x03') + 1);

    // A login with the account's name and password returns it.
    TcpConsole login;
    QVERIFY(login.connectTo(server.port()));
    QByteArray buffer = PassEncode("Administrator") + '\x03' + PassEncode("Robin");
    login.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone, buffer));
    const std::optional<CommandPacket> reply = login.take(PacketKind::PasswordBReply, 15000);
    QVERIFY(reply);
    QCOMPARE(reply->AltInfo, quint8('T'));
    QCOMPARE(reply->Buffer.mid(12), tail);

    // A second console applying it ends up with the same profile.
    ShellConsole second;
    Cuebird &other = second.load();
    other.state().ConsoleUserName = "Administrator";
    other.SetUserProfile(reply->Buffer.mid(12));
    QCOMPARE(comparableFields(other.PrepareUserData(QByteArray())), comparableFields(sent));
}

void StartupServerTest::checkedServerOpensTheLoginWindowAfterStartUp()
{
    LinehubChild server;
    QVERIFY(server.start(true));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    Cuebird &w = console.load();
    // Refused: no burst, and the login window comes once the start-up has returned.
    QVERIFY(!w.state().LinkConfirmed);
    QVERIFY(!w.loginFormIfLoaded());
    // The inscriptions of hybrid 1 moved once for the narrow faces.
    QTRY_COMPARE(w.Drop1Label->left(), double(float(w.Drop1->width() / 9.4)));
    QTRY_VERIFY(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible());
}

void StartupServerTest::openLoginTakesFontAndSizeFromTheFile()
{
    CaptureServer server;
    server.listen();
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.UserName = "pat";
    r.FontName = "Courier New";
    r.FontSize = 12;
    r.FormHeight = 7400;
    r.FormWidth = 9900;
    r.WindowState = 2;
    console.writeSettings(r);
    // A user's TCP console leaves its font and size to the profile at start; "XX" (no
    // profile) reads them from the file again.
    Cuebird &w = console.load();
    // The registration burst went out.
    QVERIFY(server.waitForPacket(PacketKind::StudioRegister));
    QCOMPARE(w.Text1->font().name, QStringLiteral("Courier New"));
    QCOMPARE(w.Text1->font().size, 12.0f);
    QCOMPARE(w.state().SavedFormHeight, qint16(7400));
    QCOMPARE(w.state().SavedFormWidth, qint16(9900));
    QCOMPARE(w.state().SavedWindowState, qint16(2));
    QCOMPARE(w.state().CurrentRights, QByteArray());
}

void StartupServerTest::rightsAndProfileApplyAfterHalfASecond()
{
    CaptureServer server;
    server.listen();
    QByteArray flags(43, '0');
    flags[27] = '1'; // remote next
    flags[28] = flags[29] = flags[30] = flags[33] = '1';
    QByteArray profile = flags;
    for (const QByteArray &f :
         {QByteArray("7000"), QByteArray("9420"), QByteArray("1"), QByteArray("0"), QByteArray(),
          QByteArray(), QByteArray(), QByteArray("1"), QByteArray("33")})
        profile += f + '\x03';
    // Bit 1 of every character, and remote next's bit.
    QByteArray rights(12, '\x01');
    rights[7] = '\x11';
    server.setLoginReply('F', rights + profile);
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    console.writeSettings(r);
    Cuebird &w = console.load();
    // The registration burst went out.
    QVERIFY(server.waitForPacket(PacketKind::StudioRegister));
    QCOMPARE(w.state().CurrentRights, rights);
    QCOMPARE(w.state().ProfileTail, profile);
    // The rights are in force: "&About Cuebird" and caller data entry, not "E&xit" or flash
    // messages.
    QVERIFY(w.AboutCuebird->isEnabled() && !w.ExitMenu->isEnabled());
    QVERIFY(w.state().DataEntryAllowed && !w.state().FlashMessageAllowed);
    // The profile timer applies it once the start-up has returned.
    QVERIFY(!w.RemoteNext->isChecked());
    QTRY_VERIFY(w.RemoteNext->isChecked());
    QCOMPARE(w.state().WarningTime1, qint16(33));
}

void StartupServerTest::unansweredLoginOpensTheLoginWindow()
{
    // A server that accepts the connection but never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(silent.serverPort());
    r.UserName = "pat";
    r.FontName = "Courier New";
    r.FontSize = 12;
    r.FormHeight = 7400;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QCOMPARE(console.message(), QStringLiteral("Password response not received!"));
    // The font and the size stay for the profile a login would bring.
    QVERIFY(w.Text1->font().name != QStringLiteral("Courier New"));
    QVERIFY(w.state().SavedFormHeight != 7400);
    // No burst: the login window comes instead.
    QVERIFY(!w.state().FirstRefreshPending);
    QTRY_VERIFY(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible());
}

QTEST_MAIN(StartupServerTest)
#include "tst_startupserver.moc"
