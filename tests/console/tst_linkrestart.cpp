// Linehub killed in the middle of a run of pushes and started again, with two TCP consoles and
// one bus console of one studio on it: each TCP console's watchdog turns its lamp red and asks
// to reconnect (never yellow: the socket closed, nothing stalled), the Pod goes on changing while
// no server listens, and after "Reconnect" each TCP console is green again with the rows the Pod
// now has; the bus console turns its lamp red, shows no calls and tells its user that Linehub
// left the bus, and registers again by itself once Linehub is back, getting the rows, the
// green lamp and the pushes (a ring among them) again. The consoles' settings files are never
// touched. With screened calls on: a TCP producer and a bus producer typed the callers of four
// calls; Linehub is killed, one call ends and a line rings while it is away, and it starts again
// without caller data: the ended call is logged with its caller, each producer gives the data
// of its calls still on back, every console of the studio shows them again, and every call is
// logged with its caller when it ends.
#include "common/dbusnames.h"
#include "console/data/form4.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/database.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QColor Green(0, 255, 0);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QString Prompt = QStringLiteral("Disconnected from Server - Reconnect?");
const QString BusLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");

// One console of the studio, with the colours its lamp showed, each change once (looked at
// often enough to see a watchdog tick's colour, which lasts ten seconds).
struct StudioConsole {
    ShellConsole console;
    Cuebird *w = nullptr;
    QList<QColor> lampColours;
    QTimer lampWatch;
    QByteArray settings;

    bool start(quint16 port, qint16 mode, const QByteArray &user, const QByteArray &password,
               qint16 group = 1)
    {
        SettingsRecord r = ShellConsole::tcpRecord(port);
        r.Mode = mode;
        r.StudioGroup = group;
        console.writeSettings(r);
        settings = console.settingsBytes();
        w = &console.load();
        if (!QTest::qWaitFor([this] { return lamp() == Green; }, LinkWait))
            return false;
        watch(user, password);
        return true;
    }
    // A console whose saved link is the bus ("&Network") at `address`.
    bool startOnTheBus(quint16 port, const QString &address, qint16 group = 1)
    {
        SettingsRecord r = ShellConsole::tcpRecord(port);
        r.LinkChoice = 99;
        r.StudioGroup = group;
        console.writeSettings(r);
        settings = console.settingsBytes();
        w = &console.load({}, [&](Cuebird &window) { window.setBusAddress(address); });
        if (!w->busClientCallback())
            return false;
        watch({}, {});
        return true;
    }
    void watch(const QByteArray &user, const QByteArray &password)
    {
        // The account the user logged in with, which "Reconnect" logs in with again.
        w->state().ConsoleUserName = user;
        w->state().ConsolePassword = password;
        QObject::connect(&lampWatch, &QTimer::timeout, [this] {
            if (lampColours.isEmpty() || lampColours.last() != lamp())
                lampColours.append(lamp());
        });
        lampWatch.start(50);
    }
    QColor lamp() const { return w->Shape1->fillColor(); }
    QByteArray rows() const { return w->state().LineStatusString; }
    QString rowText(int row) const { return w->LineStatus(row)->caption(); }
};

// The studio group of "Open Lines" (democonfig --eighteen-lines): its lines 1 to 18 are
// ports 11 to 28 of the 30-line Pod.
constexpr qint16 OpenLines = 4;

// The moment the first call of the caller log at `path` went on the air, as logged.
QString loggedOnAirAt(const QString &path)
{
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT Time_Placed_On_Air FROM \"Caller Records\""));
    return query.next() ? query.value(0).toString() : QString();
}

// Puts the session bus's address back as it was when it goes.
struct SessionBusRestore {
    QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ~SessionBusRestore() { qputenv("DBUS_SESSION_BUS_ADDRESS", saved); }
};

// The Morning Show on Linehub with its bus one of the test's own, which starts no program
// (Linehub is only ever the one the test starts and kills): a screener's console and a talent's
// (Talent2) on TCP and a console of the studio on the bus, all linked. Each console is made
// once the one before it is linked: a console's folder is the current one while it lives.
struct LinkedStudio {
    PrivateBus bus;
    SessionBusRestore restore;
    LinkServer server;
    std::unique_ptr<StudioConsole> screener;
    std::unique_ptr<StudioConsole> talent;
    std::unique_ptr<StudioConsole> onBus;
    // The studio the consoles link to: the Morning Show, or the twenty-line "Open Lines" on
    // ports 11 to 28 of the 30-line Pod, which Linehub opens second.
    qint16 group = 1;
    // When set, the screener's link runs through it, to be cut while Linehub runs on.
    LinkRelay *screenerRelay = nullptr;
    // Lines given another name ("Line ID") before the consoles link, by line number.
    QMap<int, QString> lineNames;

    bool start()
    {
        server.setEighteenLineStudio(group == OpenLines);
        const auto step = [](bool done, const char *what) {
            if (!done)
                qWarning("%s failed", what);
            return done;
        };
        if (!step(bus.startWithoutServices(), "The private bus"))
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
        if (!step(server.start(false, {{"Talent2", "Lark", {}}}), "Linehub's start"))
            return false;
        if (!lineNames.isEmpty()) {
            server.kill();
            try {
                Database config = Database::open(server.dir() + QStringLiteral("/StudioConfig.mdb"),
                                                 1000, Database::Journal::AsFound);
                for (auto line = lineNames.cbegin(); line != lineNames.cend(); ++line)
                    config.exec(QStringLiteral(
                                    "UPDATE Lines SET \"Line ID\" = ? WHERE \"Line Number\" = ?"),
                                {line.value(), line.key()});
                config.closeWhole();
            } catch (const std::exception &failure) {
                qWarning("The lines' names: %s", failure.what());
                return false;
            }
            if (!step(server.restart(), "Linehub's start with the lines renamed"))
                return false;
        }
        const quint16 screenerPort =
            screenerRelay ? screenerRelay->listen(server.port()) : server.port();
        screener = std::make_unique<StudioConsole>();
        if (!step(screenerPort != 0 &&
                      screener->start(screenerPort, 2, "Administrator", "Robin", group),
                  "The screener's link"))
            return false;
        talent = std::make_unique<StudioConsole>();
        if (!step(talent->start(server.port(), 1, "Talent2", "Lark", group), "The talent's link"))
            return false;
        onBus = std::make_unique<StudioConsole>();
        return step(onBus->startOnTheBus(server.port(), bus.address(), group) &&
                        QTest::qWaitFor([this] { return onBus->lamp() == Green; }, LinkWait),
                    "The bus console's link");
    }
};

} // namespace

class LinkRestartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedInAPushRunAndStartedAgain();
    void screenedCallsComeThroughARestart();
    void screenedCallsOnLatePortsComeThroughARestart_data();
    void screenedCallsOnLatePortsComeThroughARestart();
    void swapOnALatePortRightAfterARestartGivesTheNewCallNothing_data();
    void swapOnALatePortRightAfterARestartGivesTheNewCallNothing();
    void lateReadHeldAnswerAfterASwapGivesTheNewCallNothing_data();
    void lateReadHeldAnswerAfterASwapGivesTheNewCallNothing();
    void droppedLinkGivesNoCallAnothersCaller_data();
    void droppedLinkGivesNoCallAnothersCaller();
    void dataTypedDuringARelinkGoWithTheCall_data();
    void dataTypedDuringARelinkGoWithTheCall();
    void groupChangeWhileACallWaitsGivesTheOtherStudioNothing_data();
    void groupChangeWhileACallWaitsGivesTheOtherStudioNothing();
};

void LinkRestartTest::killedInAPushRunAndStartedAgain()
{
    LinkedStudio studio;
    QVERIFY(studio.start());
    LinkServer &server = studio.server;
    StudioConsole &screener = *studio.screener;
    StudioConsole &talent = *studio.talent;
    StudioConsole &busConsole = *studio.onBus;
    const QByteArray freeRows = "F00F01F02F03F04F05F06F07F08F09";
    for (StudioConsole *c : {&screener, &talent, &busConsole})
        QTRY_COMPARE_WITH_TIMEOUT(c->rows(), freeRows, LinkWait);

    // A run of changes on the Pod; the server dies as soon as the first push has reached a
    // console, with the rest on their way.
    // (Line 2 is left alone: Linehub mirrors it to the shared 30-line Pod, which would show it
    // in use elsewhere once changed while no server runs.)
    for (const char *change : {"state 1 H", "state 6 B", "state 3 L", "state 4 H", "state 7 B",
                               "state 8 H", "state 9 L", "state 10 H"})
        server.pod().command(change);
    QTRY_COMPARE_WITH_TIMEOUT(screener.rows().left(3), QByteArray("H00"), LinkWait);
    server.kill();

    // The sockets close with the server; the lamps are watched from then on.
    for (StudioConsole *c : {&screener, &talent}) {
        QTRY_VERIFY_WITH_TIMEOUT(c->w->Winsock1->state() != Winsock::sckConnected, LinkWait);
        c->lampColours = {c->lamp()};
    }
    for (StudioConsole *c : {&screener, &talent}) {
        // The next watchdog tick: red, and the question; never yellow on the way, since
        // nothing stalled.
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Red, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
        QVERIFY(c->w->messageBox()->ReconnectButton->isVisible());
        QVERIFY(!c->lampColours.mid(1).contains(Yellow));
    }

    // The bus console's user is told that Linehub left the bus, with nothing to answer; its
    // lamp is red and its rows show no calls.
    QTRY_COMPARE_WITH_TIMEOUT(busConsole.console.message(), BusLost, LinkWait);
    QVERIFY(!busConsole.w->messageBox()->ReconnectButton->isVisible());
    QCOMPARE(busConsole.lamp(), Red);
    QCOMPARE(busConsole.rows(), QByteArray());
    QCOMPARE(busConsole.w->state().LineStatusChar.count('\0'),
             busConsole.w->state().LineStatusChar.size());

    // The Pod changes while no server listens.
    server.pod().command("state 6 F");
    server.pod().command("state 5 H");
    server.pod().command("state 10 F");
    QVERIFY(server.restart());

    const QByteArray podRows = "H00F01L02H03H04F05B06H07L08F09";
    for (StudioConsole *c : {&screener, &talent}) {
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->rows(), podRows, LinkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c->w->messageBox() || !c->w->messageBox()->isVisible(), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->rowText(0), QStringLiteral("Held"), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->rowText(1), QString(), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->rowText(2), QStringLiteral("Locked"), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->rowText(6), QStringLiteral("Set Busy"), LinkWait);
    }

    // The bus console registered with the new Linehub by itself: the rows as the Pod has them,
    // and the word of the loss gone.
    QVERIFY(busConsole.w->NetworkConnectionOption->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(busConsole.w->busClientCallback(), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(busConsole.rows(), podRows, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(
        !busConsole.w->messageBox() || !busConsole.w->messageBox()->isVisible(), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(busConsole.rowText(0), QStringLiteral("Held"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(busConsole.rowText(2), QStringLiteral("Locked"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(busConsole.rowText(6), QStringLiteral("Set Busy"), LinkWait);
    QCOMPARE(busConsole.lamp(), Green);

    // Pushes after the restart reach all three: a hold, and a ring on its row.
    server.pod().command("state 6 H");
    for (StudioConsole *c : {&screener, &talent, &busConsole})
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().mid(15, 3), QByteArray("H05"), LinkWait);
    server.pod().command("state 10 R");
    for (StudioConsole *c : {&screener, &talent, &busConsole}) {
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().mid(27, 3), QByteArray("R09"), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(9), 'R', LinkWait);
    }

    // Nothing of this touched any console's settings file.
    for (StudioConsole *c : {&screener, &talent, &busConsole})
        QCOMPARE(c->console.settingsBytes(), c->settings);
}

void LinkRestartTest::screenedCallsComeThroughARestart()
{
    LinkedStudio linked;
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = *linked.screener;
    StudioConsole &talent = *linked.talent;
    StudioConsole &busScreener = *linked.onBus;
    QTemporaryDir logs;
    const QString tcpLog = logs.filePath(QStringLiteral("tcp.mdb"));
    const QString busLog = logs.filePath(QStringLiteral("bus.mdb"));
    QVERIFY(logCallsTo(*screener.w, tcpLog));
    QVERIFY(logCallsTo(*busScreener.w, busLog));
    const QList<StudioConsole *> studio{&screener, &talent, &busScreener};

    // Line 6 on the air, lines 3, 5 and 7 held, ready, ready (only lines that no other Pod
    // shares change while Linehub is away: see above); the TCP producer screened the callers of
    // lines 6 and 5, the bus producer those of 3 and 7.
    for (const char *state : {"state 6 N", "state 3 H", "state 5 S", "state 7 S"})
        server.pod().command(state);
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().left(21), QByteArray("F00F01H02F03S04N05S06"),
                                  LinkWait);
    struct Caller {
        int row;
        QString name;
        QString city;
        StudioConsole *screenedBy;
    };
    const QList<Caller> callers{
        {5, QStringLiteral("Ann Lee"), QStringLiteral("York"), &screener},
        {2, QStringLiteral("Cal Reed"), QStringLiteral("Bath"), &busScreener},
        {4, QStringLiteral("Eve Moss"), QStringLiteral("Hull"), &screener},
        {6, QStringLiteral("Gus Hart"), QStringLiteral("Wells"), &busScreener}};
    for (const Caller &caller : callers) {
        typeCaller(*caller.screenedBy->w, caller.row, caller.name, caller.city);
        for (StudioConsole *c : studio)
            QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(caller.row)->caption(), caller.name, LinkWait);
    }

    // Linehub goes; the call on the air ends and line 10 rings while it is away; it starts again.
    server.kill();
    for (StudioConsole *c : {&screener, &talent})
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(busScreener.console.message(), BusLost, LinkWait);
    server.pod().command("state 6 F");
    server.pod().command("state 10 R");
    QVERIFY(server.restart());
    for (StudioConsole *c : {&screener, &talent}) {
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);
    }

    // The call that ended is logged with its caller by the console that screened it; every
    // console shows the callers of the calls still on again, and the ring.
    QTRY_VERIFY2_WITH_TIMEOUT(loggedNames(tcpLog) == QStringList{QStringLiteral("Ann Lee/York")},
                              qPrintable(loggedNames(tcpLog).join(QLatin1Char(','))), LinkWait);
    for (StudioConsole *c : studio) {
        QTRY_COMPARE_WITH_TIMEOUT(c->rows(), QByteArray("F00F01H02F03S04F05S06F07F08R09"),
                                  LinkWait);
        for (const Caller &caller : callers.mid(1)) {
            const auto shown = [&] {
                QStringList names;
                for (StudioConsole *d : studio) {
                    QStringList row;
                    for (int i = 0; i < 10; ++i)
                        row << d->w->LineName(i)->caption();
                    names << row.join(QLatin1Char(','));
                }
                return names.join(QLatin1String(" | ")) + QStringLiteral(" bus log: ") +
                       loggedNames(busLog).join(QLatin1Char(','));
            };
            QTRY_VERIFY2_WITH_TIMEOUT(c->w->LineName(caller.row)->caption() == caller.name,
                                      qPrintable(shown()), LinkWait);
        }
        QCOMPARE(c->w->LineName(5)->caption(), QString());
    }
    QCOMPARE(loggedNames(busLog), QStringList());

    // The calls end: each is logged once, with its caller, by the console that screened it.
    for (const char *state : {"state 3 F", "state 5 N", "state 5 F", "state 7 F", "state 10 F"})
        server.pod().command(state);
    QTRY_COMPARE_WITH_TIMEOUT(
        loggedNames(tcpLog),
        (QStringList{QStringLiteral("Ann Lee/York"), QStringLiteral("Eve Moss/Hull")}), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(loggedNames(busLog).size(), 2, LinkWait);
    QStringList busLogged = loggedNames(busLog);
    busLogged.sort();
    QCOMPARE(busLogged,
             (QStringList{QStringLiteral("Cal Reed/Bath"), QStringLiteral("Gus Hart/Wells")}));
}

void LinkRestartTest::screenedCallsOnLatePortsComeThroughARestart_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("the Pod answers") << false;
    QTest::newRow("the Pod is silent") << true;
}

void LinkRestartTest::screenedCallsOnLatePortsComeThroughARestart()
{
    // A twenty-line studio on ports 11 to 28 of the 30-line Pod, which Linehub opens after the
    // 10-line one and reads one port a second: its lines 12 and 18 are read more than 20 s
    // after Linehub starts.
    QFETCH(bool, silent);
    LinkedStudio linked;
    linked.group = OpenLines;
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = *linked.screener;
    StudioConsole &busScreener = *linked.onBus;
    QTemporaryDir logs;
    const QString tcpLog = logs.filePath(QStringLiteral("tcp.mdb"));
    const QString busLog = logs.filePath(QStringLiteral("bus.mdb"));
    QVERIFY(logCallsTo(*screener.w, tcpLog));
    QVERIFY(logCallsTo(*busScreener.w, busLog));
    const QList<StudioConsole *> studio{&screener, linked.talent.get(), &busScreener};

    struct Call {
        int row;
        int port;
        char letter;
        QString name;
        QString city;
        StudioConsole *screenedBy;
    };
    const QList<Call> calls{
        {2, 13, 'H', QStringLiteral("Ann Lee"), QStringLiteral("York"), &screener},
        {15, 26, 'S', QStringLiteral("Eve Moss"), QStringLiteral("Hull"), &screener},
        {11, 22, 'S', QStringLiteral("Cal Reed"), QStringLiteral("Bath"), &busScreener},
        {17, 28, 'H', QStringLiteral("Gus Hart"), QStringLiteral("Wells"), &busScreener}};
    for (const Call &call : calls)
        server.sharedPod().command(QByteArrayLiteral("state ") + QByteArray::number(call.port) +
                                   ' ' + call.letter);
    for (const Call &call : calls) {
        for (StudioConsole *c : studio)
            QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(call.row), call.letter,
                                      LinkWait);
        typeCaller(*call.screenedBy->w, call.row, call.name, call.city);
        for (StudioConsole *c : studio)
            QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(call.row)->caption(), call.name, LinkWait);
    }

    // The running time each screener shows for its callers.
    QHash<int, QByteArray> runningSince;
    for (const Call &call : calls)
        runningSince.insert(call.row, call.screenedBy->w->state().LineStart.at(call.row));

    // Linehub goes; line 16's call ends while it is away; it starts again.
    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(busScreener.console.message(), BusLost, LinkWait);
    server.sharedPod().command("state 26 F");
    if (silent)
        server.sharedPod().command("silent on");
    QVERIFY(server.restart());
    for (StudioConsole *c : {&screener, linked.talent.get()}) {
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);
    }
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    // Linehub asks port 28 about half a minute after it starts; a silent Pod's last port has
    // had its answer's time some 15 s later.
    // One wait for the whole reading, within the test's time-out: a broken wait fails here,
    // saying what each console shows, rather than by the runner's time-out.
    const QDeadlineTimer readDeadline(120000);
    const auto readWait = [&] { return int(std::max<qint64>(1000, readDeadline.remainingTime())); };
    const auto shown = [&] {
        QStringList out;
        for (StudioConsole *c : studio) {
            QStringList row;
            for (const Call &call : calls)
                row << QStringLiteral("%1:%2:%3")
                           .arg(call.row)
                           .arg(QChar::fromLatin1(c->w->state().LineStatusChar.at(call.row)))
                           .arg(c->w->LineName(call.row)->caption());
            out << row.join(QLatin1Char(','));
        }
        return out.join(QLatin1String(" | ")) + QStringLiteral(" tcp log: ") +
               loggedNames(tcpLog).join(QLatin1Char(',')) + QStringLiteral(" bus log: ") +
               loggedNames(busLog).join(QLatin1Char(','));
    };
    const QStringList tcpCallers{QStringLiteral("Ann Lee/York"), QStringLiteral("Eve Moss/Hull")};
    const QStringList busCallers{QStringLiteral("Cal Reed/Bath"), QStringLiteral("Gus Hart/Wells")};

    if (silent) {
        // Linehub cannot read the lines: each call is logged by its screener with its caller,
        // as the console last saw it, and the user is told.
        QTRY_VERIFY2_WITH_TIMEOUT(sorted(loggedNames(tcpLog)) == tcpCallers, qPrintable(shown()),
                                  readWait());
        QTRY_VERIFY2_WITH_TIMEOUT(sorted(loggedNames(busLog)) == busCallers, qPrintable(shown()),
                                  readWait());
        QTRY_VERIFY_WITH_TIMEOUT(
            busScreener.console.message().startsWith(QStringLiteral("Linehub cannot read line")),
            LinkWait);
        QVERIFY2(screener.console.message().contains(QStringLiteral("the call of ")),
                 qPrintable(screener.console.message()));
        // The Pod speaks again and the calls end: nothing is logged twice.
        server.sharedPod().command("silent off");
    } else {
        // Every console shows the callers of the calls still on again, once Linehub has read
        // their lines; the call that ended is logged once, with its caller.
        for (StudioConsole *c : studio) {
            for (const Call &call : calls) {
                if (call.row == 15)
                    continue;
                QTRY_VERIFY2_WITH_TIMEOUT(c->w->LineName(call.row)->caption() == call.name,
                                          qPrintable(shown()), readWait());
            }
        }
        // Each screener's callers run on from when it saw their calls begin, not from when
        // the new Linehub read their lines.
        for (const Call &call : calls) {
            if (call.row != 15)
                QCOMPARE(call.screenedBy->w->state().LineStart.at(call.row),
                         runningSince.value(call.row));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(loggedNames(tcpLog).contains(QStringLiteral("Eve Moss/Hull")),
                                  qPrintable(shown()), readWait());
        QCOMPARE(loggedNames(tcpLog), QStringList{QStringLiteral("Eve Moss/Hull")});
        QCOMPARE(loggedNames(busLog), QStringList());
    }
    for (const char *state : {"state 13 F", "state 22 F", "state 28 F"})
        server.sharedPod().command(state);
    // A ring after them shows that their ends have reached every console.
    server.sharedPod().command("state 15 R");
    for (StudioConsole *c : studio) {
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(4), 'R', LinkWait);
        for (const Call &call : calls)
            QTRY_VERIFY_WITH_TIMEOUT(c->w->state().LineStatusChar.at(call.row) != call.letter,
                                     LinkWait);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sorted(loggedNames(tcpLog)), tcpCallers, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(sorted(loggedNames(busLog)), busCallers, LinkWait);
    QCOMPARE(loggedNames(tcpLog).size(), 2);
    QCOMPARE(loggedNames(busLog).size(), 2);
}

