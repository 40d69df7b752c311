/*
 * Builds a station directory, runs the server program on it as a child process, and helps tests
 * act as the consoles linked to it. start() writes the demo configuration, lets linkseed fill the
 * databases, brings up both Pod simulators and ends in launch(), which restart() uses again on the
 * same directory, port and Pods. The setters only store values that start() or launch() reads, so
 * they must be called first. The free functions cover the console side: the packets of a second
 * console, stored profiles, typed caller data and the caller log.
 */
#include "tests/console/linksupport/linkserver.h"
#include "tests/support/processsignal.h"

#include "console/data/callerlog.h"
#include "console/data/form4.h"
#include "console/shell/cuebird.h"
#include "platform/database.h"

#include <QLineEdit>
#include <QSqlQuery>

#include <QTest>

#include <signal.h>

// Each field ends in \x02, and the literal is split after each one because a hex escape takes in
// all hex digits that follow: "\x02Al" in one piece would be read as the byte 2A and an "l".
const QByteArray AlsCallerData = "OtherDesk\x02"
                                 "Al\x02"
                                 "1 Main St\x02"
                                 "Springfield\x02"
                                 "IL\x02"
                                 "62701\x02"
                                 "555-0100\x02"
                                 "WXYZ\x02"
                                 "M\x02"
                                 "Long time\x02"
                                 "VIP\x02";

// Registers only after the login reply has come. True means that both replies arrived; what they
// say is not looked at.
bool joinStudio(TcpConsole &console, quint16 port, quint8 group)
{
    if (!console.connectTo(port))
        return false;
    console.send(request(PacketKind::PasswordARequest, group));
    if (!console.take(PacketKind::PasswordAReply))
        return false;
    console.send(request(PacketKind::StudioRegister, group));
    return console.take(PacketKind::StudioStatusReply).has_value();
}

UserProfileValues profilePreferring(int group)
{
    UserProfileValues v;
    v.setFlag(ProfileFlag::WinsockMenu, true);
    v.setFlag(ProfileFlag::StudioMode, true);
    v.FormHeight = 6970;
    v.FormWidth = 9420;
    v.StudioGroup = qint16(group);
    v.Group = qint16(group);
    v.Warning1 = 30;
    v.Warning2 = 10;
    v.FontName = "MS Sans Serif";
    v.FontSize = 8;
    return v;
}

// buildUserProfile() puts the name first and ends it with \x03, so the cut falls after the first
// \x03: of "Al\x03rest" only "rest" stays.
QByteArray storedProfile(const QByteArray &name, const UserProfileValues &values)
{
    const QByteArray whole = buildUserProfile(name, values, 10);
    return whole.mid(whole.indexOf('\x03') + 1);
}

LinkServer::LinkServer() = default;

LinkServer::~LinkServer()
{
    // A child still stopped by pause() is continued before it is killed; both calls do nothing
    // when no process runs.
    resume();
    kill();
}

bool LinkServer::start(bool passwordRequired, const QList<SeedAccount> &accounts)
{
    // Chosen before seeding because the port goes into the station's configuration; launch() later
    // waits on the same number.
    m_port = freeTcpPort();
    const QStringList options =
        m_eighteenLines ? QStringList{QStringLiteral("--eighteen-lines")} : QStringList{};
    // Has to come before linkseed, which edits the studio configuration already in the directory.
    if (!seedDemoStation(m_dir.path(), m_port, passwordRequired, options))
        return false;
    QStringList arguments{m_dir.path()};
    // -1 means not set and passes no option, whereas 0 is passed on and makes linkseed delete the
    // studios numbered above 0.
    if (m_studioCount >= 0)
        arguments << QStringLiteral("--studios") << QString::number(m_studioCount);
    for (int studio : std::as_const(m_hybrid2Off))
        arguments << QStringLiteral("--hybrid2-off") << QString::number(studio);
    // Rights travel as hex because they may hold any byte, even a zero, which an argument cannot
    // carry: "ZZ" becomes "5a5a". All options must stand before the accounts, since linkseed stops
    // looking for options at the first argument without "--".
    for (const SeedRights &row : std::as_const(m_rights))
        arguments << QStringLiteral("--rights") << QString::fromLatin1(row.name)
                  << QString::number(row.group) << QString::fromLatin1(row.rights.toHex());
    // An empty profile is still passed as an empty argument, because linkseed counts the accounts
    // in threes; it then stores no profile.
    for (const SeedAccount &account : accounts)
        arguments << QString::fromLatin1(account.name) << QString::fromLatin1(account.password)
                  << QString::fromLatin1(account.profile);
    QProcess users;
    users.start(buildPath(QStringLiteral("tests/console/linkseed")), arguments);
    // Also fails when linkseed could not be started at all, since waitForFinished() then returns
    // false.
    if (!users.waitForFinished(60000) || users.exitCode() != 0) {
        qWarning("linkseed: %s", users.readAllStandardError().constData());
        return false;
    }
    // Both Pods must be up before launch(), which hands their device paths to the server as COM1
    // and COM2.
    if (m_pod.start().isEmpty())
        return false;
    if (m_sharedPod.start({QStringLiteral("--type"), QStringLiteral("2")}).isEmpty())
        return false;
    return launch();
}

