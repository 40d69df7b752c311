// Call control end to end: a console on TCP to the built Linehub with seeded users, rights and
// profiles (the rights bound the mode controls, whatever the switches, the start-up and the
// profile try), and to the double of the Orbit phone system's server (a phone set chosen).
#include "common/commandpacket.h"
#include "console/calls/dialform.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/loginform.h"
#include "console/shell/cuebird.h"
#include "console/shell/userprofile.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/linksupport/orbitserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QTest>
#include <QWindow>

namespace {

const QByteArray LimitedRights = QByteArray::fromHex("FF00FF007F00CFEE00000700");
const QByteArray ForcedPassiveRights = QByteArray::fromHex("FF00FF007F00DFFF00000F00");

// Logs in through the login window (the start-up's login is refused: passwords are checked).
void logInAs(ShellConsole &console, Cuebird &w, const QString &name, const QString &password)
{
    LoginForm &form = w.loginForm();
    form.setLoginText(name);
    form.PasswordTextBox->setText(password);
    console.harness().click(form.ConnectButton);
}

bool sentRemoteNext(const LinkRelay &relay, const QByteArray &letter)
{
    for (const CommandPacket &p : relay.consolePackets(PacketKind::PodCommandPost)) {
        if (p.Buffer.startsWith(letter))
            return true;
    }
    return false;
}

} // namespace

class CallModesServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rightsBoundTheModeControls();
    void orbitPhoneSetChosen();
};

void CallModesServerTest::rightsBoundTheModeControls()
{
    LinkServer server;
    // Lee's group-1 rights leave DIAL, "&Producer" and "&Enable Remote Next" off; Dee's force
    // passive mode on; Pat has the default rights.
    server.setRights({{"Lee", 1, LimitedRights}, {"Dee", 1, ForcedPassiveRights}});
    UserProfileValues producer = profilePreferring(1);
    producer.setFlag(ProfileFlag::StudioMode, false);
    producer.setFlag(ProfileFlag::ScreenerMode, true);
    producer.setFlag(ProfileFlag::RemoteNext, true);
    producer.Warning1 = 44;
    QVERIFY(server.start(true, {{"Lee", "pw1", storedProfile("Lee", producer)},
                                {"Pat", "pw2", {}},
                                {"Dee", "pw3", {}}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));

    // Writ.inf asks for the producer's mode and remote next; the rights of the window's last
    // user are still in force when the start-up restores them.
    SettingsRecord r = ShellConsole::tcpRecord(relay.port());
    r.UserName = "Lee";
    r.Mode = 2;
    r.RemoteNextOn = -1;
    ShellConsole console;
    console.writeSettings(r);
    Cuebird &w = console.load({}, [](Cuebird &c) {
        c.state().CurrentRights = LimitedRights;
        c.SetRights();
    });
    QVERIFY(w.StudioMode->isChecked() && !w.ScreenerMode->isChecked());
    QVERIFY(!w.RemoteNext->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible(),
                             LinkWait);

    // Lee logs in; the stored profile asks for the producer's mode and remote next again.
    logInAs(console, w, QStringLiteral("Lee"), QStringLiteral("pw1"));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CurrentRights, LimitedRights, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().WarningTime1, qint16(44), LinkWait);
    const auto allOff = [&] {
        return !w.Dial->isEnabled() && !w.ScreenerMode->isEnabled() &&
               !w.RemoteNext->isEnabled();
    };
    QVERIFY(allOff());
    QVERIFY(w.StudioMode->isChecked() && !w.RemoteNext->isChecked());
    w.PassiveMode->trigger();
    QVERIFY(w.PassiveMode->isChecked() && allOff());
    w.PassiveMode->trigger();
    QVERIFY(!w.PassiveMode->isChecked() && allOff());
    w.ScreenerMode_Click();
    w.StudioMode_Click();
    QVERIFY(w.StudioMode->isChecked() && allOff());
    w.SetEnabledDisabled();
    QVERIFY(allOff());
    // "I" is idle while DIAL is disabled.
    QTest::keyClick(w.windowHandle(), Qt::Key_I);
    QVERIFY(!w.dialForm());
    // The console stayed the talent's: every mode notice said so, and no "X" went out.
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 4, LinkWait));
    for (const CommandPacket &p : relay.consolePackets(PacketKind::ModeNotice))
        QCOMPARE(p.AltInfo, quint8(0));
    QVERIFY(!sentRemoteNext(relay, "X"));

    // F7: Pat, with the default rights: all three on.
    QTest::keyClick(w.windowHandle(), Qt::Key_F7);
    QVERIFY(w.loginForm().ReLogin);
    logInAs(console, w, QStringLiteral("Pat"), QStringLiteral("pw2"));
    QTRY_VERIFY_WITH_TIMEOUT(w.Dial->isEnabled(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(w.ScreenerMode->isEnabled() && w.RemoteNext->isEnabled(), LinkWait);
    QVERIFY(!w.PassiveMode->isChecked());

    // F7: Dee, whose rights force passive mode on.
    QTest::keyClick(w.windowHandle(), Qt::Key_F7);
    logInAs(console, w, QStringLiteral("Dee"), QStringLiteral("pw3"));
    QTRY_VERIFY_WITH_TIMEOUT(w.PassiveMode->isChecked(), LinkWait);
    QVERIFY(!w.Dial->isEnabled() && !w.ScreenerMode->isEnabled());
    QVERIFY(!w.NextButton->isEnabled() && !w.OnKappa1(0)->isEnabled());
}

void CallModesServerTest::orbitPhoneSetChosen()
{
    OrbitServer server;
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.listen()));
    Cuebird &w = console.load();
    QVERIFY(server.waitForPacket(PacketKind::OrbitPhoneListRequest));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().StudioPodType, qint16(4), LinkWait);
    server.send(PacketKind::OrbitPhoneList, QByteArray("Desk A\x03"
                                                       "Desk B\x03"
                                                       "Booth\x03"));
    QVERIFY(syncConsole(server, w));
    QCOMPARE(w.OrbitPhone.size(), 3);
    QVERIFY(w.OrbitPhoneMenu->isEnabled());
    server.clear();

    // The third set, added by the list, chosen from its menu.
    w.OrbitPhone[2]->trigger();
    QVERIFY(server.waitForPacket(PacketKind::OrbitPhoneSelect));
    QVERIFY(w.OrbitPhone[2]->isChecked());
    QVERIFY(!w.OrbitPhone[0]->isChecked() && !w.OrbitPhone[1]->isChecked());
    QCOMPARE(w.state().ConsoleNumber, qint16(2));
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Cuebird - Talent        Studio #1 - ")));
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("      Booth")));
    const CommandPacket sent = server.all(PacketKind::OrbitPhoneSelect).first();
    QCOMPARE(BuildPacket(sent), QByteArray::fromHex("040414FF010202FF00000505"));
}

QTEST_MAIN(CallModesServerTest)
#include "tst_callmodesserver.moc"
