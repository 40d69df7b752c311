// The built console's own windows on a real window system (Xvfb, driven with xdotool's real key
// presses and clicks): kept calls behind a lock file that nobody holds are logged at the start
// and the user told in the message window, once; the message that the user has no studio group
// holds every window of the console, takes no letter key, and Enter ends the program with
// nothing saved.
#include "common/commandpacket.h"
#include "console/data/backlogfile.h"
#include "console/data/callerlog.h"
#include "console/shell/settingsrecord.h"
#include "platform/database.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/processsignal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Wait = 60000;

// A display of the test's own: Xvfb on the first free display number, ended with the test. It
// is never reset: a server resets as its last client goes, and a console that connects
// meanwhile (one started right after another ended) is turned away.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(10000);
    }

    bool start()
    {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
        if (!m_xvfb.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(Wait);
        while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running &&
               !deadline.hasExpired())
            m_xvfb.waitForReadyRead(500);
        const QByteArray number = m_xvfb.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    QString name() const { return m_name; }

    // What a tool of the window system prints, run on this display.
    QString run(const QString &program, const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        if (!tool.waitForFinished(30000))
            tool.kill();
        tool.waitForFinished(5000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    // The visible windows of process `pid` whose title matches `title` (the window system's own
    // search matches the icon's name too, which the main window keeps from its first title).
    QStringList windows(qint64 pid, const QString &title) const
    {
        const QRegularExpression pattern(title);
        QStringList found;
        const QStringList all =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(pid), QStringLiteral("--name"), title})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &window : all) {
            QString name =
                run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
            name.chop(1);
            if (pattern.match(name).hasMatch())
                found << window;
        }
        return found;
    }

    // The console's message windows ("Cuebird", taller than its About box) that are visible.
    QStringList messageWindows(qint64 pid) const
    {
        QStringList found;
        for (const QString &window : windows(pid, QStringLiteral("^Cuebird$"))) {
            static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
            const QRegularExpressionMatch match = size.match(
                run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}));
            if (match.hasMatch() && match.captured(2).toInt() > 120)
                found << window;
        }
        return found;
    }

    void xdotool(const QStringList &arguments) const { run(QStringLiteral("xdotool"), arguments); }

    // The time of the last key press or click the program has taken in `window` (the
    // window system's own record, which the program brings up to date as it reads each one).
    QString userTime(const QString &window) const
    {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_USER_TIME")})
            .trimmed();
    }

    // Presses Shift in `window` and waits until its program has read it, twice: every key and
    // click sent before has been handled by then (or the window is gone).
    bool settle(const QString &window) const
    {
        for (int round = 0; round < 2; ++round) {
            const QString before = userTime(window);
            xdotool({QStringLiteral("windowfocus"), window, QStringLiteral("key"),
                     QStringLiteral("shift")});
            if (!QTest::qWaitFor([&] { return userTime(window) != before; }, Wait))
                return false;
        }
        return true;
    }

private:
    QProcess m_xvfb;
    QString m_name;
};

// The built console in `dir` on `display`, linked to nothing but what Writ.inf names.
class ConsoleProcess {
public:
    ~ConsoleProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        signalProcess(m_process, SIGKILL);
        m_process.waitForFinished(10000);
    }

    bool start(const QString &dir, const VirtualDisplay &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("LH_PROMPT_LOG"),
                   m_runtime.filePath(QStringLiteral("prompts.log")));
        for (int n = 1; n <= 4; ++n)
            env.insert(QStringLiteral("COM%1").arg(n),
                       QDir(dir).filePath(QStringLiteral("no-COM%1").arg(n)));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(dir);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(buildPath(QStringLiteral("console/cuebird")), {});
        return m_process.waitForStarted(10000);
    }

    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    // SIGTERM, and the end it brings.
    bool stop()
    {
        signalProcess(m_process, SIGTERM);
        return m_process.waitForFinished(Wait);
    }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
};

