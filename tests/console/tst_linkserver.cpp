// A whole console's server link against the built Linehub with a Pod simulator, through a
// relay that keeps what went each way: the open server's login and burst with the studio on
// the screen, the pushes, and a server that checks passwords (the login window, a wrong and a
// right password, a preferred group, changing the user with F7).
#include "common/cp1252.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/loginform.h"
#include "console/shell/cuebird.h"
#include "console/shell/userprofile.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/server/tcpconsole.h"

#include <QTest>
#include <QTimer>

namespace {

// The kinds the console sent from the last login request of `loginKind` on, up to `count`.
QList<int> kindsFromLogin(const LinkRelay &relay, PacketKind loginKind, int count)
{
    const QList<CommandPacket> sent = relay.consolePackets();
    qsizetype at = -1;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent.at(i).kind() == loginKind)
            at = i;
    }
    return at < 0 ? QList<int>{} : kinds(sent.mid(at, count));
}

// The stored profile of Producer2, who prefers studio group `group`, with three columns.
QByteArray producerPreferring(int group)
{
    UserProfileValues v = profilePreferring(group);
    const qint16 widths[] = {835, 1700, 1200};
    for (int k = 0; k < 3; ++k)
        v.columns[k] = ColumnEntry{qint16(k), true, widths[k]};
    return storedProfile("Producer2", v);
}

const QByteArray MorningShowTitle = "Cuebird - Talent        Studio #1 - Morning Show      ";

} // namespace

class LinkServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openServerRegistersAndShowsTheStudio();
    void checkedServerLogsInThroughTheLoginWindow();
    void changingTheUserStoresTheOldProfileAndRegistersTheNewUser();
};