void LinkRestartTest::swapOnALatePortRightAfterARestartGivesTheNewCallNothing_data()
{
    QTest::addColumn<bool>("busScreener");
    QTest::addColumn<int>("freeMs");
    QTest::newRow("TCP screener, free 1 s") << false << 1000;
    QTest::newRow("TCP screener, free 3 s") << false << 3000;
    QTest::newRow("bus screener, free 1 s") << true << 1000;
    QTest::newRow("bus screener, free 3 s") << true << 3000;
}

void LinkRestartTest::swapOnALatePortRightAfterARestartGivesTheNewCallNothing()
{
    // A ready call on port 26 of the 30-line Pod, which Linehub started again reads some 25 s
    // after its start. Right after the consoles are linked again, while Linehub still reads
    // the port, the call ends, the line stays free a while, and a new caller rings and is made
    // ready: the new call gets nothing of the old caller on any console, and the old call is
    // logged once, by its screener. The screener reads the times while the line is free (the
    // swap is timed to its reads, and the ring waits for one if it is late): a word read then
    // says the line is free, and never counts as Linehub's "=".
    QFETCH(bool, busScreener);
    QFETCH(int, freeMs);
    LinkRelay relay;
    LinkedStudio linked;
    linked.group = OpenLines;
    linked.screenerRelay = &relay;
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = busScreener ? *linked.onBus : *linked.screener;
    const QList<StudioConsole *> studio{linked.screener.get(), linked.talent.get(),
                                        linked.onBus.get()};
    QTemporaryDir logs;
    QStringList logFiles;
    for (StudioConsole *c : studio) {
        logFiles << logs.filePath(QStringLiteral("%1.mdb").arg(logFiles.size()));
        QVERIFY(logCallsTo(*c->w, logFiles.last()));
    }
    const auto logged = [&] {
        QStringList names;
        for (const QString &file : std::as_const(logFiles))
            names << loggedNames(file);
        return names;
    };
    constexpr int Row = 15;
    const QString eve = QStringLiteral("Eve Moss");

    server.sharedPod().command("state 26 S");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row), 'S', LinkWait);
    typeCaller(*screener.w, Row, eve, QStringLiteral("Hull"));
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(Row)->caption(), eve, LinkWait);

    // Linehub goes; once every console knows, it starts again and they link at once.
    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(linked.onBus->console.message(), BusLost, LinkWait);
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
    QVERIFY(server.restart());
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);

    // Linehub's times of the studio as a console reads them, asked on a connection of the
    // test's own: the item of the row's line.
    QDBusConnection probe = linked.bus.connect(QStringLiteral("times-probe"));
    const auto closeProbe =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("times-probe")); });
    int probeCalls = 0;
    const auto lineWord = [&] {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            LinehubBus::serviceName(), LinehubBus::serialInputPath(),
            LinehubBus::serialInputInterface(), QStringLiteral("GetTimes"));
        ask.setArguments({QVariant::fromValue(qint16(OpenLines))});
        ++probeCalls;
        const QDBusMessage answer = probe.call(ask, QDBus::Block, LinkWait);
        return answer.arguments().value(0).toByteArray().split('\x03').value(Row, "(no answer)");
    };
    // The screener's reads of the times that Linehub answered after the test's last look at
    // them: over TCP its times requests sent on through the relay since (counted at `from`),
    // on the bus its GetTimes calls after the test's last in the bus daemon's watch (the bus
    // console's call is answered before the test runs again).
    QProcess monitor;
    monitor.setProcessEnvironment(linked.bus.childEnvironment());
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), linked.bus.address(), QStringLiteral("--monitor"),
                   QStringLiteral("type='method_call',member='GetTimes'")});
    QVERIFY(monitor.waitForStarted(LinkWait));
    const auto stopMonitor = qScopeGuard([&] {
        monitor.kill();
        monitor.waitForFinished(5000);
    });
    QByteArray watched;
    // It watches once it has told its own name's signal.
    QVERIFY(QTest::qWaitFor(
        [&] {
            watched += monitor.readAllStandardOutput();
            return watched.contains("signal ");
        },
        LinkWait));
    const auto tcpAsked = [&] {
        return int(relay.consolePackets(PacketKind::TimesRequest).size());
    };
    const auto readsSince = [&](int from) {
        if (!busScreener)
            return int(relay.serverPackets(PacketKind::TimesReply).size()) - from;
        watched += monitor.readAllStandardOutput();
        const QByteArray probeSender = "sender=" + probe.baseService().toLatin1() + ' ';
        int probes = 0;
        int reads = 0;
        for (const QByteArray &line : watched.split('\n')) {
            if (!line.contains("member=GetTimes"))
                continue;
            if (line.contains(probeSender)) {
                ++probes;
                reads = 0;
            } else {
                ++reads;
            }
        }
        // The test's last call is not in the watch yet: nothing is known to come after it.
        return probes == probeCalls ? reads : 0;
    };

    // Timed to the screener's reads, which come every 2 s while its kept call waits: the next
    // one falls inside the free time.
    (void)lineWord();
    const int asked = tcpAsked();
    QVERIFY2(QTest::qWaitFor([&] { return readsSince(asked) > 0; }, LinkWait),
             "the screener read no times while its kept call waited");
    QTest::qWait(std::max(0, 2000 - freeMs / 2));
    // Linehub has not read the port yet: the swap comes while the call waits for it.
    const QByteArray unread = lineWord();
    QVERIFY2(unread == "?", "Linehub's word for the line before the swap: " + unread);
    QElapsedTimer free;
    free.start();
    server.sharedPod().command("state 26 F");
    QTRY_COMPARE_WITH_TIMEOUT(lineWord(), QByteArray(), LinkWait);
    // A read asked from now on is answered with the line free.
    const int freeFrom = tcpAsked();
    QVERIFY2(QTest::qWaitFor([&] { return readsSince(freeFrom) > 0; }, LinkWait),
             "the screener read no times while the line was free");
    QVERIFY(QTest::qWaitFor([&] { return free.elapsed() >= freeMs; }, LinkWait));
    server.sharedPod().command("state 26 R");
    server.sharedPod().command("state 26 S");
    qInfo("the line was free %lld ms", free.elapsed());
    const auto shown = [&] {
        QStringList out;
        for (StudioConsole *c : studio)
            out << QStringLiteral("%1:%2")
                       .arg(QChar::fromLatin1(c->w->state().LineStatusChar.at(Row)))
                       .arg(c->w->LineName(Row)->caption());
        return out.join(QLatin1String(" | ")) + QStringLiteral(" logged: ") +
               logged().join(QLatin1Char(','));
    };
    for (StudioConsole *c : studio)
        QTRY_VERIFY2_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row) == 'S', qPrintable(shown()),
                                  LinkWait);
    // The old call is logged once, by its screener, as soon as it read the line free.
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                              qPrintable(shown()), LinkWait);
    // A ring after the new call has reached every console: nothing of the old caller on any.
    server.sharedPod().command("state 15 R");
    for (StudioConsole *c : studio) {
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(4), 'R', LinkWait);
        QVERIFY2(c->w->state().LineStatusChar.at(Row) == 'S', qPrintable(shown()));
        QVERIFY2(c->w->LineName(Row)->caption().isEmpty(), qPrintable(shown()));
    }
    // The new call ends; a ring after it shows that its end has reached every console.
    server.sharedPod().command("state 26 F");
    server.sharedPod().command("state 15 F");
    server.sharedPod().command("state 15 R");
    for (StudioConsole *c : studio) {
        QTRY_VERIFY_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row) != 'S', LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(4), 'R', LinkWait);
    }
    QVERIFY2(logged() == QStringList{QStringLiteral("Eve Moss/Hull")}, qPrintable(shown()));
}

