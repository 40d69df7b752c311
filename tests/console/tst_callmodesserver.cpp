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
#include <QTimer>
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
    void initTestCase();
    void init();
    void cleanup();
    void hotKeys();
    void dialPadTalent();
    void dialPadProducer();
    void producerModeSwitchesRemoteNextOff();
    void rightsBoundTheModeControls();
    void orbitPhoneSetChosen();

private:
    // One Linehub (no passwords) with its two Pods for the tests of the calls, and a console of
    // "Morning Show" on its 10-line Pod, linked anew for each test.
    std::unique_ptr<LinkServer> m_server;
    std::unique_ptr<LinkRelay> m_relay;
    std::unique_ptr<ShellConsole> m_console;
    Cuebird *m_w = nullptr;
    PodsimProcess &pod() { return m_server->pod(); }
    // Waits until the studio's line-status string holds `letter` for row `row`, as the Pod
    // reported it, and (for a line in use) the display pass has shown it.
    bool rowIs(int row, char letter)
    {
        return QTest::qWaitFor(
            [&] {
                const QByteArray &s = m_w->state().LineStatusString;
                const QByteArray &shown = m_w->state().LineStatusChar;
                return row * 3 < s.size() && s.at(row * 3) == letter &&
                       (letter == 'F' || (row < shown.size() && shown.at(row) == letter));
            },
            LinkWait);
    }
};

void CallModesServerTest::initTestCase()
{
    m_server = std::make_unique<LinkServer>();
    QVERIFY(m_server->start(false));
}

void CallModesServerTest::init()
{
    if (QByteArray(QTest::currentTestFunction()) == "rightsBoundTheModeControls" ||
        QByteArray(QTest::currentTestFunction()) == "orbitPhoneSetChosen")
        return;
    // Every line of the studio free.
    for (int port = 1; port <= 10; ++port)
        pod().command("state " + QByteArray::number(port) + " F");
    m_relay = std::make_unique<LinkRelay>();
    QVERIFY(m_relay->listen(m_server->port()));
    m_console = std::make_unique<ShellConsole>();
    m_console->writeSettings(ShellConsole::tcpRecord(m_relay->port()));
    m_w = &m_console->load();
    QVERIFY(m_relay->waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->state().StudioPodType > 0, LinkWait);
    QVERIFY(rowIs(9, 'F'));
    m_w->state().VisibleRows = 10;
    pod().clearReceived();
}

void CallModesServerTest::cleanup()
{
    m_w = nullptr;
    m_console.reset();
    m_relay.reset();
}

void CallModesServerTest::hotKeys()
{
    Cuebird &w = *m_w;
    QWindow *window = w.windowHandle();
    QTest::keyClick(window, Qt::Key_3);
    QVERIFY(pod().waitForReceived("N02"));
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    QVERIFY(pod().waitForReceived("C04"));
    QVERIFY(rowIs(2, 'N'));
    QTest::keyClick(window, Qt::Key_D);
    QVERIFY(pod().waitForReceived("F02"));
    QVERIFY(rowIs(2, 'F'));

    // Shift with a digit on ten rows: the message.
    QTest::keyClick(window, Qt::Key_1, Qt::ShiftModifier);
    QCOMPARE(m_console->message(),
             QStringLiteral("That command or line is not available at this time!"));

    // The typing box open: the digit is idle; what follows it arrives alone.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(w.Text2->isVisible());
    QTest::keyClick(window, Qt::Key_7);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!w.Text2->isVisible());
    QTest::keyClick(window, Qt::Key_8);
    QVERIFY(pod().waitForReceived("N07"));
    QCOMPARE(pod().receivedCount("N06"), 0);
    // F6 does nothing while flash messages are not allowed.
    w.state().FlashMessageAllowed = false;
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(!w.Text2->isVisible());

    // "N" in the producer's mode: nothing; "E" there is READY.
    w.ScreenerMode_Click();
    QVERIFY(w.ScreenerMode->isChecked());
    QVERIFY(m_relay->waitForConsole(PacketKind::ModeNotice, 2, LinkWait));
    m_relay->clear();
    QTest::keyClick(window, Qt::Key_N);
    w.StudioMode_Click();
    QVERIFY(m_relay->waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QVERIFY(m_relay->consolePackets(PacketKind::PodCommandPost).isEmpty());

    // Alt with a digit: the row's caller data; F2: the message line's double-click.
    QTest::keyClick(window, Qt::Key_F2);
    QVERIFY(!flashWindowShown(w));
    w.state().FlashMessageAllowed = true;
    QTest::keyClick(window, Qt::Key_F2);
    QVERIFY(flashWindowShown(w));
    QTest::keyClick(window, Qt::Key_0, Qt::AltModifier);
    QCOMPARE(shownForm4Caption(w), QStringLiteral("Caller Data - Line 10"));
    QCOMPARE(w.state().DataEntryLine, qint16(9));
}