void LinkServerTest::openServerRegistersAndShowsTheStudio()
{
    LinkServer server;
    QVERIFY(server.start(false));
    // Line 2 of the studio held before the console comes.
    server.pod().command("state 2 H");
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(relay.port()));
    Cuebird &w = console.load();

    // "XX": no restriction, and the burst after the login request, in its order.
    QCOMPARE(w.state().CurrentRights, QByteArray());
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QCOMPARE(kinds(relay.consolePackets()).mid(0, 8), (QList<int>{21, 2, 9, 11, 12, 5, 13, 18}));
    const QByteArray sent = relay.fromConsole();
    QVERIFY(sent.contains(QByteArray::fromHex("040402FF010000FF00000505")));

    // The studio as the server has it: its Pod's lines, the lamp, the caption, the menus.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString,
                              QByteArray("F00H01F02F03F04F05F06F07F08F09"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LastReplyCode, 8, LinkWait);
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    QVERIFY(w.state().LinkConfirmed);
    QVERIFY(w.SyncTimeTimer->isActive());
    QCOMPARE(w.windowTitle(), FromAnsi(MorningShowTitle));
    QCOMPARE(w.StudioGr.size(), 3);
    QCOMPARE(w.StudioGr[0]->caption(), QStringLiteral("Morning Show"));
    QCOMPARE(w.StudioGr[1]->caption(), QStringLiteral("Newsroom"));
    QCOMPARE(w.StudioGr[2]->caption(), QStringLiteral("Late Talk"));
    QVERIFY(w.StudioGr[0]->isChecked() && !w.StudioGr[1]->isChecked());
    ComboBox *selector = w.displayOptionForm().MessageGroupSelector;
    QCOMPARE(selector->listCount(), 3);
    QCOMPARE(selector->listIndex(), 0);
    QCOMPARE(w.state().StudioPodType, qint16(1));
    QVERIFY(w.MitelOption->isVisible() && !w.OrbitPhoneMenu->isVisible());
    QCOMPARE(w.state().NumLines, qint16(10));
    QCOMPARE(w.displayOptionForm().LineCheck(9)->value(), 1);
    // "&Line Names" is on in the saved settings: the server's labels head the rows.
    QVERIFY(w.PodLineNumMenu->isChecked());
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("Hotline"));
    QCOMPARE(w.LineNumb(9)->caption(), QStringLiteral("Listener 9"));
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("Line"));
    QCOMPARE(w.state().LineNumberColumnWidth, qint16((10 - 2) * 120 + 350));

    // Pushes: a ring on the Pod, a key pressed on it.
    server.pod().command("ring 3");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(6, 3), QByteArray("R02"), LinkWait);
    // With remote next on, the key goes back to the Pod.
    w.RemoteNext->setChecked(true);
    server.pod().command("key 7");
    QVERIFY(server.pod().waitForReceived("U07", 1, LinkWait));
    w.RemoteNext->setChecked(false);

    // Another console of the studio: its caller data shows on the row; this console's own
    // comes back and is left alone.
    TcpConsole other;
    QVERIFY(joinStudio(other, server.port(), 1));
    other.send(request(PacketKind::CallerDataPost, 1, 2, PacketNone, AlsCallerData));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QStringLiteral("Al"), LinkWait);
    QCOMPARE(w.LinePhoneNumber(2)->caption(), QStringLiteral("555-0100"));
    CommandPacket own;
    own.setKind(PacketKind::CallerDataPost);
    own.LineNo = 2;
    own.GroupNo = 1;
    own.Console = 0;
    own.Buffer = ToAnsi(w.state().ClientIdentity) + "\x02"
                                                    "Bo\x02\x02\x02\x02\x02\x02\x02\x02"
                                                    "\x02\x02";
    w.SendCommandPacket(own);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const CommandPacket &p : relay.serverPackets(PacketKind::CallerDataPush)) {
                if (p.Buffer.contains("\x02"
                                      "Bo\x02"))
                    return true;
            }
            return false;
        }(),
        LinkWait);

    // A flash message in its colours; the next call set, then none.
    other.send(request(PacketKind::FlashMessagePost, 1, PacketNone, PacketNone,
                       "255\x02"
                       "65535\x02"
                       "Al\x03"
                       "Al> Hold line 3"));
    QTRY_COMPARE_WITH_TIMEOUT(w.Text1->text(), QStringLiteral("Al> Hold line 3"), LinkWait);
    QCOMPARE(w.Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(w.Text1->foreColor(), QColor(255, 255, 0));
    // (Row 1, whose line is held: a free line is nobody's next call.)
    other.send(request(PacketKind::NextCallPost, 1, 1));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(1), LinkWait);
    QCOMPARE(w.LineStatus(1)->caption(), QStringLiteral("Next"));
    QVERIFY(console.harness().shows(QStringLiteral("DataRow"), 1, QStringLiteral("DataRowGreen")));
    other.send(request(PacketKind::NextCallPost, 1, PacketNone));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(-1), LinkWait);
    QVERIFY(console.harness().shows(QStringLiteral("DataRow"), 1, QStringLiteral("DataRowWhite")));
    // The echo of this console's own caller data came long before: the row kept the other's.
    QCOMPARE(w.LineName(2)->caption(), QStringLiteral("Al"));
}

