// The link watchdog and the time synchronisation against the built Linehub: a server that
// stops answering (SIGSTOP) and comes back, a server that is killed and started again with the
// reconnect, and the PC clock set from the server's time.
#include "common/datetimetext.h"
#include "console/clocks/clocksource.h"
#include "console/data/callerlog.h"
#include "console/data/form4.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/recordingclocksetter.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

const QColor Green(0, 255, 0);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QString Prompt = QStringLiteral("Disconnected from Server - Reconnect?");

// The system clock, read some seconds off.
class OffsetClock final : public ClockSource {
public:
    explicit OffsetClock(qint64 seconds) : m_seconds(seconds) {}
    QDateTime now() const override { return QDateTime::currentDateTime().addSecs(m_seconds); }

private:
    qint64 m_seconds;
};

// A console linked through the relay, its watchdog ticking only when a test says so.
struct Watched {
    LinkServer server;
    LinkRelay relay;
    ShellConsole console;
    Cuebird *w = nullptr;

    bool start(const std::function<void(Cuebird &)> &hook = {})
    {
        if (!server.start(false) || !relay.listen(server.port()))
            return false;
        console.writeSettings(ShellConsole::tcpRecord(relay.port()));
        w = &console.load({}, [&](Cuebird &window) {
            // The ten-second tick, run by the test instead.
            window.SyncTimeTimer->setInterval(24 * 3600 * 1000);
            if (hook)
                hook(window);
        });
        return QTest::qWaitFor([this] { return w->Shape1->fillColor() == Green; }, LinkWait);
    }
    QColor lamp() const { return w->Shape1->fillColor(); }
    int requests() const { return int(relay.consolePackets(PacketKind::TimeSyncRequest).size()); }
    int answers() const { return int(relay.serverPackets(PacketKind::TimeSyncReply).size()); }
};

// The number of rows in the caller log's "Caller Records", read on a connection of its own.
int loggedCalls(const QString &path)
{
    int rows = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logcount"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Caller Records\"")) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("logcount"));
    return rows;
}

} // namespace

class LinkWatchdogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stoppedServerTurnsTheLampYellowThenRed();
    void killedServerAndReconnect();
    void clockSetFromTheServersTime();
    void callLoggedOnceAcrossAServerRestart();
    void linkGoneBeforeTheRegistrationIsAnsweredIsAskedAbout();
    void dataGivenBackAsTheLineGoesFreeAreClearedAgain();
};

void LinkWatchdogTest::stoppedServerTurnsTheLampYellowThenRed()
{
    Watched t;
    QVERIFY(t.start());
    Cuebird &w = *t.w;

    // Answered ticks keep the lamp green.
    w.SyncTimeTimer_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(t.answers(), 1, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().SyncMissCount, qint16(0), LinkWait);
    QCOMPARE(t.lamp(), Green);

    t.server.pause();
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.lamp(), Green);
    QCOMPARE(w.state().SyncMissCount, qint16(1));
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.lamp(), Yellow);
    QVERIFY(w.SyncTimeTimer->isActive());
    QCOMPARE(t.console.message(), QString());
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.lamp(), Red);
    QVERIFY(!w.SyncTimeTimer->isActive());
    QCOMPARE(t.console.message(), Prompt);
    QVERIFY(w.messageBox()->ReconnectButton->isVisible());
    QCOMPARE(w.messageBox()->OKButton->caption(), QStringLiteral("&Cancel"));
    QTRY_COMPARE_WITH_TIMEOUT(t.requests(), 4, LinkWait);

    // The prompt comes once per confirmation; the lamp stays red.
    w.messageBox()->OKButton_Click();
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.lamp(), Red);
    QCOMPARE(t.console.message(), QString());

    // Going on: the requests waiting at the server are answered, and the lamp is green.
    t.server.resume();
    QTRY_COMPARE_WITH_TIMEOUT(t.lamp(), Green, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(t.answers(), 5, LinkWait);
    QCOMPARE(w.state().SyncMissCount, qint16(0));
    QVERIFY(w.state().LinkConfirmed);
}

