// The direct link to one Pod on a whole console window: "&On" and the port menu against a Pod
// simulator on a pseudo-terminal (the exchange, its time limits, a missing device, a server
// link ended by a port choice, "O&ff" inside an exchange), and the Pod's reports on the rows and
// in the caller log, also while another program holds the log locked.
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"
#include "tests/console/support/loopback.h"
#include "tests/support/podsimprocess.h"

#include "common/trace.h"
#include "console/data/callerlog.h"
#include "console/data/form4.h"
#include "console/forms/menuitem.h"
#include "console/link/winsock.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/forms/controls.h"
#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Wait = 20000;

const QString NoReply =
    QStringLiteral("Error communicating with Korval Interface Box!  Check cables and settings!");

const QByteArrayList TenQueries = {"Q00", "Q01", "Q02", "Q03", "Q04",
                                   "Q05", "Q06", "Q07", "Q08", "Q09"};

// Writes `line` to a Pod simulator's control socket after `ms`, from a process of its own: the
// console may be reading without serving any event by then.
pid_t commandLater(const QString &controlPath, int ms, const QByteArray &line)
{
    const QByteArray path = controlPath.toLocal8Bit();
    const pid_t child = fork();
    if (child != 0)
        return child;
    usleep(useconds_t(ms) * 1000);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray text = line + '\n';
        (void)!::write(fd, text.constData(), size_t(text.size()));
        char answer[64];
        (void)!::read(fd, answer, sizeof answer);
    }
    _exit(0);
}

// The last message shown, empty while the message window is closed.
QString shownMessage(Cuebird &w)
{
    MyMsgbox *box = w.messageBox();
    return box ? box->Label1->caption() : QString();
}

// A console window (its design, no start-up) with COM1 on a Pod simulator and the rows driven
// by a test clock.
struct DirectConsole {
    explicit DirectConsole(const QStringList &podArguments = {})
    {
        device = pod.start(podArguments);
        qputenv("COM1", device.toLocal8Bit());
    }
    ~DirectConsole() { qunsetenv("COM1"); }

    // A new caller log in the start directory, named in the settings ("" when not made).
    QString callerLog()
    {
        const QString log = h.path(QStringLiteral("calls.mdb"));
        if (!CallerLog::CreateDatabase(log, QStringLiteral("User")))
            return {};
        w.state().Data1DatabaseName = log;
        return log;
    }

    // "&On", and the Pod asked for its lines' states.
    bool linkUp()
    {
        w.PortOn_Click();
        return pod.waitForReceived("Q09", 1, Wait);
    }

    PodsimProcess pod;
    QString device;
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d{w};
};

} // namespace

class DirectLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void onQueriesTheLinesAndShowsTheirReports();
    void silentPodFailsAndALateReplyCounts();
    void firstCharacterLateAndTheRestLaterStillLinks();
    void replyWithoutTheMarkerLinksUnscanned();
    void missingDevice();
    void onWhileOpenDoesNothing();
    void portChoiceWhileClosedOnlyMarks();
    void portChoiceEndsTheTcpLink();
    void offInsideTheExchangeStopsTheQueries();
    void twentyLinesStillQueryTen();
    void callTimesAndTheLogRow();
    void failingLogStillEndsTheCalls();
    void lockedLogKeepsTheCallsUntilItIsFree_data();
    void lockedLogKeepsTheCallsUntilItIsFree();
    void exitTellsTheCallsALockedLogDidNotTake();
    void automaticDataEntryOnAPickUp();
    void midnightHoldTime();
    void startUpWithTheSavedDirectLink();
    void podGoesAway();
};

void DirectLinkTest::initTestCase()
{
    QVERIFY(QFileInfo(buildPath(QStringLiteral("tools/podsim/podsim"))).isExecutable());
}