bool writeSettings(const QString &dir, quint16 port)
{
    SettingsRecord r = ShellConsole::tcpRecord(port);
    r.UserName = "kim";
    return writeAll(QDir(dir).filePath(QStringLiteral("Writ.inf")), encodeSettingsRecord(r));
}

QStringList callerNames(const QString &log)
{
    QStringList names;
    Database db = Database::open(log);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"Caller Name\" FROM \"Caller Records\""));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

CommandPacket firstUnblocked(quint8 group)
{
    CommandPacket packet;
    packet.setKind(PacketKind::FirstUnblockedReply);
    packet.GroupNo = group;
    return packet;
}

} // namespace

class ShellWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptCallsBehindALockNobodyHolds_data();
    void keptCallsBehindALockNobodyHolds();
    void noGroupMessageHoldsEveryWindow();
};

// A call kept by an earlier run beside a lock file that is empty, holds no lock, or is a second
// name of another user's file: the start logs the call and says so in the message window, the
// other user's file stays as it was, and a second start in the folder logs nothing again and
// moves nothing more aside.
void ShellWindowsTest::keptCallsBehindALockNobodyHolds_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("no lock") << QByteArray("{\"not\": \"a lock\"}\n");
    QTest::newRow("another user's file") << QByteArray("link");
}

void ShellWindowsTest::keptCallsBehindALockNobodyHolds()
{
    QFETCH(QByteArray, lock);
    if (lock == "link" && ::geteuid() != 0)
        QSKIP("Only root makes a file another user's here.");
    VirtualDisplay display;
    QVERIFY(display.start());
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("CallerLog.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    {
        CallerLogEntry entry;
        entry.CallerName = "Kept Caller";
        entry.User = QByteArray(100, ' ');
        BacklogFile earlier;
        earlier.claim(dir.path());
        QVERIFY(earlier.save({{log, entry, 1}}, nullptr));
    }
    const QString lockPath = BacklogFile::pathIn(dir.path()) + QStringLiteral(".lock");
    const QString theirs = dir.filePath(QStringLiteral("theirs.txt"));
    const QByteArray theirBytes = "another user's words\n";
    if (lock == "link") {
        QVERIFY(writeAll(theirs, theirBytes));
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        QCOMPARE(
            ::link(QFile::encodeName(theirs).constData(), QFile::encodeName(lockPath).constData()),
            0);
    } else {
        QVERIFY(writeAll(lockPath, lock));
    }

    for (int start = 1; start <= 2; ++start) {
        // A server of its own for each start, which takes one console.
        CaptureServer server;
        server.listen();
        QVERIFY(writeSettings(dir.path(), server.port()));
        ConsoleProcess console;
        QVERIFY(console.start(dir.path(), display));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !display.windows(console.pid(), QStringLiteral("^Cuebird - ")).isEmpty();
            },
            Wait));
        // The first start says so in the message window.
        if (start == 1)
            QVERIFY(QTest::qWaitFor(
                [&] { return !display.messageWindows(console.pid()).isEmpty(); }, Wait));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(BacklogFile::pathIn(dir.path())), Wait);
        QCOMPARE(callerNames(log), QStringList{QStringLiteral("Kept Caller")});
        QVERIFY(console.stop());
    }
    QVERIFY(QFile::exists(lockPath + QStringLiteral(".unreadable")));
    QVERIFY(!QFile::exists(lockPath + QStringLiteral(".unreadable-2")));
    if (lock == "link") {
        QCOMPARE(readAll(theirs), theirBytes);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(theirs).constData(), &status), 0);
        QCOMPARE(status.st_uid, uid_t(65534));
    }
}