bool LinkServer::launch()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LH_PROMPT_LOG"), m_dir.filePath(QStringLiteral("prompts.log")));
    env.insert(QStringLiteral("COM1"), m_pod.devicePath());
    env.insert(QStringLiteral("COM2"), m_sharedPod.devicePath());
    // COM3 and COM4 get names inside the station directory, so that values inherited from the
    // tester's environment do not reach the server.
    for (int n = 3; n <= 4; ++n)
        env.insert(QStringLiteral("COM%1").arg(n),
                   m_dir.filePath(QStringLiteral("no-pod-COM%1").arg(n)));
    env.remove(QStringLiteral("LINEHUB_DIR"));
    // Applied last, so a test can replace or remove any of the variables set above.
    for (auto it = m_extraEnv.cbegin(); it != m_extraEnv.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stoppableChild(m_process);
    // The Pods live on across restarts and so do their counts. With 7 queries seen before, only
    // the 8th shows that this run of the server has reached the Pod.
    const int queriesBefore = m_pod.receivedCount("Q09");
    const int sharedQueriesBefore = m_sharedPod.receivedCount("Q09");
    m_process.start(buildPath(m_program), m_arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // Drops the text of the run before; what this run has written stays in the process's buffer
    // until output() fetches it.
    m_output.clear();
    const bool listening = waitUntilListening(m_port, 60000);
    // The server asks each Pod for lines 00 to 09 once it has opened its port.
    return listening && m_pod.waitForReceived("Q09", queriesBefore + 1, 60000) &&
           m_sharedPod.waitForReceived("Q09", sharedQueriesBefore + 1, 60000);
}

void LinkServer::tell(const QByteArray &line)
{
    m_process.write(line + '\n');
}

// Each read hands over only new bytes, so they are added to m_output and the caller gets the whole
// text since the last launch().
QByteArray LinkServer::output()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

bool LinkServer::restart()
{
    kill();
    return launch();
}

bool LinkServer::restartRapidly(int times, const QList<int> &pausesMs)
{
    // Pauses of {50, 200} and three rounds wait 50, 200 and 50 ms. With an empty list qMax() keeps
    // the remainder from dividing by zero, and each round waits the default 100 ms.
    for (int i = 0; i < times; ++i) {
        kill();
        // Runs with the environment of the last launch(); variables set since then take effect
        // only in the restart() at the end.
        m_process.start(buildPath(m_program), m_arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        // The pace of the scenario, not a wait for a result.
        QTest::qWait(pausesMs.value(i % qMax(1, int(pausesMs.size())), 100));
    }
    return restart();
}

// The server gets no chance to shut down in order. The wait matters because the same QProcess
// cannot be started again while its old process runs.
void LinkServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

void LinkServer::pause()
{
    if (m_process.state() != QProcess::NotRunning)
        signalProcess(m_process, SIGSTOP);
}

void LinkServer::resume()
{
    if (m_process.state() != QProcess::NotRunning)
        signalProcess(m_process, SIGCONT);
}

void typeCaller(Cuebird &w, int row, const QString &name, const QString &city)
{
    w.state().DataEntryLine = qint16(row);
    w.ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
    Form4 *form = w.form4();
    if (!form)
        return;
    qobject_cast<QLineEdit *>(form->TheText(1)->widget())->setText(name);
    qobject_cast<QLineEdit *>(form->TheText(3)->widget())->setText(city);
    form->Command3D1_Click();
}

bool logCallsTo(Cuebird &w, const QString &path)
{
    if (!CallerLog::CreateDatabase(path, QStringLiteral("User")))
        return false;
    // The console is pointed at the log only once the file has been made, so a failure leaves its
    // state as it was.
    w.state().Data1DatabaseName = path;
    for (int k = 1; k <= 10; ++k)
        w.state().LogFieldFlags[k] = true;
    return true;
}

// A record of Al from Springfield reads "Al/Springfield"; an empty field leaves its side of the
// slash empty, and a log without records gives an empty list.
QStringList loggedNames(const QString &path)
{
    QStringList names;
    Database db = Database::open(path);
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT \"Caller Name\", City FROM \"Caller Records\""));
    while (query.next())
        names << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
    return names;
}