void DirectLinkTest::onQueriesTheLinesAndShowsTheirReports()
{
    DirectConsole c;
    QVERIFY(!c.device.isEmpty());
    Cuebird &w = c.w;
    w.Off_Click();
    QVERIFY(w.Off->isChecked() && !w.PortOn->isChecked());

    w.PortOn_Click();
    QVERIFY(w.Comm1->portOpen());
    QVERIFY(w.PortOn->isChecked() && !w.Off->isChecked());
    QVERIFY(c.pod.waitForReceived("Q09", 1, Wait));
    QCOMPARE(c.pod.received(), QByteArrayList{"M"} + TenQueries);

    // Line 3 rings: row 2, yellow icons on both keys, blinking.
    c.pod.command("state 3 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'R', Wait);
    QCOMPARE(c.d.icon1(2), 3);
    QCOMPARE(c.d.icon2(2), 3);
    QVERIFY(w.Timer5->isActive());
    QCOMPARE(w.state().LineTimerOn.at(2), qint16(1));
    QCOMPARE(w.state().LineStart.at(2), QByteArray("10:00:00"));

    // Its hybrid-1 key, clicked: the Pod gets "N02" and reports the line on the air.
    QVERIFY(w.OnKappa1(2)->isVisible() && w.OnKappa1(2)->isEnabled());
    c.pod.clearReceived();
    c.h.click(w.OnKappa1(2));
    QVERIFY(c.pod.waitForReceived("N02", 1, Wait));
    QCOMPARE(c.pod.received(), QByteArrayList{"N02"});
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'N', Wait);
    QCOMPARE(w.LineStatus(2)->caption(), QStringLiteral("On Air"));
    QCOMPARE(c.d.band(2), QStringLiteral("red"));
    QCOMPARE(c.d.icon1(2), 1);
    QCOMPARE(c.d.icon2(2), 0);
    QCOMPARE(w.state().CallerRecord.at(2).Time_Placed_On_Air, QByteArray("10:00:00 AM"));
}

void DirectLinkTest::silentPodFailsAndALateReplyCounts()
{
    DirectConsole c({QStringLiteral("--silent")});
    Cuebird &w = c.w;
    QElapsedTimer clock;
    clock.start();
    w.PortOn_Click();
    QVERIFY(clock.elapsed() >= 3000);
    QCOMPARE(shownMessage(w), NoReply);
    QCOMPARE(c.pod.received(), QByteArrayList{"M"});
    // The port stays open and the marks as they were; the flag stays raised.
    QVERIFY(w.Comm1->portOpen());
    QVERIFY(w.PortOn->isChecked() && !w.Off->isChecked());
    QVERIFY(w.state().WaitingForMonitor);

    // The late reply is taken as the handshake; the reports after it are scanned.
    c.pod.command("send Pod: Line monitor ON");
    QTRY_VERIFY_WITH_TIMEOUT(!w.state().WaitingForMonitor, Wait);
    c.pod.command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'R', Wait);
}

void DirectLinkTest::firstCharacterLateAndTheRestLaterStillLinks()
{
    QTemporaryDir controlDir;
    const QString control = controlDir.filePath(QStringLiteral("pod"));
    DirectConsole c({QStringLiteral("--silent"), QStringLiteral("--control"), control});
    Cuebird &w = c.w;
    w.Off_Click();
    pid_t helper = 0;
    // The first character near the end of the three seconds, the rest four seconds later,
    // while the console reads without serving events.
    QTimer::singleShot(2700, &w, [&] {
        c.pod.command("send P");
        helper = commandLater(control, 4000, "send od: Line monitor ON");
    });
    QElapsedTimer clock;
    clock.start();
    w.PortOn_Click();
    QVERIFY(helper > 0);
    waitpid(helper, nullptr, 0);
    QVERIFY(clock.elapsed() >= 6000);
    QVERIFY(w.PortOn->isChecked() && !w.Off->isChecked());
    QCOMPARE(shownMessage(w), QString());
    QVERIFY(c.pod.waitForReceived("Q09", 1, Wait));
    QCOMPARE(c.pod.received(), QByteArrayList{"M"} + TenQueries);
}