void LinkRestartTest::lateReadHeldAnswerAfterASwapGivesTheNewCallNothing_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("swap");
    QTest::newRow("paused 0.5 s, the line swapped") << 500 << true;
    QTest::newRow("paused 3 s, the line swapped") << 3000 << true;
    QTest::newRow("paused 3 s, the same call (control)") << 3000 << false;
}

void LinkRestartTest::lateReadHeldAnswerAfterASwapGivesTheNewCallNothing()
{
    // A ready call on port 26 of the 30-line Pod, which Linehub started again reads late. The
    // TCP screener's kept call waits; the first times it gets once Linehub has read the line
    // say "=" (read busy), but the screener handles that answer only after the call ended and
    // a new caller was made ready (it was stopped with the answer and the swap's pushes in its
    // socket): the new call gets nothing of the old caller on any console, and the old call is
    // logged once. Without the swap the caller comes back.
    QFETCH(int, pauseMs);
    QFETCH(bool, swap);
    LinkRelay relay;
    LinkedStudio linked;
    linked.group = OpenLines;
    linked.screenerRelay = &relay;
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = *linked.screener;
    const QList<StudioConsole *> studio{linked.screener.get(), linked.talent.get(),
                                        linked.onBus.get()};
    QTemporaryDir logs;
    QStringList logFiles;
    for (StudioConsole *c : studio) {
        logFiles << logs.filePath(QStringLiteral("%1.mdb").arg(logFiles.size()));
        QVERIFY(logCallsTo(*c->w, logFiles.last()));
    }
    const auto logged = [&] {
        QStringList names;
        for (const QString &file : std::as_const(logFiles))
            names << loggedNames(file);
        return names;
    };
    constexpr int Row = 15;
    const QString eve = QStringLiteral("Eve Moss");
    server.sharedPod().command("state 26 S");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row), 'S', LinkWait);
    typeCaller(*screener.w, Row, eve, QStringLiteral("Hull"));
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(Row)->caption(), eve, LinkWait);

    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(linked.onBus->console.message(), BusLost, LinkWait);
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
    QVERIFY(server.restart());
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);

    // Linehub's word for the line, asked on a connection of the test's own.
    QDBusConnection probe = linked.bus.connect(QStringLiteral("times-probe"));
    const auto closeProbe =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("times-probe")); });
    const auto lineWord = [&] {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            LinehubBus::serviceName(), LinehubBus::serialInputPath(),
            LinehubBus::serialInputInterface(), QStringLiteral("GetTimes"));
        ask.setArguments({QVariant::fromValue(qint16(OpenLines))});
        const QDBusMessage answer = probe.call(ask, QDBus::Block, LinkWait);
        return answer.arguments().value(0).toByteArray().split('\x03').value(Row, "(no answer)");
    };
    const auto repliedWords = [&] {
        QByteArrayList words;
        for (const CommandPacket &reply : relay.serverPackets(PacketKind::TimesReply))
            words << reply.Buffer.split('\x03').value(Row);
        return words;
    };
    // The moment Linehub has read the line, the screener hears nothing more until released.
    QVERIFY(QTest::qWaitFor([&] { return lineWord() != "?"; }, 120000));
    relay.holdDown(true);
    const auto release = qScopeGuard([&] { relay.holdDown(false); });
    QCOMPARE(lineWord(), QByteArray("="));
    const qsizetype heardBefore = repliedWords().size();
    if (repliedWords().contains("="))
        QSKIP("The screener read the line held before it was stopped: nothing to judge");
    // Its next times read is answered "=" (held back in its socket).
    QVERIFY(QTest::qWaitFor(
        [&] { return repliedWords().size() > heardBefore && repliedWords().last() == "="; },
        LinkWait));
    if (swap) {
        server.sharedPod().command("state 26 F");
        QTRY_COMPARE_WITH_TIMEOUT(lineWord(), QByteArray(), LinkWait);
        server.sharedPod().command("state 26 R");
        server.sharedPod().command("state 26 S");
        QTRY_VERIFY_WITH_TIMEOUT(lineWord() != QByteArray() && lineWord() != "=", LinkWait);
        for (StudioConsole *c : {linked.talent.get(), linked.onBus.get()})
            QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row), 'S', LinkWait);
    }
    QTest::qWait(pauseMs);
    relay.holdDown(false);

    const auto shown = [&] {
        QStringList out;
        for (StudioConsole *c : studio)
            out << QStringLiteral("%1:%2")
                       .arg(QChar::fromLatin1(c->w->state().LineStatusChar.at(Row)))
                       .arg(c->w->LineName(Row)->caption());
        return out.join(QLatin1String(" | ")) + QStringLiteral(" logged: ") +
               logged().join(QLatin1Char(','));
    };
    if (!swap) {
        // The same call: its caller comes back on every console, and nothing is logged yet.
        for (StudioConsole *c : studio)
            QTRY_VERIFY2_WITH_TIMEOUT(c->w->LineName(Row)->caption() == eve, qPrintable(shown()),
                                      LinkWait);
        QVERIFY2(logged().isEmpty(), qPrintable(shown()));
        return;
    }
    // The old call is logged once, by its screener; the new call shows no caller anywhere.
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                              qPrintable(shown()), LinkWait);
    for (StudioConsole *c : studio)
        QTRY_VERIFY2_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row) == 'S', qPrintable(shown()),
                                  LinkWait);
    // A ring after the screener's decision has reached every console: still nothing.
    server.sharedPod().command("state 15 R");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(4), 'R', LinkWait);
    QTest::qWait(3000);
    for (StudioConsole *c : studio) {
        QVERIFY2(c->w->state().LineStatusChar.at(Row) == 'S', qPrintable(shown()));
        QVERIFY2(c->w->LineName(Row)->caption().isEmpty(), qPrintable(shown()));
    }
    QVERIFY2(logged() == QStringList{QStringLiteral("Eve Moss/Hull")}, qPrintable(shown()));
}

