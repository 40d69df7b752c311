// Linehub killed in the middle of a run of pushes and started again, with two TCP consoles of
// one studio on it: each console's watchdog turns its lamp red and asks to reconnect (never
// yellow: the socket closed, nothing stalled), the Pod goes on changing while no server listens,
// and after "Reconnect" each console is green again with the rows the Pod now has. The consoles'
// settings files are never touched.
#include "console/forms/controls.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QColor Green(0, 255, 0);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QString Prompt = QStringLiteral("Disconnected from Server - Reconnect?");

// One console of the studio, with every colour its lamp showed (looked at often enough to see
// a watchdog tick's colour, which lasts ten seconds).
struct StudioConsole {
    ShellConsole console;
    Cuebird *w = nullptr;
    QList<QColor> lampColours;
    QTimer lampWatch;
    QByteArray settings;

    bool start(quint16 port, qint16 mode, const QByteArray &user, const QByteArray &password)
    {
        SettingsRecord r = ShellConsole::tcpRecord(port);
        r.Mode = mode;
        console.writeSettings(r);
        settings = console.settingsBytes();
        w = &console.load();
        if (!QTest::qWaitFor([this] { return lamp() == Green; }, LinkWait))
            return false;
        // The account the user logged in with, which "Reconnect" logs in with again.
        w->state().ConsoleUserName = user;
        w->state().ConsolePassword = password;
        QObject::connect(&lampWatch, &QTimer::timeout, [this] {
            if (lampColours.isEmpty() || lampColours.last() != lamp())
                lampColours.append(lamp());
        });
        lampWatch.start(50);
        return true;
    }
    QColor lamp() const { return w->Shape1->fillColor(); }
    QByteArray rows() const { return w->state().LineStatusString; }
    QString rowText(int row) const { return w->LineStatus(row)->caption(); }
};

} // namespace

class LinkRestartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedInAPushRunAndStartedAgain();
};

void LinkRestartTest::killedInAPushRunAndStartedAgain()
{
    LinkServer server;
    QVERIFY(server.start(false, {{"Talent2", "Lark", {}}}));
    // A screener's console and a talent's on the Morning Show.
    StudioConsole screener;
    QVERIFY(screener.start(server.port(), 2, "Administrator", "Robin"));
    StudioConsole talent;
    QVERIFY(talent.start(server.port(), 1, "Talent2", "Lark"));
    const QByteArray freeRows = "F00F01F02F03F04F05F06F07F08F09";
    QTRY_COMPARE_WITH_TIMEOUT(screener.rows(), freeRows, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(talent.rows(), freeRows, LinkWait);

    // A run of changes on the Pod; the server dies as soon as the first push has reached a
    // console, with the rest on their way.
    for (const char *change : {"state 1 H", "state 2 B", "state 3 L", "state 4 H", "state 7 B",
                               "state 8 H", "state 9 L", "state 10 H"})
        server.pod().command(change);
    QTRY_COMPARE_WITH_TIMEOUT(screener.rows().left(3), QByteArray("H00"), LinkWait);
    server.kill();

    for (StudioConsole *c : {&screener, &talent}) {
        QTRY_VERIFY_WITH_TIMEOUT(c->w->Winsock1->state() != Winsock::sckConnected, LinkWait);
        // The next watchdog tick: red, and the question.
        QTRY_COMPARE_WITH_TIMEOUT(c->lamp(), Red, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->console.message(), Prompt, LinkWait);
        QVERIFY(c->w->messageBox()->ReconnectButton->isVisible());
        QVERIFY(!c->lampColours.contains(Yellow));
    }

    // The Pod changes while no server listens.
    server.pod().command("state 2 F");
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
        QVERIFY(!c->lampColours.contains(Yellow));
    }

    // A push after the restart reaches both.
    server.pod().command("state 6 H");
    QTRY_COMPARE_WITH_TIMEOUT(screener.rows().mid(15, 3), QByteArray("H05"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(talent.rows().mid(15, 3), QByteArray("H05"), LinkWait);

    // Nothing of this touched either console's settings file.
    QCOMPARE(screener.console.settingsBytes(), screener.settings);
    QCOMPARE(talent.console.settingsBytes(), talent.settings);
}

QTEST_MAIN(LinkRestartTest)
#include "tst_linkrestart.moc"