void DirectLinkTest::replyWithoutTheMarkerLinksUnscanned()
{
    DirectConsole c({QStringLiteral("--silent")});
    Cuebird &w = c.w;
    w.Off_Click();
    QTimer::singleShot(300, &w, [&] { c.pod.command("send Hello R03"); });
    QElapsedTimer clock;
    clock.start();
    w.PortOn_Click();
    QVERIFY(clock.elapsed() >= 5000);
    QVERIFY(w.PortOn->isChecked());
    QVERIFY(c.pod.waitForReceived("Q09", 1, Wait));
    // None of the reply was taken as a report.
    QCOMPARE(w.state().LineStatusChar.at(3), '\0');
    QCOMPARE(w.DirectRxBuffer(), QByteArray());
}

void DirectLinkTest::missingDevice()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    qputenv("COM1", h.path(QStringLiteral("no-such-device")).toLocal8Bit());
    w.PortOn_Click();
    qunsetenv("COM1");
    QCOMPARE(shownMessage(w), QStringLiteral("Could Not Open Port"));
    QVERIFY(w.Off->isChecked() && !w.PortOn->isChecked());
    QVERIFY(!w.Comm1->portOpen());
}

void DirectLinkTest::onWhileOpenDoesNothing()
{
    DirectConsole c;
    Cuebird &w = c.w;
    QVERIFY(c.linkUp());
    c.pod.clearReceived();
    w.Off->setChecked(true);
    w.PortOn_Click();
    QVERIFY(w.Off->isChecked());
    QTest::qWait(300);
    QCOMPARE(c.pod.received(), QByteArrayList());
}

void DirectLinkTest::portChoiceWhileClosedOnlyMarks()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const bool on = w.PortOn->isChecked();
    w.Com3_Click();
    QVERIFY(w.Com3->isChecked());
    QVERIFY(!w.Com1->isChecked() && !w.Com2->isChecked() && !w.Com4->isChecked());
    QCOMPARE(w.Comm1->commPort(), 3);
    QVERIFY(!w.Comm1->portOpen());
    QCOMPARE(w.PortOn->isChecked(), on);
    QVERIFY(!w.RemoteCom3->isEnabled());
    QVERIFY(w.RemoteCom1->isEnabled() && w.RemoteCom2->isEnabled() && w.RemoteCom4->isEnabled());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    // A busy pointer the window had before the choice is its pointer again after it.
    w.setCursor(Qt::WaitCursor);
    w.Com3_Click();
    QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
    w.unsetCursor();
    // "Com &1" after it: the switch console gets its COM3 back.
    w.Com1_Click();
    QVERIFY(!w.RemoteCom1->isEnabled());
    QVERIFY(w.RemoteCom3->isEnabled());
}

void DirectLinkTest::portChoiceEndsTheTcpLink()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket *far = connectLoopback(w, server);
    QVERIFY(far);
    w.WinsockMenu->setChecked(true);
    w.Com1->setChecked(false);
    w.Com2_Click();
    QCOMPARE(w.Winsock1->state(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(far->state(), QAbstractSocket::UnconnectedState, Wait);
    QVERIFY(!w.WinsockMenu->isChecked() && !w.NetworkConnectionOption->isChecked());
    QVERIFY(w.Com2->isChecked());
    // The Pod's port, closed by the server link, stays closed until "&On".
    QVERIFY(!w.Comm1->portOpen());
    QCOMPARE(w.Comm1->commPort(), 2);
}

void DirectLinkTest::offInsideTheExchangeStopsTheQueries()
{
    DirectConsole c;
    Cuebird &w = c.w;
    w.Off_Click();
    // "O&ff" as soon as the Pod has answered: inside the exchange's waits.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!w.state().WaitingForMonitor) {
            poll.stop();
            w.Off_Click();
        }
    });
    QTimer::singleShot(0, &w, [&] { poll.start(); });
    w.PortOn_Click();
    QVERIFY(!poll.isActive());
    QVERIFY(w.Off->isChecked() && !w.PortOn->isChecked());
    QVERIFY(!w.Comm1->portOpen());
    QTest::qWait(1500);
    QCOMPARE(c.pod.received(), QByteArrayList{"M"});
}