void LinkRestartTest::droppedLinkGivesNoCallAnothersCaller_data()
{
    QTest::addColumn<QString>("meanwhile");
    // While the TCP producer's link is down (Linehub running), the screened call on line 3
    // ends and a new caller is put on hold there; or the talent types other caller data for it;
    // or the call is put on the air, its data staying at Linehub.
    QTest::newRow("a new caller on the line") << "new call";
    QTest::newRow("the talent changed the data") << "changed";
    QTest::newRow("the call put on the air") << "on air";
}

void LinkRestartTest::droppedLinkGivesNoCallAnothersCaller()
{
    QFETCH(QString, meanwhile);
    const bool newCall = meanwhile == QLatin1String("new call");
    const bool onAir = meanwhile == QLatin1String("on air");
    LinkRelay relay;
    LinkedStudio linked;
    linked.screenerRelay = &relay;
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = *linked.screener;
    StudioConsole &talent = *linked.talent;
    QTemporaryDir logs;
    const QString screenerLog = logs.filePath(QStringLiteral("screener.mdb"));
    const QString talentLog = logs.filePath(QStringLiteral("talent.mdb"));
    QVERIFY(logCallsTo(*screener.w, screenerLog));
    QVERIFY(logCallsTo(*talent.w, talentLog));
    const QList<StudioConsole *> studio{&screener, &talent, linked.onBus.get()};
    const auto logged = [&] { return loggedNames(screenerLog) + loggedNames(talentLog); };

    server.pod().command("state 3 H");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(2), 'H', LinkWait);
    typeCaller(*screener.w, 2, QStringLiteral("Old Caller"), QStringLiteral("Leeds"));
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(2)->caption(), QStringLiteral("Old Caller"),
                                  LinkWait);

    relay.cut();
    const QDateTime cutAt = QDateTime::currentDateTime();
    QTRY_COMPARE_WITH_TIMEOUT(screener.console.message(), Prompt, LinkWait);
    QString talentsName;
    if (newCall || onAir) {
        // Linehub's times are read to the second: the new state begins seconds after the cut.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > cutAt.addSecs(3), LinkWait);
        const QList<const char *> states =
            onAir ? QList<const char *>{"state 3 N"}
                  : QList<const char *>{"state 3 F", "state 3 R", "state 3 H"};
        for (const char *state : states) {
            server.pod().command(state);
            QTRY_COMPARE_WITH_TIMEOUT(talent.rows().mid(6, 1), QByteArray(1, state[8]), LinkWait);
        }
        if (onAir)
            talentsName = QStringLiteral("Old Caller");
    } else {
        talentsName = QStringLiteral("Ann Other");
        typeCaller(*talent.w, 2, talentsName, QStringLiteral("Ripon"));
        QTRY_COMPARE_WITH_TIMEOUT(linked.onBus->w->LineName(2)->caption(), talentsName, LinkWait);
    }
    screener.console.harness().click(screener.w->messageBox()->ReconnectButton);
    QTRY_COMPARE_WITH_TIMEOUT(screener.lamp(), Green, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(relay.connections(), 2, LinkWait);
    if (newCall) {
        // The old call ended while the producer was away: logged at once, with its caller.
        QTRY_COMPARE_WITH_TIMEOUT(logged(), QStringList{QStringLiteral("Old Caller/Leeds")},
                                  LinkWait);
    }
    // A ring on line 4 after the relink has reached every console: what the relink gave back,
    // it gave before.
    server.pod().command("state 4 R");
    for (StudioConsole *c : studio) {
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(3), 'R', LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(2)->caption(), talentsName, LinkWait);
    }
    if (onAir) {
        // The same call, on the air on every console with its caller, the producer's own again;
        // logged nowhere yet.
        for (StudioConsole *c : studio)
            QTRY_COMPARE_WITH_TIMEOUT(c->rowText(2), QStringLiteral("On Air"), LinkWait);
        QCOMPARE(screener.w->state().CallerRecord.at(2).Name.trimmed(), QByteArray("Old Caller"));
        QCOMPARE(logged(), QStringList());
    }

    // The call on line 3 ends: each call is logged once, with its caller.
    server.pod().command("state 3 F");
    server.pod().command("state 4 F");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().mid(6, 6), QByteArray("F02F03"), LinkWait);
    const QStringList expected{meanwhile == QLatin1String("changed")
                                   ? QStringLiteral("Ann Other/Ripon")
                                   : QStringLiteral("Old Caller/Leeds")};
    QTRY_COMPARE_WITH_TIMEOUT(logged(), expected, LinkWait);
    if (onAir) {
        // Logged at its real end, by the producer, with the moment it went on the air.
        QCOMPARE(loggedNames(screenerLog), expected);
        QVERIFY(!loggedOnAirAt(screenerLog).trimmed().isEmpty());
    }
}

