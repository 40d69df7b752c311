// Access rights and the change of studio group over TCP, against the built Linehub with seeded
// users, rights rows and profiles: a change from the menu, a user blocked in the console's
// group, a profile that prefers a group the server does not have, a user without any group,
// and a group that the user may not choose.
#include "common/cp1252.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/loginform.h"
#include "console/link/rightsrule.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/userprofile.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QApplication>
#include <QTest>

namespace {

// The kinds sent from the first packet of `kind` on (time requests left out).
QList<int> kindsFrom(const QList<CommandPacket> &packets, PacketKind kind)
{
    QList<CommandPacket> from;
    bool started = false;
    for (const CommandPacket &p : packets) {
        started = started || p.kind() == kind;
        if (started && p.kind() != PacketKind::TimeSyncRequest)
            from.append(p);
    }
    return kinds(from);
}

QList<CommandPacket> packetsFrom(const QList<CommandPacket> &packets, PacketKind kind)
{
    QList<CommandPacket> out;
    bool started = false;
    for (const CommandPacket &p : packets) {
        started = started || p.kind() == kind;
        if (started && p.kind() != PacketKind::TimeSyncRequest)
            out.append(p);
    }
    return out;
}

// The stored profile of Kim, who prefers studio group `group`, with line names.
QByteArray kimPreferring(int group)
{
    UserProfileValues v = profilePreferring(group);
    v.setFlag(ProfileFlag::PodLineNumMenu, true);
    return storedProfile("Kim", v);
}

QStringList messages(ShellConsole &console)
{
    QStringList out;
    for (const PromptQuestion &q : console.harness().prompter().questions()) {
        if (q.kind == PromptKind::Message)
            out << q.text;
    }
    return out;
}

// A console of the user `name` on `server` through `relay`, logged in through the login
// window with `password` (the server checks passwords, so the start-up login is refused).
Cuebird &logIn(ShellConsole &console, LinkRelay &relay, const QByteArray &name,
               const QString &password)
{
    SettingsRecord r = ShellConsole::tcpRecord(relay.port());
    r.UserName = name;
    console.writeSettings(r);
    Cuebird &w = console.load();
    if (!QTest::qWaitFor(
            [&] { return w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible(); }, LinkWait))
        return w;
    LoginForm &form = w.loginForm();
    form.PasswordTextBox->setText(password);
    console.harness().click(form.ConnectButton);
    return w;
}

} // namespace

class LinkRightsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupChangeFromTheMenu();
    void userBlockedInTheGroupIsMovedToTheFirstFreeOne();
    void profileNamingAGroupThatDoesNotExist();
    void userWithoutAnyGroupEndsTheProgram();
};

void LinkRightsTest::groupChangeFromTheMenu()
{
    LinkServer server;
    QVERIFY(server.start(false));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(relay.port()));
    Cuebird &w = console.load();
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LastReplyCode, 8, LinkWait);
    QCOMPARE(w.StudioGr.size(), 3);
    QVERIFY(w.StudioGr[1]->isEnabled());
    relay.clear();

    w.StudioGr[1]->trigger();
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    // The old group is left, then the login and the burst for the new one, without the
    // studio list.
    QVERIFY(relay.fromConsole().contains(QByteArray::fromHex("040403FF01FF00FF00000505")));
    // (A mode notice may come before the burst's own: wait for the whole burst.)
    QTRY_COMPARE_WITH_TIMEOUT(kindsFrom(relay.consolePackets(), PacketKind::StudioUnregister),
                              (QList<int>{3, 21, 2, 11, 12, 5, 13, 18}), LinkWait);
    const QList<CommandPacket> sent =
        packetsFrom(relay.consolePackets(), PacketKind::PasswordARequest);
    for (const CommandPacket &p : sent)
        QCOMPARE(p.GroupNo, quint8(2));
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));
    QVERIFY(w.StudioGr[1]->isChecked() && !w.StudioGr[0]->isChecked());
    QVERIFY(w.windowTitle().contains(QStringLiteral("Studio #2 - Newsroom      ")));
    // The login of the change brings no profile to skip: the next one is skipped.
    QVERIFY(w.state().SkipProfileOnce);
    QVERIFY(!w.displayOptionForm().isVisible());
    // The new group's replies: its Pod type and its line names.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().StudioPodType, qint16(2), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineNumb(0)->caption(), QStringLiteral("News 1"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), QColor(0, 255, 0), LinkWait);

    // The group in use: nothing is sent, the window is only hidden.
    relay.clear();
    w.StudioGr[1]->trigger();
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    options.MessageGroupSelector->setListIndex(1);
    console.harness().click(options.ExitCommand);
    QVERIFY(options.isHidden());
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));
    QVERIFY(relay.consolePackets(PacketKind::StudioUnregister).isEmpty());
    QVERIFY(relay.consolePackets(PacketKind::PasswordARequest).isEmpty());
}