void LinkWatchdogTest::killedServerAndReconnect()
{
    Watched t;
    QVERIFY(t.start());
    Cuebird &w = *t.w;
    w.state().ConsoleUserName = "Administrator";
    w.state().ConsolePassword = "Robin";

    t.server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, LinkWait);
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.lamp(), Red);
    QCOMPARE(t.console.message(), Prompt);
    // No request on a closed socket, and the timer keeps ticking.
    QCOMPARE(t.requests(), 0);
    QVERIFY(w.SyncTimeTimer->isActive());

    // Started again. A password the server does not take: the failure stays in the message
    // window, which keeps its Reconnect button.
    QVERIFY(t.server.restart());
    w.state().ConsolePassword = "Crow";
    t.console.harness().click(w.messageBox()->ReconnectButton);
    QCOMPARE(t.console.message(), QStringLiteral("Password Rejected!"));
    QVERIFY(w.messageBox()->isVisible() && w.messageBox()->ReconnectButton->isVisible());
    QCOMPARE(t.lamp(), Red);

    // Reconnect with the account's password logs in and registers.
    w.state().ConsolePassword = "Robin";
    t.console.harness().click(w.messageBox()->ReconnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.lamp(), Green, LinkWait);
    QCOMPARE(t.relay.connections(), 3);
    QVERIFY(!t.relay.consolePackets(PacketKind::PasswordBRequest).isEmpty());
    QCOMPARE(t.relay.serverPackets(PacketKind::PasswordBReply).last().AltInfo, quint8('T'));
    QTRY_VERIFY_WITH_TIMEOUT(!w.messageBox() || !w.messageBox()->isVisible(), LinkWait);
    QCOMPARE(w.Label1->caption(), QStringLiteral("Administrator"));
}

void LinkWatchdogTest::clockSetFromTheServersTime()
{
    OffsetClock slow(-5);
    RecordingClockSetter setter;
    Watched t;
    QVERIFY(t.start([&](Cuebird &window) {
        window.setLinkClock(&slow);
        window.setClockSetter(&setter);
    }));
    Cuebird &w = *t.w;
    w.SyncTimeMenu->setChecked(true);
    w.SyncTimeTimer_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(t.answers(), 1, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(setter.calls().size(), 1, LinkWait);
    const QByteArray serverTime = t.relay.serverPackets(PacketKind::TimeSyncReply).first().Buffer;
    QCOMPARE(setter.calls().first().when, ParseDateTime(serverTime));
    QVERIFY(!setter.calls().first().interactive);

    // "Syn&chronize Time" off: the answer sets nothing.
    w.SyncTimeMenu->setChecked(false);
    w.SyncTimeTimer_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(t.answers(), 2, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().SyncMissCount, qint16(0), LinkWait);
    QCOMPARE(setter.calls().size(), 1);
}

void LinkWatchdogTest::callLoggedOnceAcrossAServerRestart()
{
    Watched t;
    QVERIFY(t.start());
    Cuebird &w = *t.w;
    w.state().ConsoleUserName = "Administrator";
    w.state().ConsolePassword = "Robin";
    const QString log = t.console.path(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    w.state().Data1DatabaseName = log;

    // Linehub goes away; once the console has handled all it got, line 1 is ready with the
    // data the screener typed (a status coming in before would end that call already).
    t.server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, LinkWait);
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.console.message(), Prompt);
    QTRY_VERIFY_WITH_TIMEOUT(!w.WinsTimer->isActive() && !w.Timer4->isActive(), LinkWait);
    w.state().LineStatusChar[0] = 'S';
    CallerRecordData &record = w.state().CallerRecord[0];
    record.Name = "Ann Smith";
    record.City = "Shelbyville";
    record.setStation("WXYZ");
    w.LineName(0)->setCaption(QStringLiteral("Ann S."));

    // Linehub is started again: its lines are all free when the console reconnects.
    QVERIFY(t.server.restart());
    t.console.harness().click(w.messageBox()->ReconnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.lamp(), Green, LinkWait);
    // The first pass finds line 1 free: the call kept through the reconnection is logged, and
    // the free row holds no record.
    QTRY_COMPARE_WITH_TIMEOUT(loggedCalls(log), 1, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w.state().FirstRefreshPending, LinkWait);
    QVERIFY(!w.state().CallerRecord[0].holdsData());

    // Line 1 rings: the call was logged already.
    t.server.pod().command("ring 1");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'R', LinkWait);
    QVERIFY(!w.state().CallerRecord[0].holdsData());
    QCOMPARE(loggedCalls(log), 1);
}