void LinkRestartTest::dataTypedDuringARelinkGoWithTheCall_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("late");
    // The screener's caller-data window is open on a held call without caller data when
    // Linehub restarts, or when the screener's link is cut while Linehub runs on.
    QTest::newRow("Linehub restarted") << true << false;
    QTest::newRow("the link cut") << false << false;
    // "&Exit" at once after the new login, while Linehub, started again, still reads the line
    // (a late port of the 30-line Pod) and says it is free: the row shows no call until then.
    QTest::newRow("Linehub restarted, the line not read yet") << true << true;
}

void LinkRestartTest::dataTypedDuringARelinkGoWithTheCall()
{
    QFETCH(bool, restart);
    QFETCH(bool, late);
    LinkRelay relay;
    LinkedStudio linked;
    linked.screenerRelay = &relay;
    // Line 18 of the studio on ports 11 to 28 is read some 30 s after Linehub starts.
    if (late)
        linked.group = OpenLines;
    const int row = late ? 17 : 2;
    const QByteArray port = late ? "28" : "3";
    const auto pod = [&]() -> PodsimProcess & {
        return late ? linked.server.sharedPod() : linked.server.pod();
    };
    // The row in the studio's status string once the call has ended: the letter and the port.
    const QByteArray freeRow = late ? "F27" : "F02";
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = *linked.screener;
    StudioConsole &talent = *linked.talent;
    QTemporaryDir logs;
    const QString screenerLog = logs.filePath(QStringLiteral("screener.mdb"));
    const QString talentLog = logs.filePath(QStringLiteral("talent.mdb"));
    QVERIFY(logCallsTo(*screener.w, screenerLog));
    QVERIFY(logCallsTo(*talent.w, talentLog));
    const QList<StudioConsole *> studio{&screener, &talent, linked.onBus.get()};
    const auto logged = [&] { return loggedNames(screenerLog) + loggedNames(talentLog); };

    pod().command("state " + port + " H");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(row), 'H', LinkWait);
    screener.w->state().DataEntryLine = qint16(row);
    screener.w->ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
    Form4 *form = screener.w->form4();
    QVERIFY(form);
    qobject_cast<QLineEdit *>(form->TheText(1)->widget())->setText(QStringLiteral("New Caller"));
    qobject_cast<QLineEdit *>(form->TheText(3)->widget())->setText(QStringLiteral("Leeds"));

    if (restart) {
        server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(screener.console.message(), Prompt, LinkWait);
        QVERIFY(server.restart());
        for (StudioConsole *c : {&screener, &talent}) {
            if (c != &screener)
                QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
            c->console.harness().click(c->w->messageBox()->ReconnectButton);
            QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);
        }
    } else {
        relay.cut();
        QTRY_COMPARE_WITH_TIMEOUT(screener.console.message(), Prompt, LinkWait);
        screener.console.harness().click(screener.w->messageBox()->ReconnectButton);
        QTRY_COMPARE_WITH_TIMEOUT(screener.lamp(), Green, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(relay.connections(), 2, LinkWait);
    }
    if (late) {
        // Linehub has not read the line yet: the row shows it free, and the call is not
        // decided.
        QVERIFY(screener.w->state().LineStatusChar.at(row) != 'H');
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(screener.w->state().LineStatusChar.at(row), 'H', LinkWait);
    }

    // "&Exit" after the new login stores the data on the same call, and every console shows them.
    QVERIFY(screener.w->form4() == form);
    form->Command3D1_Click();
    QVERIFY2(!screener.console.message().contains(QStringLiteral("has ended")),
             qPrintable(screener.console.message()));
    // Once Linehub has read the line (some 30 s after its start for a late port).
    const QDeadlineTimer readDeadline(120000);
    const auto readWait = [&] { return int(std::max<qint64>(1000, readDeadline.remainingTime())); };
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(row)->caption(), QStringLiteral("New Caller"),
                                  readWait());
    QCOMPARE(logged(), QStringList());

    // The call ends: it is logged once, with its caller.
    pod().command("state " + port + " F");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().mid(3 * row, 3), freeRow, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(logged(), QStringList{QStringLiteral("New Caller/Leeds")},
                              LinkWait);
    // A ring after the end has reached every console: nothing more was logged.
    pod().command(late ? "state 27 R" : "state 4 R");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(late ? 16 : 3), 'R', LinkWait);
    QCOMPARE(logged(), QStringList{QStringLiteral("New Caller/Leeds")});
}