void DirectLinkTest::twentyLinesStillQueryTen()
{
    DirectConsole c;
    Cuebird &w = c.w;
    // A server link earlier in the run left twenty lines.
    w.state().NumLines = 20;
    w.state().resizeLineArrays(20);
    QVERIFY(c.linkUp());
    QTest::qWait(300);
    QCOMPARE(c.pod.received(), QByteArrayList{"M"} + TenQueries);
}

namespace {

QList<QStringList> logRows(const QString &path)
{
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("r"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT * FROM \"Caller Records\""));
            while (q.next()) {
                QStringList row;
                for (int k = 0; k < 14; ++k)
                    row << q.value(k).toString();
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("r"));
    return rows;
}

// A caller screened on row `i`, as the caller-data window stores it.
void screen(Cuebird &w, int i, const QByteArray &name)
{
    CallerRecordData &r = w.state().CallerRecord[i];
    r.Name = name;
    r.City = "Springfield";
    r.setStation("WXYZ");
    r.setGender("Male");
    r.setUser("gold");
    w.LineName(i)->setCaption(QString::fromLatin1(name));
    w.LineCity(i)->setCaption(QStringLiteral("Springfield"));
}

} // namespace

void DirectLinkTest::callTimesAndTheLogRow()
{
    DirectConsole c;
    Cuebird &w = c.w;
    const QString log = c.callerLog();
    QVERIFY(!log.isEmpty());
    QVERIFY(c.linkUp());
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(9), ' ', Wait);

    c.pod.command("state 2 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'R', Wait);
    c.d.at(10, 2, 0);
    c.pod.command("state 2 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'S', Wait);
    QCOMPARE(w.LineStatus(1)->caption(), QStringLiteral("Ready"));
    screen(w, 1, "Al");
    // S then N: the hold time from ready to on air.
    c.d.at(10, 5, 30);
    c.pod.command("state 2 N");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'N', Wait);
    QCOMPARE(w.state().CallerRecord.at(1).Time_On_Hold, QByteArray("00:03:30"));
    // N then C: stamped again, the hold time again from the ready time.
    c.d.at(10, 6, 0);
    c.pod.command("state 2 C");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'C', Wait);
    QCOMPARE(w.state().CallerRecord.at(1).Time_Placed_On_Air, QByteArray("10:06:00 AM"));
    QCOMPARE(w.state().CallerRecord.at(1).Time_On_Hold, QByteArray("00:04:00"));
    // C then F: the air time, the log row, the row emptied.
    c.d.at(10, 16, 0);
    c.pod.command("state 2 F");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), ' ', Wait);
    const QList<QStringList> rows = logRows(log);
    QCOMPARE(rows.size(), 1);
    const QStringList expected = {"Al",         "",
                                  "Springfield", "",
                                  "",           "",
                                  "",           "WXYZ      ",
                                  "Male  ",     "1/5/2026",
                                  "00:04:00",   "10:06:00 AM",
                                  "00:10:00",   QStringLiteral("gold").leftJustified(100)};
    QCOMPARE(rows.first(), expected);
    QCOMPARE(w.LineName(1)->caption(), QString());
    QCOMPARE(w.LineStatus(1)->caption(), QString());
    QCOMPARE(c.d.band(1), QStringLiteral("white"));
    QVERIFY(!w.state().CallerRecord.at(1).holdsData());

    // A repeated "F" finds the record empty: no second row.
    c.pod.command("state 2 F");
    QTest::qWait(500);
    QCOMPARE(logRows(log).size(), 1);

    // A call taken elsewhere is logged with today's date too.
    screen(w, 6, "Cy");
    c.pod.command("state 7 E");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(6), 'E', Wait);
    QCOMPARE(logRows(log).size(), 2);
    QCOMPARE(logRows(log).at(1).at(0), QStringLiteral("Cy"));
    QCOMPARE(logRows(log).at(1).at(9), QStringLiteral("1/5/2026"));
    QVERIFY(!w.state().CallerRecord.at(6).holdsData());

    // The next-call row: "B" removes the mark, "R" only lowers the fixed flag.
    w.state().NextCallLine = 4;
    w.state().NextCallFixed = true;
    c.pod.command("state 5 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(4), 'R', Wait);
    QCOMPARE(w.state().NextCallLine, qint16(4));
    QVERIFY(!w.state().NextCallFixed);
    w.state().NextCallFixed = true;
    c.pod.command("state 5 B");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(4), 'B', Wait);
    QCOMPARE(w.state().NextCallLine, qint16(-1));
    QVERIFY(!w.state().NextCallFixed);
    QCOMPARE(w.LineStatus(4)->caption(), QStringLiteral("Set Busy"));
    QCOMPARE(c.d.icon1(4), 4);
}