void LinkServerTest::checkedServerLogsInThroughTheLoginWindow()
{
    LinkServer server;
    QVERIFY(server.start(true, {{"Producer2", "pw2", producerPreferring(2)}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(relay.port());
    r.UserName = "Administrator";
    console.writeSettings(r);
    Cuebird &w = console.load();

    // Refused at start-up: no burst, and the login window once the main window shows, with
    // the saved name and no password.
    QVERIFY(relay.consolePackets(PacketKind::StudioRegister).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible(), LinkWait);
    LoginForm &form = w.loginForm();
    QCOMPARE(form.loginText(), QStringLiteral("Administrator"));
    QCOMPARE(form.PasswordTextBox->text(), QString());

    // A wrong password.
    form.PasswordTextBox->setText(QStringLiteral("Crow"));
    console.harness().click(form.ConnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(console.message(), QStringLiteral("Password Rejected!"), LinkWait);
    QVERIFY(form.isVisible());
    QVERIFY(relay.consolePackets(PacketKind::StudioRegister).isEmpty());

    // Another user, whose profile prefers group 2: registered there.
    form.setLoginText(QStringLiteral("Producer2"));
    form.PasswordTextBox->setText(QStringLiteral("pw2"));
    QTest::keyClick(form.PasswordTextBox->widget(), Qt::Key_Return);
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    // The profile's group: its rights are asked for before the burst.
    QCOMPARE(kindsFromLogin(relay, PacketKind::PasswordBRequest, 9),
             (QList<int>{1, 24, 2, 9, 11, 12, 5, 13, 18}));
    QCOMPARE(relay.consolePackets(PacketKind::StudioRegister).first().GroupNo, quint8(2));
    QCOMPARE(relay.consolePackets(PacketKind::AccessRightsRequest).size(), 1);
    QCOMPARE(relay.consolePackets(PacketKind::AccessRightsRequest).first().GroupNo, quint8(2));
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));
    QVERIFY(!form.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(w.windowTitle().contains(QStringLiteral("Studio #2 - Newsroom      ")),
                             LinkWait);
    QCOMPARE(w.state().CurrentRights.size(), 12);
    QCOMPARE(w.Label1->caption(), QStringLiteral("Producer2"));
}

void LinkServerTest::changingTheUserStoresTheOldProfileAndRegistersTheNewUser()
{
    LinkServer server;
    QVERIFY(server.start(true, {{"Producer2", "pw2", producerPreferring(2)}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(relay.port()));
    Cuebird &w = console.load();
    QTRY_VERIFY_WITH_TIMEOUT(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible(), LinkWait);
    LoginForm &form = w.loginForm();
    form.setLoginText(QStringLiteral("Administrator"));
    form.PasswordTextBox->setText(QStringLiteral("Robin"));
    console.harness().click(form.ConnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    QCOMPARE(relay.connections(), 1);
    // F7: the login window for another user, on a new connection.
    QTest::keyClick(w.windowHandle(), Qt::Key_F7);
    QVERIFY(form.isVisible());
    QVERIFY(form.ReLogin);
    QCOMPARE(form.loginText(), QStringLiteral("Administrator"));
    form.setLoginText(QStringLiteral("Producer2"));
    form.PasswordTextBox->setText(QStringLiteral("pw2"));
    relay.clear();
    console.harness().click(form.ConnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(relay.connections(), 2, LinkWait);
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    // The old user's settings went first, on the old connection.
    const QList<CommandPacket> saved = relay.consolePackets(PacketKind::UserProfileSave);
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.first().Buffer.startsWith("Administrator\x03"));
    // The profile's group: its rights are asked for before the burst.
    QCOMPARE(kindsFromLogin(relay, PacketKind::PasswordBRequest, 9),
             (QList<int>{1, 24, 2, 9, 11, 12, 5, 13, 18}));
    QCOMPARE(relay.consolePackets(PacketKind::StudioRegister).first().GroupNo, quint8(2));
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    QCOMPARE(w.Label1->caption(), QStringLiteral("Producer2"));
    QVERIFY(!form.isVisible());

    // The server keeps the old user's profile: a login of that user returns it.
    TcpConsole login;
    QVERIFY(login.connectTo(server.port()));
    login.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                       credentials("Administrator", "Robin")));
    const std::optional<CommandPacket> reply = login.take(PacketKind::PasswordBReply, LinkWait);
    QVERIFY(reply);
    QCOMPARE(reply->AltInfo, quint8('T'));
    const QByteArray stored = saved.first().Buffer;
    QCOMPARE(reply->Buffer.mid(12), stored.mid(stored.indexOf('\x03') + 1));
}

QTEST_MAIN(LinkServerTest)
#include "tst_linkserver.moc"