void LinkRightsTest::userBlockedInTheGroupIsMovedToTheFirstFreeOne()
{
    LinkServer server;
    const QByteArray blocked(12, 'Z');
    server.setRights({{"Pat", 1, blocked}, {"Pat", 3, blocked}});
    QVERIFY(server.start(true, {{"Pat", "pw1", {}}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    Cuebird &w = logIn(console, relay, "Pat", QStringLiteral("pw1"));

    // Group 1 is blocked: the first group the user may use is asked for, and it is 2.
    QVERIFY(relay.waitForConsole(PacketKind::FirstUnblockedRequest, 1, LinkWait));
    QCOMPARE(relay.consolePackets(PacketKind::FirstUnblockedRequest).first().GroupNo, quint8(1));
    QVERIFY(relay.waitForServer(PacketKind::FirstUnblockedReply, 1, LinkWait));
    QCOMPARE(relay.serverPackets(PacketKind::FirstUnblockedReply).first().GroupNo, quint8(2));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CurrentStudioGroup, qint16(2), LinkWait);
    // (A mode notice may come before the burst's own: wait for the whole burst.)
    QTRY_COMPARE_WITH_TIMEOUT(kindsFrom(packetsFrom(relay.consolePackets(),
                                                    PacketKind::StudioUnregister),
                                        PacketKind::StudioUnregister),
                              (QList<int>{3, 21, 2, 11, 12, 5, 13, 18}), LinkWait);
    const QList<CommandPacket> change =
        packetsFrom(relay.consolePackets(), PacketKind::StudioUnregister);
    QCOMPARE(change.at(0).GroupNo, quint8(1));
    QCOMPARE(change.at(1).GroupNo, quint8(2));
    QVERIFY(change.at(1).Buffer.contains('\x03'));
    QTRY_VERIFY_WITH_TIMEOUT(w.windowTitle().contains(QStringLiteral("Studio #2 - Newsroom")),
                             LinkWait);
    // The group's own rows, and rights of twelve characters for it.
    QTRY_COMPARE_WITH_TIMEOUT(w.LineNumb(0)->caption(), QStringLiteral("News 1"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().StudioPodType, qint16(2), LinkWait);
    QCOMPARE(w.state().CurrentRights.size(), 12);
    QVERIFY(w.state().CurrentRights != NoRights());
    // The groups the user may not choose are greyed out.
    QVERIFY(!w.StudioGr[0]->isEnabled());
    QVERIFY(w.StudioGr[1]->isEnabled());
    QVERIFY(!w.StudioGr[2]->isEnabled());

    // Choosing a blocked group in the display-options window: refused with its message; the
    // window stays open and nothing is sent.
    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    relay.clear();
    options.MessageGroupSelector->setListIndex(0);
    console.harness().click(options.ExitCommand);
    QVERIFY(messages(console).contains(
        QStringLiteral("The selected Studio Group is not available to this user!")));
    QVERIFY(options.isVisible());
    QCOMPARE(w.state().CurrentStudioGroup, qint16(2));
    QVERIFY(relay.consolePackets(PacketKind::StudioUnregister).isEmpty());
}

void LinkRightsTest::profileNamingAGroupThatDoesNotExist()
{
    LinkServer server;
    server.setStudioCount(2);
    QVERIFY(server.start(true, {{"Kim", "abc", kimPreferring(3)}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    Cuebird &w = logIn(console, relay, "Kim", QStringLiteral("abc"));

    // The profile prefers group 3: its rights are asked for. Three characters of name and of
    // password: 4 + 1 + 4 characters, Size 00 09, no pad byte.
    QVERIFY(relay.waitForConsole(PacketKind::AccessRightsRequest, 1, LinkWait));
    const QByteArray head = QByteArray::fromHex("040418FF03FFFFFF0009");
    const qsizetype at = relay.fromConsole().indexOf(head);
    QVERIFY(at >= 0);
    const QByteArray request = relay.fromConsole().mid(at, 21);
    QCOMPARE(request.at(14), '\x03');
    QCOMPARE(request.right(2), QByteArray("\x05\x05"));
    QCOMPARE(relay.consolePackets(PacketKind::StudioRegister).value(0).GroupNo, quint8(3));

    // No such group: no rights, and the first group the user may use is asked for.
    QVERIFY(relay.waitForServer(PacketKind::AccessRightsReply, 1, LinkWait));
    QCOMPARE(relay.serverPackets(PacketKind::AccessRightsReply).first().Buffer,
             QByteArray(12, 'A'));
    QVERIFY(relay.waitForConsole(PacketKind::FirstUnblockedRequest, 1, LinkWait));
    QCOMPARE(relay.consolePackets(PacketKind::FirstUnblockedRequest).first().GroupNo, quint8(3));
    QCOMPARE(w.state().CurrentRights, NoRights());
    // The server's answer moves the console to group 1.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CurrentStudioGroup, qint16(1), LinkWait);
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 2, LinkWait));
    QCOMPARE(relay.consolePackets(PacketKind::StudioRegister).last().GroupNo, quint8(1));
    QTRY_VERIFY_WITH_TIMEOUT(w.windowTitle().contains(QStringLiteral("Studio #1 - Morning Show")),
                             LinkWait);
    QCOMPARE(w.StudioGr.size(), 2);
}

void LinkRightsTest::userWithoutAnyGroupEndsTheProgram()
{
    LinkServer server;
    const QByteArray blocked(12, 'Z');
    server.setRights({{"Pat", 1, blocked}, {"Pat", 2, blocked}, {"Pat", 3, blocked}});
    QVERIFY(server.start(true, {{"Pat", "pw1", {}}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    logIn(console, relay, "Pat", QStringLiteral("pw1"));

    QVERIFY(relay.waitForServer(PacketKind::FirstUnblockedReply, 1, LinkWait));
    QCOMPARE(relay.serverPackets(PacketKind::FirstUnblockedReply).first().GroupNo, quint8(255));
    // A message window of its own tells it, and what to do, modal over every window of the
    // console without a loop of its own: packets still flow meanwhile. Its one button takes no
    // letter key.
    Cuebird &w = console.window();
    const QString noGroup = QStringLiteral(
        "No Studio Group Available for this user! The administrator grants studio groups to each "
        "user in Linehub (\"Edit Users\", then \"Edit Security\"): ask for one, then start "
        "Cuebird again.");
    QTRY_VERIFY_WITH_TIMEOUT(w.endingMessageBox() && w.endingMessageBox()->isVisible(), LinkWait);
    QCOMPARE(w.endingMessageBox()->Label1->caption(), noGroup);
    QVERIFY(!w.endingMessageBox()->ReconnectButton->isVisible());
    QCOMPARE(w.endingMessageBox()->OKButton->caption(), QStringLiteral("Ok"));
    QVERIFY(!console.ended());
    QVERIFY(!messages(console).contains(noGroup));
    QVERIFY(w.endingMessageBox()->isWindow());
    QCOMPARE(w.endingMessageBox()->windowModality(), Qt::ApplicationModal);
    QCOMPARE(w.endingMessageBox()->parentWidget(), &w);
    QCOMPARE(QApplication::activeModalWidget(), w.endingMessageBox());

    // Its link lives: the lamp is green.
    w.SyncTimeTimer_Timer();
    QTRY_VERIFY_WITH_TIMEOUT(w.state().LinkConfirmed, LinkWait);
    QVERIFY(w.LinkLiveAtExit());

    // The main window's exit, which would save and tell the server now, does not run while
    // it shows: by "E&xit" (were it reached) or by the window's close box.
    const QByteArray settings = console.settingsBytes();
    w.ExitMenu_Click();
    QVERIFY(!w.close());
    QVERIFY(!console.ended());
    QVERIFY(w.endingMessageBox() && w.endingMessageBox()->isVisible());

    // The server goes away before the user closes it: the watchdog's question comes in the
    // console's message window, and its "&Cancel" ends nothing.
    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, LinkWait);
    w.SyncTimeTimer_Timer();
    QCOMPARE(console.message(), QStringLiteral("Disconnected from Server - Reconnect?"));
    QCOMPARE(w.endingMessageBox()->Label1->caption(), noGroup);
    w.messageBox()->OKButton_Click();
    QVERIFY(!console.ended());
    QVERIFY(w.endingMessageBox() && w.endingMessageBox()->isVisible());

    // Closing the message that told of no group ends the program.
    w.endingMessageBox()->OKButton_Click();
    QVERIFY(console.ended());
    // The program ends without its exit: nothing is saved or sent.
    QVERIFY(relay.consolePackets(PacketKind::StudioUnregister).isEmpty());
    QVERIFY(relay.consolePackets(PacketKind::UserProfileSave).isEmpty());
    QCOMPARE(console.settingsBytes(), settings);
}

QTEST_MAIN(LinkRightsTest)
#include "tst_linkrights.moc"