void LinkWatchdogTest::linkGoneBeforeTheRegistrationIsAnsweredIsAskedAbout()
{
    Watched t;
    QVERIFY(t.start());
    Cuebird &w = *t.w;
    w.state().ConsoleUserName = "Administrator";
    w.state().ConsolePassword = "Robin";

    // The console registers again (as after a change of studio group); Linehub's answer never
    // reaches it, and the link breaks before it could.
    t.relay.holdDown(true);
    const int asked = int(t.relay.consolePackets(PacketKind::LineStatusRequest).size());
    w.SockConnecter(1);
    QVERIFY(t.relay.waitForConsole(PacketKind::LineStatusRequest, asked + 1, LinkWait));
    QCOMPARE(t.lamp(), Red);
    QVERIFY(w.SyncTimeTimer->isActive());
    t.relay.cut();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, LinkWait);

    // The watchdog's next tick asks, once.
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.console.message(), Prompt);
    QVERIFY(w.messageBox()->ReconnectButton->isVisible());

    // Reconnect links again.
    t.relay.holdDown(false);
    t.console.harness().click(w.messageBox()->ReconnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.lamp(), Green, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w.messageBox() || !w.messageBox()->isVisible(), LinkWait);
}

// A held call's caller data, which a restarted Linehub no longer has, go back to it once the
// console is linked again; the line goes free before Linehub stores them. They belong to no call:
// the console that gave them back clears them at Linehub again, so no console shows them on the
// free line and none that registers later gets them.
void LinkWatchdogTest::dataGivenBackAsTheLineGoesFreeAreClearedAgain()
{
    Watched t;
    QVERIFY(t.start());
    Cuebird &w = *t.w;
    w.state().ConsoleUserName = "Administrator";
    w.state().ConsolePassword = "Robin";
    const auto postsOfLine3 = [&] {
        QList<QByteArray> posts;
        for (const CommandPacket &p : t.relay.consolePackets(PacketKind::CallerDataPost)) {
            if (p.LineNo == 2)
                posts.append(p.Buffer);
        }
        return posts;
    };
    const auto lastPushOfLine3 = [&] {
        QByteArray last = "(none)";
        for (const CommandPacket &p : t.relay.serverPackets(PacketKind::CallerDataPush)) {
            if (p.LineNo == 2)
                last = p.Buffer;
        }
        return last;
    };

    // Line 3 held, with the caller the screener typed.
    t.server.pod().command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'H', LinkWait);
    for (int k = 1; k <= 10; ++k)
        w.state().LogFieldFlags[k] = true;
    w.state().DataEntryLine = 2;
    w.ShowForm4(QStringLiteral("Caller Data - Line 3"));
    QVERIFY(w.form4());
    qobject_cast<QLineEdit *>(w.form4()->TheText(1)->widget())->setText(QStringLiteral("Ann"));
    w.form4()->Command3D1_Click();
    QTRY_COMPARE_WITH_TIMEOUT(postsOfLine3().size(), 1, LinkWait);

    // Linehub ends and starts again with the call still held: it has no caller data for it.
    t.server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, LinkWait);
    w.SyncTimeTimer_Timer();
    QCOMPARE(t.console.message(), Prompt);
    QVERIFY(t.server.restart());
    // The data the console gives back reach Linehub only after the line has gone free.
    t.relay.delayUpFrom(PacketKind::CallerDataPost, 4000);
    t.console.harness().click(w.messageBox()->ReconnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(postsOfLine3().size(), 2, 60000);
    QVERIFY(postsOfLine3().at(1).contains("Ann"));
    t.server.pod().command("state 3 F");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString.mid(6, 3), QByteArray("F02"), LinkWait);

    // Linehub stores them on the free line and pushes them; the console clears them again.
    QTRY_COMPARE_WITH_TIMEOUT(postsOfLine3().size(), 3, LinkWait);
    QCOMPARE(postsOfLine3().at(2), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(lastPushOfLine3(), QByteArray(), LinkWait);
    QCOMPARE(w.LineName(2)->caption(), QString());
}

QTEST_MAIN(LinkWatchdogTest)
#include "tst_linkwatchdog.moc"