void DirectLinkTest::failingLogStillEndsTheCalls()
{
    DirectConsole c;
    Cuebird &w = c.w;
    c.h.recordTraces();
    // A caller log that went away.
    w.state().Data1DatabaseName = c.h.path(QStringLiteral("gone.mdb"));
    QVERIFY(c.linkUp());
    c.pod.command("send S00S01");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'S', Wait);
    screen(w, 0, "Al");
    screen(w, 1, "Bo");
    c.pod.command("send F00F01");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), ' ', Wait);
    QCOMPARE(w.state().LineStatusChar.at(0), ' ');
    for (int i : {0, 1}) {
        QVERIFY(!w.state().CallerRecord.at(i).holdsData());
        QCOMPARE(w.LineName(i)->caption(), QString());
        QCOMPARE(w.LineStatus(i)->caption(), QString());
    }
    QCOMPARE(w.DirectRxBuffer(), QByteArray());
    // Both calls are kept for the log; the second waits behind the first without a try of
    // its own.
    QCOMPARE(w.callerLogBacklog().waiting(w.state().Data1DatabaseName), 2);
    int failures = 0;
    for (const QString &t : c.h.traces())
        failures += t.startsWith(QStringLiteral("Cuebird_WriteCallerLogEntry Error - ")) ? 1 : 0;
    QCOMPARE(failures, 1);
}

namespace {

// Another program holding the caller log locked: the sqlite3 shell inside a transaction it
// keeps open until release().
struct LogLock {
    QProcess shell;
    QByteArray said;

    bool hold(const QString &path)
    {
        shell.start(QStringLiteral("sqlite3"), {path});
        if (!shell.waitForStarted(Wait))
            return false;
        shell.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        return QTest::qWaitFor(
            [&] {
                said += shell.readAllStandardOutput();
                return said.contains("held");
            },
            Wait);
    }
    bool release()
    {
        shell.write("COMMIT;\n");
        shell.closeWriteChannel();
        return shell.waitForFinished(Wait) && shell.exitCode() == 0;
    }
    ~LogLock()
    {
        if (shell.state() != QProcess::NotRunning) {
            shell.kill();
            shell.waitForFinished(Wait);
        }
    }
};

QString lockedMessage(const QString &log)
{
    return QStringLiteral("The caller log %1 is locked by another program. 1 call is kept and "
                          "written to it once it is free.")
        .arg(log);
}

} // namespace

// Three calls end while another program holds the caller log locked: the rows go free at
// once, the user is told once, and the calls are written, in the order they ended, as soon as
// the lock is let go.
void DirectLinkTest::lockedLogKeepsTheCallsUntilItIsFree_data()
{
    // The journal the file has when the lock is taken: a lock in rollback mode keeps readers
    // out too.
    QTest::addColumn<QString>("journal");
    QTest::newRow("write-ahead log") << QStringLiteral("WAL");
    QTest::newRow("rollback journal") << QStringLiteral("DELETE");
}