void LinkRestartTest::groupChangeWhileACallWaitsGivesTheOtherStudioNothing_data()
{
    QTest::addColumn<bool>("busScreener");
    // The change comes while the call waits for Linehub started again to read its line, or
    // before Linehub goes, the call read and on the row.
    QTest::addColumn<bool>("whileWaiting");
    QTest::newRow("TCP screener, the call waits") << false << true;
    QTest::newRow("bus screener, the call waits") << true << true;
    QTest::newRow("TCP screener, the call read") << false << false;
    QTest::newRow("bus screener, the call read") << true << false;
}

void LinkRestartTest::groupChangeWhileACallWaitsGivesTheOtherStudioNothing()
{
    // Two studios with a line of the same name on the same row: "Open Lines" (its tenth line,
    // port 20 of the 30-line Pod, which Linehub started again reads some 30 s after its start)
    // and "Morning Show" (its tenth, port 10 of the 10-line Pod, read in the first seconds),
    // each with a ready call. Right after the restart, while Linehub still reads port 20, the
    // screener of the Open Lines call changes to the Morning Show: nothing of its caller goes
    // to the Morning Show's row, at the console or at Linehub, and the call is logged once.
    // Or the screener changes before Linehub goes: the Morning Show's line, read busy by
    // the new Linehub ("="), gets nothing of the Open Lines caller either.
    QFETCH(bool, busScreener);
    QFETCH(bool, whileWaiting);
    constexpr int Row = 9;
    const QString sharedName = QStringLiteral("Listener 9");
    LinkedStudio linked;
    linked.group = OpenLines;
    linked.lineNames.insert(28, sharedName);
    QVERIFY(linked.start());
    LinkServer &server = linked.server;
    StudioConsole &screener = busScreener ? *linked.onBus : *linked.screener;
    const QList<StudioConsole *> studio{linked.screener.get(), linked.talent.get(),
                                        linked.onBus.get()};
    QTemporaryDir logs;
    QStringList logFiles;
    for (StudioConsole *c : studio) {
        logFiles << logs.filePath(QStringLiteral("%1.mdb").arg(logFiles.size()));
        QVERIFY(logCallsTo(*c->w, logFiles.last()));
    }
    const auto logged = [&] {
        QStringList names;
        for (const QString &file : std::as_const(logFiles))
            names << loggedNames(file);
        return names;
    };
    QCOMPARE(screener.w->LineNumb(Row)->caption(), sharedName);

    server.pod().command("state 10 S");
    server.sharedPod().command("state 20 S");
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row), 'S', LinkWait);
    typeCaller(*screener.w, Row, QStringLiteral("Eve Moss"), QStringLiteral("Hull"));
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->w->LineName(Row)->caption(), QStringLiteral("Eve Moss"),
                                  LinkWait);

    const auto changeToMorningShow = [&] {
        DisplayOptionForm &options = screener.w->displayOptionForm();
        options.show();
        options.MessageGroupSelector->setListIndex(0);
        screener.console.harness().click(options.ExitCommand);
        QTRY_COMPARE_WITH_TIMEOUT(screener.lamp(), Green, LinkWait);
        QCOMPARE(screener.w->state().CurrentStudioGroup, qint16(1));
        QTRY_COMPARE_WITH_TIMEOUT(screener.w->state().LineStatusChar.at(Row), 'S', LinkWait);
    };
    if (!whileWaiting) {
        changeToMorningShow();
        if (QTest::currentTestFailed())
            return;
        // A ring after the change has reached the screener: the row shows the Morning Show's
        // call, without the other studio's caller.
        server.pod().command("state 4 R");
        QTRY_COMPARE_WITH_TIMEOUT(screener.w->state().LineStatusChar.at(3), 'R', LinkWait);
        QCOMPARE(screener.w->LineName(Row)->caption(), QString());
        server.pod().command("state 4 F");
        QTRY_COMPARE_WITH_TIMEOUT(screener.w->state().LineStatusChar.at(3), ' ', LinkWait);
    }

    // Linehub goes; once every console knows, it starts again and they link at once.
    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(linked.onBus->console.message(), BusLost, LinkWait);
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
    QVERIFY(server.restart());
    for (StudioConsole *c : {linked.screener.get(), linked.talent.get()})
        c->console.harness().click(c->w->messageBox()->ReconnectButton);
    for (StudioConsole *c : studio)
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Green, LinkWait);

    // Linehub's word for the row's line in a studio, as a console reads it.
    QDBusConnection probe = linked.bus.connect(QStringLiteral("times-probe"));
    const auto closeProbe =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("times-probe")); });
    const auto lineWord = [&](qint16 group) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            LinehubBus::serviceName(), LinehubBus::serialInputPath(),
            LinehubBus::serialInputInterface(), QStringLiteral("GetTimes"));
        ask.setArguments({QVariant::fromValue(group)});
        const QDBusMessage answer = probe.call(ask, QDBus::Block, LinkWait);
        return answer.arguments().value(0).toByteArray().split('\x03').value(Row, "(no answer)");
    };
    // The Morning Show's line was read busy by the new Linehub, without caller data ("="); the
    // Open Lines call still waits for Linehub to read its line ("?").
    QTRY_COMPARE_WITH_TIMEOUT(lineWord(1), QByteArray("="), LinkWait);
    if (whileWaiting) {
        const QByteArray unread = lineWord(OpenLines);
        QVERIFY2(unread == "?", "Linehub's word for the Open Lines line at the change: " + unread);
        QVERIFY(logged().isEmpty());
        changeToMorningShow();
        if (QTest::currentTestFailed())
            return;
    }
    const auto shown = [&] {
        QStringList out;
        for (StudioConsole *c : studio)
            out << QStringLiteral("group %1 %2:%3")
                       .arg(c->w->state().CurrentStudioGroup)
                       .arg(QChar::fromLatin1(c->w->state().LineStatusChar.at(Row)))
                       .arg(c->w->LineName(Row)->caption());
        return out.join(QLatin1String(" | ")) + QStringLiteral(" logged: ") +
               logged().join(QLatin1Char(','));
    };
    // The call is logged once, by its screener, at the change (while it waits, by the console
    // that last saw it; read, at its end below).
    if (whileWaiting)
        QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                                  qPrintable(shown()), LinkWait);
    // A ring on the Morning Show after it has reached the screener: nothing of the caller on
    // its row.
    server.pod().command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(screener.w->state().LineStatusChar.at(3), 'R', LinkWait);
    QVERIFY2(screener.w->state().LineStatusChar.at(Row) == 'S', qPrintable(shown()));
    QVERIFY2(screener.w->LineName(Row)->caption().isEmpty(), qPrintable(shown()));

    // The calls end; a ring after them shows that their ends have reached every console.
    for (const char *state : {"state 10 F", "state 4 F", "state 4 R"})
        server.pod().command(state);
    server.sharedPod().command("state 20 F");
    server.sharedPod().command("state 15 R");
    for (StudioConsole *c : studio) {
        const int ring = c == &screener ? 3 : 4;
        QTRY_COMPARE_WITH_TIMEOUT(c->w->state().LineStatusChar.at(ring), 'R', LinkWait);
        QTRY_VERIFY_WITH_TIMEOUT(c->w->state().LineStatusChar.at(Row) != 'S', LinkWait);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                              qPrintable(shown()), LinkWait);
    QVERIFY2(logged() == QStringList{QStringLiteral("Eve Moss/Hull")}, qPrintable(shown()));
}

QTEST_MAIN(LinkRestartTest)
#include "tst_linkrestart.moc"