// "No Studio Group Available for this user!" over a message window and the login window: a click
// in either, and Alt+O in it or in the main window, do nothing while it shows (a click on a
// message window's button and F7 in the main window acted before it came); Enter presses its
// button and the program ends at once, with nothing saved or sent.
void ShellWindowsTest::noGroupMessageHoldsEveryWindow()
{
    VirtualDisplay display;
    QVERIFY(display.start());
    CaptureServer server;
    server.listen();
    QTemporaryDir dir;
    QVERIFY(writeSettings(dir.path(), server.port()));
    const QByteArray settings = readAll(dir.filePath(QStringLiteral("Writ.inf")));
    ConsoleProcess console;
    QVERIFY(console.start(dir.path(), display));
    const qint64 pid = console.pid();
    QVERIFY(server.waitForPacket(PacketKind::PasswordARequest, Wait));
    QStringList mains;
    QVERIFY(QTest::qWaitFor(
        [&] { return !(mains = display.windows(pid, QStringLiteral("^Cuebird - "))).isEmpty(); },
        Wait));
    const QString main = mains.constFirst();

    // Before: a click on a message window's button closes it; F7 in the main window opens the
    // login window.
    const auto showMessageWindow = [&] {
        server.send(firstUnblocked(0));
        QStringList shown;
        if (!QTest::qWaitFor([&] { return !(shown = display.messageWindows(pid)).isEmpty(); },
                             Wait))
            return QString();
        return shown.constFirst();
    };
    // The button of a message window, in pixels of its client area.
    const QStringList okButton = {QStringLiteral("160"), QStringLiteral("125")};
    const auto click = [&](const QString &window, const QStringList &at) {
        display.xdotool(
            QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), window} + at +
            QStringList{QStringLiteral("click"), QStringLiteral("1")});
    };
    QString message = showMessageWindow();
    QVERIFY(!message.isEmpty());
    click(message, okButton);
    QVERIFY(QTest::qWaitFor([&] { return display.messageWindows(pid).isEmpty(); }, Wait));
    message = showMessageWindow();
    QVERIFY(!message.isEmpty());
    display.xdotool(
        {QStringLiteral("windowfocus"), main, QStringLiteral("key"), QStringLiteral("F7")});
    QStringList logins;
    QVERIFY(QTest::qWaitFor(
        [&] { return !(logins = display.windows(pid, QStringLiteral("^Login$"))).isEmpty(); },
        Wait));
    const QString login = logins.constFirst();

    server.clear();
    server.send(firstUnblocked(255));
    QString noGroup;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &window : display.messageWindows(pid)) {
                if (window != message)
                    noGroup = window;
            }
            return !noGroup.isEmpty();
        },
        Wait));

    // While it shows: the message window's button, the login window's "&OK", Alt+O in the
    // message and in the main window. The message window and the login window are moved clear
    // of it first, so that the clicks land on them.
    display.xdotool(
        {QStringLiteral("windowmove"), message, QStringLiteral("700"), QStringLiteral("600")});
    display.xdotool(
        {QStringLiteral("windowmove"), login, QStringLiteral("700"), QStringLiteral("100")});
    click(message, okButton);
    click(login, {QStringLiteral("128"), QStringLiteral("94")});
    for (const QString &window : {noGroup, main})
        display.xdotool({QStringLiteral("windowfocus"), window, QStringLiteral("key"),
                         QStringLiteral("alt+o")});
    QVERIFY(display.settle(noGroup));
    QCOMPARE(console.process().state(), QProcess::Running);
    QVERIFY(display.messageWindows(pid).contains(noGroup));
    QVERIFY(display.messageWindows(pid).contains(message));
    QCOMPARE(display.windows(pid, QStringLiteral("^Login$")), QStringList{login});
    QVERIFY(server.all(PacketKind::PasswordARequest).isEmpty());

    // Enter presses its button: the program ends at once, without its exit.
    display.xdotool(
        {QStringLiteral("windowfocus"), noGroup, QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(console.process().waitForFinished(Wait));
    QCOMPARE(console.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.process().exitCode(), 0);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("Writ.inf"))), settings);
    QVERIFY(server.all(PacketKind::StudioUnregister).isEmpty());
    QVERIFY(server.all(PacketKind::UserProfileSave).isEmpty());
}

QTEST_MAIN(ShellWindowsTest)
#include "tst_shellwindows.moc"