void DirectLinkTest::lockedLogKeepsTheCallsUntilItIsFree()
{
    QFETCH(QString, journal);
    DirectConsole c;
    Cuebird &w = c.w;
    c.h.recordTraces();
    const QString log = c.callerLog();
    QVERIFY(!log.isEmpty());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        db.setDatabaseName(log);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().toUpper(), journal);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    QVERIFY(c.linkUp());
    c.pod.command("send S00S01S02");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'S', Wait);
    screen(w, 0, "Al");
    screen(w, 1, "Bo");
    screen(w, 2, "Cy");

    LogLock lock;
    QVERIFY(lock.hold(log));
    c.pod.command("send F00");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(w), lockedMessage(log), Wait);
    c.h.click(w.messageBox()->OKButton);
    QVERIFY(!w.state().MessageBoxUp);
    c.pod.command("send F01F02");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), ' ', Wait);
    QCOMPARE(w.state().LineStatusChar.at(1), ' ');
    for (int i : {0, 1, 2}) {
        QVERIFY(!w.state().CallerRecord.at(i).holdsData());
        QCOMPARE(w.LineName(i)->caption(), QString());
    }
    // Told once; the calls behind the first did not wait for the lock again.
    QVERIFY(!w.state().MessageBoxUp);
    QCOMPARE(w.callerLogBacklog().waiting(log), 3);
    int failures = 0;
    for (const QString &t : c.h.traces())
        failures += t.startsWith(QStringLiteral("Cuebird_WriteCallerLogEntry Error - ")) ? 1 : 0;
    QCOMPARE(failures, 1);

    QVERIFY(lock.release());
    QTRY_COMPARE_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), true, Wait);
    const QList<QStringList> rows = logRows(log);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(0), QStringLiteral("Al"));
    QCOMPARE(rows.at(1).at(0), QStringLiteral("Bo"));
    QCOMPARE(rows.at(2).at(0), QStringLiteral("Cy"));
    QVERIFY(w.callerLogBacklog().isEmpty());
    QVERIFY(!w.state().MessageBoxUp);

    // A later call goes straight in.
    c.pod.command("send S03");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'S', Wait);
    screen(w, 3, "Di");
    c.pod.command("send F03");
    QTRY_COMPARE_WITH_TIMEOUT(logRows(log).size(), 4, Wait);
}

// The console ends while calls still wait for a locked caller log: the user is told before
// the window goes.
void DirectLinkTest::exitTellsTheCallsALockedLogDidNotTake()
{
    DirectConsole c;
    Cuebird &w = c.w;
    const QString log = c.callerLog();
    QVERIFY(!log.isEmpty());
    QVERIFY(c.linkUp());
    c.pod.command("send S04S05");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(5), 'S', Wait);
    screen(w, 4, "Ed");
    screen(w, 5, "Flo");
    LogLock lock;
    QVERIFY(lock.hold(log));
    c.pod.command("send F04F05");
    QTRY_COMPARE_WITH_TIMEOUT(w.callerLogBacklog().waiting(log), 2, Wait);

    qsizetype toldBeforeTheEnd = -1;
    w.setEndProgram([&] { toldBeforeTheEnd = c.h.prompter().questions().size(); });
    w.ExitMenu_Click();
    QVERIFY(w.ended());
    QCOMPARE(w.exitStatus(), 1);
    QCOMPARE(toldBeforeTheEnd, 1);
    const QString told = c.h.prompter().questions().constFirst().text;
    QVERIFY2(told.startsWith(QStringLiteral("2 calls could not be written to the caller log %1, "
                                            "which another program still holds locked.")
                                 .arg(log)),
             qPrintable(told));
    QVERIFY(lock.release());
    QCOMPARE(logRows(log).size(), 0);
}

void DirectLinkTest::automaticDataEntryOnAPickUp()
{
    DirectConsole c;
    Cuebird &w = c.w;
    w.AutoDataEntry->setChecked(true);
    QVERIFY(c.linkUp());
    // The opener sets the row the caller-data window edits, then opens it.
    const auto report = [&](const QByteArray &command, char letter) {
        w.state().DataEntryLine = 9;
        if (Form4 *form = w.form4())
            form->hide();
        c.pod.command(command);
        return QTest::qWaitFor([&] { return w.state().LineStatusChar.at(2) == letter; }, Wait);
    };
    const auto opened = [&] {
        return w.state().DataEntryLine == 2 &&
               shownForm4Caption(w) == QLatin1String("Caller Data - Line 3");
    };
    const auto closed = [&] {
        return w.state().DataEntryLine == 9 && shownForm4Caption(w).isEmpty();
    };
    // R then P: opened, in talent mode too.
    QVERIFY(report("state 3 R", 'R'));
    QVERIFY(report("state 3 P", 'P'));
    QVERIFY(opened());
    // H then O: only in producer mode.
    QVERIFY(report("state 3 H", 'H'));
    QVERIFY(report("state 3 O", 'O'));
    QVERIFY(closed());
    w.ScreenerMode->setChecked(true);
    w.StudioMode->setChecked(false);
    QVERIFY(report("state 3 H", 'H'));
    QVERIFY(report("state 3 O", 'O'));
    QVERIFY(opened());
    // S then P: nothing.
    QVERIFY(report("state 3 S", 'S'));
    QVERIFY(report("state 3 P", 'P'));
    QVERIFY(closed());
    // Without the option: nothing.
    w.AutoDataEntry->setChecked(false);
    QVERIFY(report("state 3 R", 'R'));
    QVERIFY(report("state 3 P", 'P'));
    QVERIFY(closed());
}