void CallModesServerTest::dialPadTalent()
{
    Cuebird &w = *m_w;
    w.Dial_Click();
    DialForm *pad = w.dialForm();
    QVERIFY(pad);
    pad->Combo1->setListIndex(2);
    QCOMPARE(pad->Combo1->text(), QStringLiteral("Line 3"));
    QCOMPARE(pad->Combo2->text(), QStringLiteral("Main"));
    pad->DialButton_Click(5);
    QCOMPARE(pad->Text1->text(), QStringLiteral("5"));
    QVERIFY(pod().waitForReceived("N02"));
    QVERIFY(pod().waitForReceived("T05"));
    const QList<QByteArray> got = pod().received();
    QVERIFY(got.indexOf("N02") < got.indexOf("T05"));
    // The line reported on the air: the indicator turns red.
    QVERIFY(rowIs(2, 'N'));
    QTRY_COMPARE_WITH_TIMEOUT(pad->lineIndicator(), pad->RedPic->picture(), LinkWait);
    QCOMPARE(w.state().DialPresetLine, qint16(2));
    // The dial codes went as kind 4 with the main hybrid's selector.
    bool t05 = false;
    for (const CommandPacket &p : m_relay->consolePackets(PacketKind::PodCommandPost))
        t05 = t05 || (p.Buffer.startsWith('T') && p.LineNo == 5 && p.Bank == 0);
    QVERIFY(t05);

    // "E&xit" over TCP with the line taken: the dial release, then the window closes.
    m_relay->clear();
    pad->SSCommand2_Click();
    QVERIFY(m_relay->waitForConsole(PacketKind::DialRelease, 1, LinkWait));
    QCOMPARE(BuildPacket(m_relay->consolePackets(PacketKind::DialRelease).first()),
             QByteArray::fromHex("040410020100000000000505"));
    QTRY_VERIFY(!w.dialForm());
}

void CallModesServerTest::dialPadProducer()
{
    Cuebird &w = *m_w;
    w.ScreenerMode_Click();
    w.MitelPhone2_Click();
    QVERIFY(w.ScreenerMode->isChecked());
    w.Dial_Click();
    DialForm *pad = w.dialForm();
    QVERIFY(pad && !pad->Combo2->isVisible());
    pad->Combo1->setListIndex(4);
    QCOMPARE(pad->Combo1->text(), QStringLiteral("Line 5"));
    pad->SSCommand1_Click();
    QVERIFY(pod().waitForReceived("O04"));
    pad->DialButton_Click(10);
    QVERIFY(pod().waitForReceived("O31"));

    // Codes queued, then "&Drop": the queue is emptied and the phone's drop goes out.
    pad->Timer5->stop();
    pad->DialButton_Click(1);
    pad->DialButton_Click(2);
    QCOMPARE(pad->dialQueue().size(), 2);
    pad->TheDrop_Click();
    QVERIFY(pad->dialQueue().isEmpty());
    QVERIFY(pod().waitForReceived("O14"));
    QTRY_VERIFY(pad->Timer5->isActive());
    QCOMPARE(pod().receivedCount("O21"), 0);
    QCOMPARE(pod().receivedCount("O22"), 0);
    pad->close();
}

void CallModesServerTest::producerModeSwitchesRemoteNextOff()
{
    Cuebird &w = *m_w;
    if (!w.RemoteNext->isEnabled())
        QSKIP("this Pod takes no remote next");
    w.RemoteNext->trigger();
    QVERIFY(pod().waitForReceived("X"));
    m_relay->clear();
    w.ScreenerMode_Click();
    QVERIFY(!w.RemoteNext->isChecked() && !w.RemoteNext->isEnabled());
    QVERIFY(!w.RemoteNextTimer->isActive());
    // A command after the switch arrives after its notice.
    w.OnKappa1_Click(6);
    QVERIFY(pod().waitForReceived("P06"));
    QCOMPARE(pod().receivedCount("R"), 1);
    const QList<CommandPacket> sent = m_relay->consolePackets();
    QList<int> order;
    for (const CommandPacket &p : sent) {
        if (p.kind() == PacketKind::ModeNotice)
            order << 18;
        else if (p.kind() == PacketKind::PodCommandPost)
            order << (p.Buffer.startsWith('R') ? 'R' : 'P');
    }
    QCOMPARE(order, (QList<int>{'R', 18, 'P'}));
    QCOMPARE(m_relay->consolePackets(PacketKind::ModeNotice).first().AltInfo, quint8(1));
    // Another enabling pass sends nothing more.
    w.SetEnabledDisabled();
    w.OnKappa1_Click(7);
    QVERIFY(pod().waitForReceived("P07"));
    QCOMPARE(pod().receivedCount("R"), 1);
}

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
    QVERIFY(server.start(
        true,
        {{"Lee", "pw1", storedProfile("Lee", producer)}, {"Pat", "pw2", {}}, {"Dee", "pw3", {}}}));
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
    QTRY_VERIFY_WITH_TIMEOUT(w.loginFormIfLoaded() && w.loginFormIfLoaded()->isVisible(), LinkWait);

    // Lee logs in; the stored profile asks for the producer's mode and remote next again.
    logInAs(console, w, QStringLiteral("Lee"), QStringLiteral("pw1"));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CurrentRights, LimitedRights, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().WarningTime1, qint16(44), LinkWait);
    const auto allOff = [&] {
        return !w.Dial->isEnabled() && !w.ScreenerMode->isEnabled() && !w.RemoteNext->isEnabled();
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
