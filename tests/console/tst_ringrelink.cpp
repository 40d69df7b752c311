// A console that links again, or handles its pushes late, while a line rings with the caller
// data another desk typed for the ringing caller: the built Linehub and a Pod simulator, a
// screener's console (TCP, through a relay that can be cut or hold what the server sends), a
// talent's console (TCP) and a console on a private bus. The screener typed the caller of a held
// call; the call ends, the line rings, and the talent types the new caller's data. Once the
// console has drawn the ring, the new caller's data are still on every console and at Linehub,
// and each call is logged once, with its own caller.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/loginform.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/privatebus.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QColor Green(0, 255, 0);
const QString Prompt = QStringLiteral("Disconnected from Server - Reconnect?");
const QString BusLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");
// Line 3 of the Morning Show, on row 2; a ring on line 4 (or 5) shows that what came before it
// has arrived.
constexpr int Row = 2;
constexpr int MarkRow = 3;
const QString OldCaller = QStringLiteral("Old Caller");
const QString NewCaller = QStringLiteral("New Caller");

// Puts the session bus's address back as it was when it goes.
struct SessionBusRestore {
    QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ~SessionBusRestore() { qputenv("DBUS_SESSION_BUS_ADDRESS", saved); }
};

struct Desk {
    ShellConsole console;
    Cuebird *w = nullptr;
    QString log;

    // Linked by TCP to `port` as `user`; through the login window when Linehub checks
    // passwords (the start-up's login without one is refused).
    bool start(quint16 port, qint16 mode, const QByteArray &user, const QByteArray &password,
               bool passwordRequired)
    {
        SettingsRecord r = ShellConsole::tcpRecord(port);
        r.Mode = mode;
        r.UserName = user;
        console.writeSettings(r);
        w = &console.load();
        if (passwordRequired) {
            if (!QTest::qWaitFor(
                    [this] {
                        return w->loginFormIfLoaded() && w->loginFormIfLoaded()->isVisible();
                    },
                    LinkWait))
                return false;
            w->loginForm().PasswordTextBox->setText(QString::fromLatin1(password));
            console.harness().click(w->loginForm().ConnectButton);
        } else {
            // The account "&Reconnect" logs in with again.
            w->state().ConsoleUserName = user;
            w->state().ConsolePassword = password;
        }
        return QTest::qWaitFor([this] { return lamp() == Green; }, LinkWait);
    }
    bool startOnTheBus(quint16 port, const QString &address)
    {
        SettingsRecord r = ShellConsole::tcpRecord(port);
        r.LinkChoice = 99;
        console.writeSettings(r);
        w = &console.load({}, [&](Cuebird &window) { window.setBusAddress(address); });
        return QTest::qWaitFor([this] { return lamp() == Green; }, LinkWait);
    }
    QColor lamp() const { return w->Shape1->fillColor(); }
    char letter(int row) const { return w->state().LineStatusChar.at(row); }
    QString name(int row) const { return w->LineName(row)->caption(); }
    void reconnect() { console.harness().click(w->messageBox()->ReconnectButton); }
};

// Linehub's caller data for line 3 of the Morning Show, as a console that logs in and
// registers now gets them ("(none)" when none came).
QString linehubsData(quint16 port)
{
    TcpConsole probe;
    if (!probe.connectTo(port))
        return QStringLiteral("(no connection)");
    probe.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                       credentials("Administrator", "Robin")));
    if (!probe.take(PacketKind::PasswordBReply, LinkWait))
        return QStringLiteral("(no login)");
    probe.send(request(PacketKind::StudioRegister, 1));
    if (!probe.take(PacketKind::StudioStatusReply, LinkWait))
        return QStringLiteral("(no registration)");
    // The registration's pushes follow its reply.
    std::optional<QString> data;
    const bool came = QTest::qWaitFor(
        [&] {
            for (const CommandPacket &p : probe.all(PacketKind::CallerDataPush))
                if (p.LineNo == Row)
                    data = QString::fromLatin1(p.Buffer);
            return data.has_value();
        },
        LinkWait);
    return came ? *data : QStringLiteral("(none)");
}

} // namespace

class RingRelinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ringingCallersDataStayThroughARelink_data();
    void ringingCallersDataStayThroughARelink();
};

void RingRelinkTest::ringingCallersDataStayThroughARelink_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("passwordRequired");
    // The screener's link is cut while Linehub runs on, or Linehub is killed and started
    // again (the talent and the bus console link again before the talent types); the screener
    // links again with "&Reconnect" while the line rings with the talent's data.
    QTest::newRow("TCP link cut, \"&Reconnect\"") << "cut" << false;
    QTest::newRow("TCP link cut, \"&Reconnect\", passwords required") << "cut" << true;
    QTest::newRow("Linehub restarted, \"&Reconnect\"") << "restart" << false;
    // The bus console screened the call; it chooses "&Network" again while the line rings with
    // the talent's data.
    QTest::newRow("bus console, \"&Network\" chosen again") << "bus" << false;
    // The screener hears nothing from Linehub for over a second (a console stopped), then
    // gets the end, the ring and the talent's data at once.
    QTest::newRow("TCP screener's pushes a second late") << "late" << false;
}

void RingRelinkTest::ringingCallersDataStayThroughARelink()
{
    QFETCH(QString, how);
    QFETCH(bool, passwordRequired);
    const bool onBus = how == QLatin1String("bus");
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    SessionBusRestore restore;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    LinkServer server;
    QVERIFY(server.start(passwordRequired, {{"Talent2", "Lark", {}}}));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    // Each console is made once the one before it is linked: a console's folder is the
    // current one while it lives.
    Desk tcpScreener;
    QVERIFY(tcpScreener.start(relay.port(), 2, "Administrator", "Robin", passwordRequired));
    Desk talent;
    QVERIFY(talent.start(server.port(), 1, "Talent2", "Lark", passwordRequired));
    Desk busDesk;
    QVERIFY(busDesk.startOnTheBus(server.port(), bus.address()));
    Desk &screener = onBus ? busDesk : tcpScreener;
    const QList<Desk *> studio{&tcpScreener, &talent, &busDesk};
    QTemporaryDir logs;
    for (Desk *d : studio) {
        d->log = logs.filePath(QStringLiteral("%1.mdb").arg(studio.indexOf(d)));
        QVERIFY(logCallsTo(*d->w, d->log));
    }
    const auto logged = [&] {
        QStringList names;
        for (Desk *d : studio)
            names << loggedNames(d->log);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Each console's row and what it logged: the TCP screener, the talent, the bus console.
    const auto shown = [&] {
        QStringList out;
        for (Desk *d : studio)
            out << QStringLiteral("%1:%2 logged [%3]")
                       .arg(QChar::fromLatin1(d->letter(Row)), d->name(Row),
                            loggedNames(d->log).join(QLatin1Char(',')));
        return out.join(QLatin1String(" | "));
    };

    // A held call on line 3, screened.
    server.pod().command("state 3 H");
    for (Desk *d : studio)
        QTRY_COMPARE_WITH_TIMEOUT(d->letter(Row), 'H', LinkWait);
    typeCaller(*screener.w, Row, OldCaller, QStringLiteral("Leeds"));
    for (Desk *d : studio)
        QTRY_COMPARE_WITH_TIMEOUT(d->name(Row), OldCaller, LinkWait);

    // The TCP screener goes away: its link cut, Linehub killed (every console loses it), or
    // what Linehub sends it held back. The bus screener stays linked until it relinks below.
    if (how == QLatin1String("cut")) {
        relay.cut();
        QTRY_COMPARE_WITH_TIMEOUT(screener.console.message(), Prompt, LinkWait);
    } else if (how == QLatin1String("restart")) {
        server.kill();
        for (Desk *d : {&tcpScreener, &talent})
            QTRY_COMPARE_WITH_TIMEOUT(d->console.message(), Prompt, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(busDesk.console.message(), BusLost, LinkWait);
    } else if (how == QLatin1String("late")) {
        relay.holdDown(true);
    }
    // Linehub's times are to the second: the call ends seconds after the screener last saw it.
    const QDateTime away = QDateTime::currentDateTime();
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > away.addSecs(3), LinkWait);
    // The call ends and the line rings again.
    server.pod().command("state 3 F");
    server.pod().command("state 3 R");
    if (how == QLatin1String("restart")) {
        QVERIFY(server.restart());
        talent.reconnect();
        for (Desk *d : {&talent, &busDesk})
            QTRY_COMPARE_WITH_TIMEOUT(d->lamp(), Green, LinkWait);
    }
    QTRY_COMPARE_WITH_TIMEOUT(talent.letter(Row), 'R', LinkWait);
    // The talent types the ringing caller's data; the bus console shows them.
    typeCaller(*talent.w, Row, NewCaller, QStringLiteral("Ripon"));
    QTRY_COMPARE_WITH_TIMEOUT(busDesk.name(Row), NewCaller, LinkWait);
    if (how != QLatin1String("late"))
        QTRY_COMPARE_WITH_TIMEOUT(tcpScreener.name(Row), onBus ? NewCaller : OldCaller, LinkWait);

    // The screener draws the ring now: linked again, or handling what was held.
    if (how == QLatin1String("late")) {
        const QDateTime held = QDateTime::currentDateTime();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > held.addMSecs(1200), LinkWait);
        relay.holdDown(false);
    } else if (onBus) {
        screener.w->NetworkConnectionOption->trigger();
    } else {
        screener.reconnect();
    }
    QTRY_COMPARE_WITH_TIMEOUT(screener.lamp(), Green, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!screener.w->state().FirstRefreshPending &&
                                 screener.w->state().LineStatusChar.size() > Row &&
                                 screener.letter(Row) == 'R',
                             LinkWait);
    // Whatever the screener sent Linehub as it drew the ring has been handled once a time
    // request sent after it has its answer.
    if (!onBus) {
        const int answers = int(relay.serverPackets(PacketKind::TimeSyncReply).size());
        screener.w->SyncTimeTimer_Timer();
        QVERIFY(relay.waitForServer(PacketKind::TimeSyncReply, answers + 1, LinkWait));
    }
    // A ring on line 4 after that has reached every console: the new caller's data are on
    // each of them, and at Linehub.
    server.pod().command("state 4 R");
    for (Desk *d : studio)
        QTRY_COMPARE_WITH_TIMEOUT(d->letter(MarkRow), 'R', LinkWait);
    for (Desk *d : studio)
        QVERIFY2(d->letter(Row) == 'R' && d->name(Row) == NewCaller, qPrintable(shown()));
    const QString atLinehub = linehubsData(server.port());
    QVERIFY2(atLinehub.contains(NewCaller), qPrintable(atLinehub));
    // The screened call was logged once, with its caller.
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Old Caller/Leeds")},
                              qPrintable(shown()), LinkWait);

    // The new call is answered, held and ends: it is logged once, with its caller.
    server.pod().command("state 3 H");
    for (Desk *d : studio)
        QTRY_COMPARE_WITH_TIMEOUT(d->letter(Row), 'H', LinkWait);
    for (Desk *d : studio)
        QVERIFY2(d->name(Row) == NewCaller, qPrintable(shown()));
    server.pod().command("state 3 F");
    server.pod().command("state 5 R");
    for (Desk *d : studio) {
        QTRY_COMPARE_WITH_TIMEOUT(d->letter(MarkRow + 1), 'R', LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(d->letter(Row), ' ', LinkWait);
    }
    const QStringList both{QStringLiteral("New Caller/Ripon"), QStringLiteral("Old Caller/Leeds")};
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == both, qPrintable(shown()), LinkWait);
}

QTEST_MAIN(RingRelinkTest)
#include "tst_ringrelink.moc"