void DirectLinkTest::midnightHoldTime()
{
    DirectConsole c;
    Cuebird &w = c.w;
    QVERIFY(c.linkUp());
    c.d.at(23, 59, 0);
    c.pod.command("state 1 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'S', Wait);
    c.d.at(0, 1, 30);
    c.pod.command("state 1 N");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'N', Wait);
    QCOMPARE(w.state().CallerRecord.at(0).Time_On_Hold, QByteArray("00:02:30"));
    c.d.at(0, 11, 30);
    c.pod.command("state 1 H");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'H', Wait);
    QCOMPARE(w.LineStatus(0)->caption(), QStringLiteral("Held"));
    QCOMPARE(w.LineTime(0)->caption(), QString());
    QCOMPARE(w.state().LineTimerOn.at(0), qint16(0));
    QCOMPARE(c.d.icon1(0), 2);
}

void DirectLinkTest::startUpWithTheSavedDirectLink()
{
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    ShellConsole console;
    ShellConsole::setComDevice(2, device);
    SettingsRecord r = ShellConsole::tcpRecord(2001);
    r.LinkChoice = 2;
    r.PortOnFlag = 1;
    r.RemotePort = 4;
    r.RemoteOnFlag = 0;
    console.writeSettings(r);
    Cuebird &w = console.load();
    // "Com &2" only sets the port, "&On" runs the exchange, and the start-up runs it once more.
    QVERIFY(pod.waitForReceived("Q09", 2, Wait));
    QCOMPARE(pod.received(), QByteArrayList{"M"} + TenQueries + QByteArrayList{"M"} + TenQueries);
    QVERIFY(w.Com2->isChecked() && w.PortOn->isChecked() && !w.Off->isChecked());
    QVERIFY(w.Comm1->portOpen());
    QCOMPARE(w.Comm1->commPort(), 2);
    QVERIFY(!w.RemoteCom2->isEnabled() && w.RemoteCom4->isEnabled());
    QVERIFY(w.RemoteCom4->isChecked() && w.RemoteOff->isChecked());
    QCOMPARE(console.message(), QString());
    // The start-up went on to its end: the reports of the Pod reach the rows.
    pod.command("state 1 R");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(0), 'R', Wait);
}

void DirectLinkTest::podGoesAway()
{
    auto pod = std::make_unique<PodsimProcess>();
    const QString device = pod->start();
    QVERIFY(!device.isEmpty());
    qputenv("COM1", device.toLocal8Bit());
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.recordTraces();
    w.PortOn_Click();
    qunsetenv("COM1");
    QVERIFY(pod->waitForReceived("Q09", 1, Wait));
    pod.reset();
    // The port is closed at the device's first failure, traced once; the marks stay.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Comm1->portOpen(), Wait);
    int failures = 0;
    for (const QString &t : h.traces())
        failures +=
            t.startsWith(QStringLiteral("Cuebird_Comm1_OnComm Error - Serial port COM1 failed"));
    QCOMPARE(failures, 1);
    QVERIFY(w.PortOn->isChecked());
    // The user is told, naming the port.
    QCOMPARE(shownMessage(w), QStringLiteral("Lost contact with the Korval Interface Box on "
                                             "COM1!  Check cables and settings!"));
}

QTEST_MAIN(DirectLinkTest)
#include "tst_directlink.moc"
