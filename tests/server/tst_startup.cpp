// Linehub's start-up in an empty or seeded directory, its locks, its settings file and its
// shut-downs.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/configdatabase.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/serversettings.h"
#include "server/service/clientcallback.h"

#include "common/passcode.h"
#include "common/trace.h"
#include "platform/database.h"
#include "platform/eventwait.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A console that ignores whatever the server sends it. The tests put it into a studio's
// Client_Collection, where its presence is what holds the shut-down.
struct SilentConsole : ClientCallback {
    void ReturnCallerData(const QByteArray &, qint16, qint16) override {}
    void ReturnCommand(const QByteArray &, qint16) override {}
    void ReturnMessageData(const QByteArray &, qint16, qint32, qint32) override {}
    void ReturnNextCall(qint16, qint16) override {}
};

// A file that cannot be opened gives the same empty array as an empty file, so tests for which the
// difference matters check that the file exists as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int rowCount(Database &db, const QString &table)
{
    // COUNT(*) gives one row even for an empty table, so the result of next() needs no check.
    auto q = db.exec(QStringLiteral("SELECT COUNT(*) FROM ") + Database::quoteIdentifier(table));
    q.next();
    return q.value(0).toInt();
}

// The first four bytes of Linehub.inf for a port, lowest byte first: 2001 is 0x07D1 and becomes D1
// 07 00 00.
QByteArray portBytes(qint32 port)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((port >> (8 * i)) & 0xff);
    return b;
}

// The tests of the built-in settings listen on 2001. CTest keeps this program and the others
// that listen there apart; a program outside the suite that holds the port skips them.
bool defaultPortIsFree()
{
    // The probe releases the port when the function returns, before the test starts Linehub on it.
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 2001);
}

// A free port the system just gave out.
quint16 freePort()
{
    // The port is given back on return so that Linehub can listen on it. A result of 0 means that
    // the system gave none.
    QTcpServer spare;
    return spare.listen(QHostAddress::LocalHost, 0) ? spare.serverPort() : 0;
}

// An existing file is replaced, and it is closed on return, so a program started next reads the
// whole text. An empty text still makes the file, which the lock tests use.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// Linehub run as a program of its own in `work`, its questions answered from `script`
// (none: every box cancelled) and logged to `log`, its lock in a runtime directory of the
// test's own.
void startLinehub(QProcess &process, const QString &work, const QString &runtime,
                  const QString &script, const QString &log)
{
    // The copy of the test's own environment also carries what a test has set with qputenv just
    // before the call, as takenPortEndsWhenTheScriptRunsOut() does for its port.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LINEHUB_DIR"), work);
    env.insert(QStringLiteral("LH_PROMPT_LOG"), log);
    // A script inherited from the test's own environment would otherwise answer the questions when
    // none was passed.
    env.remove(QStringLiteral("LH_PROMPT_SCRIPT"));
    if (!script.isEmpty())
        env.insert(QStringLiteral("LH_PROMPT_SCRIPT"), script);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work);
    // Returns without waiting for the program to come up; the callers wait for the start and then
    // for a log line or a port.
    process.start(buildPath(QStringLiteral("server/linehub")), {});
}

// Waits until the prompt log holds `line` (generous: the program may be slow to start).
bool waitForLogLine(const QString &log, const QString &line, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    // The log may not exist yet, in which case readFile() gives nothing and the loop goes on.
    // Whole lines are compared, so a line still being written does not count.
    while (clock.elapsed() < timeoutMs) {
        const QStringList lines = QString::fromUtf8(readFile(log)).split(u'\n');
        if (lines.contains(line))
            return true;
        // Waits with the event loop running, so the QProcess of the program under test is served
        // meanwhile.
        QTest::qWait(50);
    }
    return false;
}

// Linehub as a service manager starts it on a machine without a display: offscreen, no
// answers given, its lock in a runtime directory of the test's own; `asUser` is a command
// that runs it as another user.
void startHeadless(QProcess &process, const QString &work, const QString &runtime,
                   const QStringList &asUser = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No answers and no log may reach it from outside, and with LINEHUB_DIR gone the working
    // directory alone decides which folder it serves.
    for (const char *name : {"LH_PROMPT_SCRIPT", "LH_PROMPT_LOG", "LINEHUB_DIR"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work);
    const QString linehub = buildPath(QStringLiteral("server/linehub"));
    // With asUser the first word is the program to start and Linehub's path goes last, after that
    // command's own options.
    if (asUser.isEmpty())
        process.start(linehub, {});
    else
        process.start(asUser.first(), asUser.mid(1) << linehub);
}

// A folder Linehub serves from at once: a studio and a free listening port, which it returns.
quint16 seedServingFolder(const QString &work)
{
    // The 90 is the number of the serial port the Pod is said to be on; no device is set up for it
    // here.
    writeSeedConfig(QDir(work).filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    const quint16 port = freePort();
    ServerSettingsRecord record;
    record.ListenPort = port;
    // With a port of its own the program neither asks about a port in use nor meets another
    // Linehub on 2001.
    writeServerSettings(QDir(work).filePath(QStringLiteral("Linehub.inf")), record);
    return port;
}

// The lines of a lock file: process number, program, host name, machine id.
QByteArray lockText(qint64 pid, const QByteArray &host, const QByteArray &machine)
{
    // The order of the lines matters: the process number comes first, and
    // lockThatNamesNoRunningLinehub() reads it back from there.
    return QByteArray::number(pid) + "\nlinehub\n" + host + '\n' + machine + '\n';
}

// The number of a process that has ended.
qint64 deadPid()
{
    QProcess shell;
    // The shell prints its own process number and ends, and waitForFinished() sees it gone.
    // Without output the conversion gives 0, which the callers reject.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    shell.waitForFinished(10000);
    return shell.readAllStandardOutput().trimmed().toLongLong();
}

// Every file of a folder with its contents.
QMap<QString, QByteArray> folderContents(const QString &path)
{
    // Hidden and system entries are included, so dot files and dangling links show up as well. A
    // folder inside has its name with empty contents. The map is sorted by name, so two snapshots
    // compare equal whatever order the directory lists them in.
    QMap<QString, QByteArray> files;
    const QDir dir(path);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files.insert(name, readFile(dir.filePath(name)));
    return files;
}

// One attempt of at most 200 ms. The tests repeat it until the server is up, and each successful
// probe is a real connection that is dropped at once.
bool listeningOn(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// The texts of messages and questions alike, in the order they were shown since the prompter was
// made. A second start in the same harness therefore adds to the list.
QStringList askedTexts(ScriptedPrompter &p)
{
    QStringList texts;
    for (const auto &q : p.questions())
        texts << q.text;
    return texts;
}
} // namespace

// Tests of the model, the windows and the settings run Linehub inside this process through
// LinehubHarness, with answers queued before start(). Tests of locks, signals, exit codes and the
// error output start the real program with QProcess, each in temporary folders of its own.
class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartCreatesTheConfiguration();
    void settingsFileRoundTrip();
    void takenPortIsReplacedAndSaved();
    void debugModeOnlyForExactlyD_data();
    void debugModeOnlyForExactlyD();
    void seededConfigurationBuildsTheModel();
    void registeredConsolesHoldTheShutDown();
    void secondCopyEndsAndSigtermSaves();
    void interruptedFirstStartAsksAgain();
    void configurationWithoutStudioLeadsToTheSetUp();
    void cancelledPodNameEndsTheSetUp();
    void everyFileTheSetUpMovesAsideIsKept();
    void aForeignFileIsLeftAsFoundWhenTheSetUpIsCancelled_data();
    void aForeignFileIsLeftAsFoundWhenTheSetUpIsCancelled();
    void takenPortEndsWhenTheScriptRunsOut();
    void headlessSecondCopyEnds_data();
    void headlessSecondCopyEnds();
    void headlessBoxesGoToTheErrorOutput_data();
    void headlessBoxesGoToTheErrorOutput();
    void lockThatNamesNoRunningLinehub_data();
    void lockThatNamesNoRunningLinehub();
    void leftOverLockInAFolderThatTakesNoFile();
    void withoutADisplayEndsWithItsReason_data();
    void withoutADisplayEndsWithItsReason();
};

void StartupTest::firstStartCreatesTheConfiguration()
{
    if (!defaultPortIsFree())
        QSKIP("Port 2001 is held by another program");
    LinehubHarness harness;
    harness.keepDefaultSettings();
    // One answer for each box expected below: -5 is out of range and leads to a message, "12
    // lines" is taken as 12, two Interfaces follow, the empty name is asked again, and the last
    // "ok" closes the refusal of the finished configuration.
    harness.prompter().addAnswers({QStringLiteral("text:-5"), QStringLiteral("ok"),
                                   QStringLiteral("text:12 lines"), QStringLiteral("text:2"),
                                   QStringLiteral("text:"), QStringLiteral("text:Main Pod"),
                                   QStringLiteral("text: Second"), QStringLiteral("ok")});
    Linehub &w = harness.start();

    const QStringList asked = askedTexts(harness.prompter());
    QCOMPARE(asked,
             (QStringList{
                 QStringLiteral("How many total phone lines will this server control?"),
                 QStringLiteral("Please enter a number from 0 to 2970."),
                 QStringLiteral("How many total phone lines will this server control?"),
                 QStringLiteral("How many total Interfaces will this server control?"),
                 QStringLiteral("Enter a unique name for Interface 1"),
                 QStringLiteral("Enter a unique name for Interface 1"),
                 QStringLiteral("Enter a unique name for Interface 2"),
                 QStringLiteral("Each Studio Group must have at least one line assigned to it."),
             }));

    // The set-up has written the whole configuration although it could not be applied, so it can
    // be read here and completed in the editor.
    Database db = Database::open(harness.path(QStringLiteral("StudioConfig.mdb")));
    QCOMPARE(db.tableNames(), (QStringList{QStringLiteral("Lines"), QStringLiteral("Pods"),
                                           QStringLiteral("StudioDefs"), QStringLiteral("Ports"),
                                           QStringLiteral("Pod Types")}));
    QCOMPARE(rowCount(db, QStringLiteral("Lines")), 12);
    QCOMPARE(rowCount(db, QStringLiteral("Ports")), 100);
    auto pods = db.exec(QStringLiteral("SELECT \"Pod Number\", \"Pod ID\", \"Comm Port\", \"Pod "
                                       "Type\", \"PodLine 30\" FROM Pods"));
    QVERIFY(pods.next());
    QCOMPARE(pods.value(1).toString(), QStringLiteral("Main Pod"));
    // The set-up numbers the Pods' ports downwards: the first gets 98 and the second 97.
    QCOMPARE(pods.value(2).toInt(), 98);
    QCOMPARE(pods.value(3).toInt(), 1);
    QCOMPARE(pods.value(4).toInt(), 0);
    QVERIFY(pods.next());
    QCOMPARE(pods.value(1).toString(), QStringLiteral(" Second")); // kept as typed
    QCOMPARE(pods.value(2).toInt(), 97);
    auto studio = db.exec(QStringLiteral(
        "SELECT \"Studio Number\", \"Studio ID\", PodNum, Kappa1Enabled, Mitel2Enabled, "
        "LineEnabled1, LineEnabled20, CountID FROM StudioDefs"));
    QVERIFY(studio.next());
    QCOMPARE(studio.value(1).toString(), QStringLiteral("Studio A"));
    QCOMPARE(studio.value(2).toInt(), 1);
    // A switch that is on is stored as -1, one that is off as 0.
    QCOMPARE(studio.value(3).toInt(), -1);
    QCOMPARE(studio.value(4).toInt(), -1);
    // The studio is made with no line enabled. That is the reason for the message that ended the
    // set-up above.
    QCOMPARE(studio.value(5).toInt(), 0);
    QCOMPARE(studio.value(6).toInt(), 0);
    QCOMPARE(studio.value(7).toInt(), 1);
    QVERIFY(!studio.next());
    auto types = db.exec(QStringLiteral("SELECT TypeNumber, TypeName FROM \"Pod Types\""));
    QStringList typeNames;
    while (types.next())
        typeNames << types.value(1).toString();
    QCOMPARE(typeNames, (QStringList{QStringLiteral("POD - Port Operating Device"),
                                     QStringLiteral("K7 Module"), QStringLiteral("R9 Module")}));

    // The refusal: nothing is put in force (the model stays as empty as it was); the editor is
    // up and comes to the front again a second later; the Pod table stays empty; the server
    // listens on 2001.
    QCOMPARE(Model().StudioCollection.size(), 0);
    QCOMPARE(Model().PodCollection.size(), 0);
    // Only the heading row is there; a Pod in force would add one.
    QCOMPARE(w.Grid1->rowCount(), 1);
    Configure *editor = Forms::configureIfLoaded();
    QVERIFY(editor);
    QVERIFY(!editor->isHidden());
    // The timer has not fired yet when start() returns. Waiting for it to stop shows that the
    // second showing has taken place, after which the window must still be up.
    QVERIFY(editor->timShow->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!editor->timShow->isActive(), 10000);
    QVERIFY(!editor->isHidden());
    QCOMPARE(w.listenPort(), quint16(2001));
}

void StartupTest::settingsFileRoundTrip()
{
    if (!defaultPortIsFree())
        QSKIP("Port 2001 is held by another program");
    LinehubHarness harness;
    harness.keepDefaultSettings();
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    Linehub &w = harness.start();
    QVERIFY(QFile::exists(harness.path(QStringLiteral("Linehub.inf"))));
    // The first start makes the file but leaves it empty; the values come from the built-in
    // settings until a shut-down writes them.
    QCOMPARE(readFile(harness.path(QStringLiteral("Linehub.inf"))).size(), 0);
    QVERIFY(w.passwordRequired());

    w.close();
    QVERIFY(harness.ended());
    const QByteArray saved = readFile(harness.path(QStringLiteral("Linehub.inf")));
    // The record has 4 bytes for the port, 15 for the encoded password and 2 for the switch that
    // asks for it, 21 in all.
    QCOMPARE(saved.size(), 21);
    QCOMPARE(saved.left(4), portBytes(2001));
    // The encoded password is padded to its 15 bytes, so the blanks are cut off before it is
    // decoded.
    QCOMPARE(PassDecode(saved.mid(4, 15).trimmed()), QByteArray("plumage"));
    // Both bytes are FF while the password is required and zero when it is not. The length is
    // given because zero bytes would end the text in the later comparison.
    QCOMPARE(saved.mid(19, 2), QByteArray("\xff\xff", 2));

    // Unmarking the switch survives a restart; the stored password is written back as read.
    harness.stop();
    // The harness keeps its folder between stop() and start(), so this start reads what the last
    // one wrote.
    Linehub &again = harness.start();
    QVERIFY(again.passwordRequired());
    // The menu item turns the switch round, and the change reaches the file only with the close
    // that follows.
    again.PassReqMenu_Click();
    QVERIFY(!again.passwordRequired());
    again.close();
    harness.stop();
    Linehub &third = harness.start();
    QVERIFY(!third.passwordRequired());
    third.close();
    const QByteArray last = readFile(harness.path(QStringLiteral("Linehub.inf")));
    QCOMPARE(last.mid(19, 2), QByteArray("\0\0", 2));
    QCOMPARE(PassDecode(last.mid(4, 15).trimmed()), QByteArray("plumage"));
}

void StartupTest::takenPortIsReplacedAndSaved()
{
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    // Opened while the squatter still listens, so the two numbers are sure to differ. It is closed
    // again so that Linehub can take the port.
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::Any, 0));
    const quint16 freePort = spare.serverPort();
    spare.close();

    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    ServerSettingsRecord record;
    record.ListenPort = squatter.serverPort();
    writeServerSettings(harness.path(QStringLiteral("Linehub.inf")), record);
    // The answer has to be queued before start(), since the question comes up while start() runs.
    harness.prompter().addAnswer(QStringLiteral("text:%1").arg(freePort));
    Linehub &w = harness.start();

    QCOMPARE(harness.prompter().questions().first().text,
             QStringLiteral("The Current Socket Port %1 is in use.  Please choose another socket.")
                 .arg(squatter.serverPort()));
    // The port that was refused is offered as the default, so a plain OK proposes the same one
    // again.
    QCOMPARE(harness.prompter().questions().first().defaultText,
             QString::number(squatter.serverPort()));
    QCOMPARE(w.listenPort(), freePort);
    w.mnuForceShutdown_Click(); // no consoles: no question
    QVERIFY(harness.ended());
    // The port chosen by the operator replaces the one in Linehub.inf, so the next start does not
    // ask again for this reason.
    QCOMPARE(readFile(harness.path(QStringLiteral("Linehub.inf"))).left(4), portBytes(freePort));
}

void StartupTest::debugModeOnlyForExactlyD_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");
    QTest::newRow("D") << QStringList{QStringLiteral("D")} << true;
    QTest::newRow("d") << QStringList{QStringLiteral("d")} << false;
    // A second argument turns debug mode off even though the first is "D": the whole command line
    // has to be that one letter.
    QTest::newRow("D x") << QStringList{QStringLiteral("D"), QStringLiteral("x")} << false;
    QTest::newRow("none") << QStringList{} << false;
}

void StartupTest::debugModeOnlyForExactlyD()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    harness.start(arguments);
    QCOMPARE(DebugMode(), debug);
    // The trace file goes with debug mode; without it no file is made.
    QCOMPARE(QFile::exists(harness.path(QStringLiteral("LHDebug.txt"))), debug);
}

void StartupTest::seededConfigurationBuildsTheModel()
{
    LinehubHarness harness;
    SeedConfig config;
    config.lineCount = 31;
    QList<int> k7Lines;
    for (int k = 1; k <= 30; ++k)
        k7Lines << (k <= 20 ? k + 10 : 0);
    config.pods = {
        {QStringLiteral("Ten"), 91, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {QStringLiteral("Thirty"), 92, 2, k7Lines},
        {QStringLiteral("Six"), 93, 3, {3, 0, 0, 0, 0, 21}},
    };
    config.studios = {
        {QStringLiteral("A"), 1, {1, 2, 0, 4}},
        {QStringLiteral("B"), 2, {18, 3}},
        {QStringLiteral("C"), 2, {5, 18}},
        {QStringLiteral("D"), 3, {1, 0, 0, 0, 0, 6}},
    };
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
    Linehub &w = harness.start();

    const RunTimeModel &m = Model();
    QCOMPARE(m.StudioCollection.size(), 4);
    QCOMPARE(m.PodCollection.size(), 3);
    QCOMPARE(m.LineCollection.size(), 31);
    // Each name is closed by the byte 3. The literal is cut after each one because a hex escape
    // takes in all hex digits that follow, and B, C and D are such digits.
    QCOMPARE(m.StudioNames, QByteArray("A\x03"
                                       "B\x03"
                                       "C\x03"
                                       "D\x03"));

    const StudioItem *a = m.studio(1);
    QCOMPARE(a->PodType, qint16(1));
    QCOMPARE(a->CommPort, qint16(91));
    // The arrays are counted from 1, as the buttons are, so index 3 is the button left empty.
    QCOMPARE(a->PodLineNum[1], qint16(1));
    QCOMPARE(a->PodLineNum[3], qint16(0));
    QCOMPARE(a->LiteralLineNum[4], qint16(4));
    QCOMPARE(a->LiteralLineNum[3], qint16(0));
    // The status string has three characters for each position of the Pod, used or not: 10
    // positions give 30 here, 30 positions give 90 and 6 give 18.
    QCOMPARE(a->Current_Status.size(), 30);

    // Two studios on the type-2 Pod, each with its own map and its own 90-character string.
    const StudioItem *b = m.studio(2);
    const StudioItem *c = m.studio(3);
    QCOMPARE(b->PodLineNum[1], qint16(18));
    QCOMPARE(b->LiteralLineNum[1], qint16(28));
    QCOMPARE(b->LiteralLineNum[2], qint16(13));
    QCOMPARE(c->PodLineNum[2], qint16(18));
    QCOMPARE(c->LiteralLineNum[2], qint16(28));
    QCOMPARE(b->Current_Status.size(), 90);
    QCOMPARE(c->Current_Status.size(), 90);
    // For a Pod of type 3 each group is F and the position counted from 0 in two digits, for all
    // six positions although only two carry a line.
    QCOMPARE(m.studio(4)->Current_Status, QByteArray("F00F01F02F03F04F05"));

    QCOMPARE(m.pod(2)->LineNum[18], qint16(28));
    // A position without a line also has its entry, a single blank.
    QCOMPARE(m.pod(2)->NotifyPending[30], QByteArray(" "));
    // Line 3 is on Pods 1 and 3, line 21 on Pods 2 and 3, line 30 on Pod 2 only, and
    // line 31 nowhere.
    QCOMPARE(m.line(3)->Pods, (QList<qint16>{1, 3}));
    QCOMPARE(m.line(21)->Pods, (QList<qint16>{2, 3}));
    QCOMPARE(m.line(30)->Pods, (QList<qint16>{2}));
    QVERIFY(m.line(31)->Pods.isEmpty());
    QCOMPARE(m.line(1)->Line_ID, QByteArray("Line 1"));

    // The heading row and one row for each of the three Pods.
    QCOMPARE(w.Grid1->rowCount(), 4);
    QCOMPARE(w.Grid1->item(0, 5)->text(), QStringLiteral("Line Status"));
    const QStringList types{w.Grid1->item(1, 2)->text(), w.Grid1->item(2, 2)->text(),
                            w.Grid1->item(3, 2)->text()};
    QCOMPARE(types,
             (QStringList{QStringLiteral("POD"), QStringLiteral("K7"), QStringLiteral("R9")}));
    QCOMPARE(w.Grid1->item(2, 1)->text(), QStringLiteral("Thirty"));
    QCOMPARE(w.Grid1->item(2, 3)->text(), QStringLiteral("92"));
    // The grid shows the same starting status string as the studio on that Pod.
    QCOMPARE(w.Grid1->item(3, 5)->text(), QStringLiteral("F00F01F02F03F04F05"));
    QVERIFY(!Forms::configureIfLoaded()); // a successful apply unloads the editor
}

void StartupTest::registeredConsolesHoldTheShutDown()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(90);
    config.studios.append({QStringLiteral("Studio B"), 1, {1}});
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
    Linehub &w = harness.start();
    auto console = std::make_shared<SilentConsole>();
    // The same console is registered in two studios, and each registration counts: the forced
    // shut-down asks once for each studio.
    Model().studio(1)->Client_Collection.append(console);
    Model().studio(2)->Client_Collection.append(console);

    w.close();
    // A plain close with consoles registered is refused with a message and leaves the server
    // running.
    QVERIFY(!harness.ended());
    QCOMPARE(harness.prompter().questions().last().text,
             QStringLiteral("There are clients still using this resource.  It cannot be shut down."
                            "  Please shut down all Cuebird clients before terminating Linehub or "
                            "Select Force Shutdown from the File Menu."));
    QVERIFY(!QFile::exists(harness.path(QStringLiteral("Linehub.inf.saved"))));

    // Force Shutdown asks once per studio group with consoles; No at the second keeps it up.
    const int before = harness.prompter().questions().size();
    // The two answers match the two studios. The "no" for the second undoes the "yes" for the
    // first, so the shut-down does not take place.
    harness.prompter().addAnswers({QStringLiteral("yes"), QStringLiteral("no")});
    w.mnuForceShutdown_Click();
    QVERIFY(!harness.ended());
    QCOMPARE(harness.prompter().questions().size(), before + 2);
    QCOMPARE(harness.prompter().questions().last().text,
             QStringLiteral("There are clients still using this resource.  Are you sure you want "
                            "to shutdown?"));
    // The consent given before does not last: both questions are asked again, and only two times
    // "yes" ends the server.
    harness.prompter().addAnswers({QStringLiteral("yes"), QStringLiteral("yes")});
    w.mnuForceShutdown_Click();
    QVERIFY(harness.ended());
    QCOMPARE(readFile(harness.path(QStringLiteral("Linehub.inf"))).size(), 21);
}

void StartupTest::secondCopyEndsAndSigtermSaves()
{
    QTemporaryDir work;
    QTemporaryDir runtime;
    writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    // The port is found by listening on it and is released before the program starts.
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::LocalHost, 0));
    const quint16 port = spare.serverPort();
    spare.close();
    ServerSettingsRecord record;
    record.ListenPort = port;
    writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both copies get this same environment, so they share the runtime directory that holds the
    // lock and write to one prompt log.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LH_PROMPT_LOG"), work.filePath(QStringLiteral("prompts.log")));
    const QString program = buildPath(QStringLiteral("server/linehub"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(work.path());
    first.start(program, {});
    QVERIFY(first.waitForStarted(10000));
    // The second copy is started only when the first answers on its port. Started earlier, either
    // of them could have been the one to get the lock.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        }(),
        20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(work.path());
    second.start(program, {});
    QVERIFY(second.waitForFinished(10000));
    // It says why it ends, on the error output and in its message box, and fails.
    const QString why = QStringLiteral("Linehub is already running (process %1).  This copy ends.")
                            .arg(first.processId());
    // NormalExit tells an orderly end from a crash; the code 1 then tells a service manager or
    // script that this copy did not start.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(second.readAllStandardError().contains(("linehub: " + why).toUtf8()), qPrintable(why));
    // A log line is the kind of box, a tab and its text.
    QVERIFY(QString::fromUtf8(readFile(work.filePath(QStringLiteral("prompts.log"))))
                .split(u'\n')
                .contains(QStringLiteral("message\t") + why));
    QCOMPARE(first.state(), QProcess::Running);

    // No question may be needed here, since there is nobody to answer it. The settings must still
    // be written, which the 21 bytes show.
    first.terminate(); // SIGTERM: the forced shut-down without questions
    QVERIFY(first.waitForFinished(10000));
    const QByteArray saved = readFile(work.filePath(QStringLiteral("Linehub.inf")));
    QCOMPARE(saved.size(), 21);
    QCOMPARE(saved.left(4), portBytes(port));
    // Each database is whole in its own file: no write-ahead log or index left beside it.
    for (const QString &name : {QStringLiteral("StudioConfig.mdb"), QStringLiteral("Security.mdb")}) {
        QVERIFY2(QFileInfo::exists(work.filePath(name)), qPrintable(name));
        for (const char *suffix : {"-wal", "-shm"}) {
            const QFileInfo beside(work.filePath(name + QLatin1String(suffix)));
            // An empty file beside the database is accepted, since it holds no data that the main
            // file lacks.
            QVERIFY2(!beside.exists() || beside.size() == 0, qPrintable(beside.fileName()));
        }
    }
}

void StartupTest::interruptedFirstStartAsksAgain()
{
    QTemporaryDir work;
    QTemporaryDir runtime;
    const quint16 port = freePort();
    QVERIFY(port);
    ServerSettingsRecord record;
    record.ListenPort = port;
    // With a free port in the settings the question about a port in use cannot come between those
    // of the set-up.
    writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);
    const QString config = work.filePath(QStringLiteral("StudioConfig.mdb"));
    const QString lineQuestion =
        QStringLiteral("input\tHow many total phone lines will this server control?");
    const QString podQuestion =
        QStringLiteral("input\tHow many total Interfaces will this server control?");

    // The first start is stopped while the operator has not answered the second question.
    const QString firstScript = work.filePath(QStringLiteral("first.txt"));
    const QString firstLog = work.filePath(QStringLiteral("first.log"));
    // The first line answers the number of lines; "wait" leaves the next question open until the
    // program is ended from outside.
    writeText(firstScript, "text:3\nwait\n");
    QProcess first;
    startLinehub(first, work.path(), runtime.path(), firstScript, firstLog);
    QVERIFY(first.waitForStarted(10000));
    // The log line shows that the second question is on the screen, so the signal arrives in the
    // middle of the set-up and not before it.
    QVERIFY2(waitForLogLine(firstLog, podQuestion), readFile(firstLog).constData());
    QVERIFY(!QFile::exists(config)); // the half-made configuration is only beside its place
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    // Being ended during a question counts as an ordinary shut-down: the code is 0 and the
    // settings are saved.
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(readFile(work.filePath(QStringLiteral("Linehub.inf"))).left(4), portBytes(port));
    QVERIFY(!QFile::exists(config));
    // The unfinished file stays under its .new name. The next start looks for StudioConfig.mdb,
    // does not find it, and so begins the set-up afresh.
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("StudioConfig.mdb.new"))));

    // The next start asks again from the first question and makes the configuration.
    const QString secondScript = work.filePath(QStringLiteral("second.txt"));
    const QString secondLog = work.filePath(QStringLiteral("second.log"));
    // The last "ok" is for the message that the new studio has no lines, which the test waits for
    // as the sign that the set-up is complete.
    writeText(secondScript, "text:3\ntext:1\ntext:Main Pod\nok\n");
    QProcess second;
    startLinehub(second, work.path(), runtime.path(), secondScript, secondLog);
    QVERIFY(second.waitForStarted(10000));
    QVERIFY2(waitForLogLine(secondLog, QStringLiteral("message\tEach Studio Group must have at "
                                                      "least one line assigned to it.")),
             readFile(secondLog).constData());
    const QStringList asked = QString::fromUtf8(readFile(secondLog)).split(u'\n');
    // The question for the lines comes first again, so nothing was taken over from the unfinished
    // file.
    QCOMPARE(asked.value(0), lineQuestion);
    QCOMPARE(asked.value(1), podQuestion);
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("StudioConfig.mdb.new"))));
    {
        // The block closes the test's connection before the program is told to end and closes its
        // own.
        Database db = Database::open(config);
        QCOMPARE(rowCount(db, QStringLiteral("Lines")), 3);
        QCOMPARE(rowCount(db, QStringLiteral("Pods")), 1);
        QCOMPARE(rowCount(db, QStringLiteral("StudioDefs")), 1);
    }
    second.terminate();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
}

void StartupTest::configurationWithoutStudioLeadsToTheSetUp()
{
    // What an interrupted first start used to leave: the tables, no rows.
    LinehubHarness harness;
    const QString config = harness.path(QStringLiteral("StudioConfig.mdb"));
    {
        Database db = Database::create(config);
        CreateConfigTables(db);
        // One line but no studio. The single row also marks the file: the new configuration has
        // two lines, so the counts at the end tell which file is which.
        db.exec(QStringLiteral("INSERT INTO \"Lines\" (\"Line Number\") VALUES (1)"));
    }
    // The last two answers are for messages: first the one that names the file kept aside, then
    // the refusal of a studio without lines.
    harness.prompter().addAnswers({QStringLiteral("text:2"), QStringLiteral("text:1"),
                                   QStringLiteral("text:Main Pod"), QStringLiteral("ok"),
                                   QStringLiteral("ok")});
    harness.start();

    const QStringList asked = askedTexts(harness.prompter());
    QCOMPARE(asked.value(0),
             QStringLiteral("How many total phone lines will this server control?"));
    // The file it replaced is named where it is kept.
    QCOMPARE(asked.value(3),
             QStringLiteral("The file that was %1 holds no configuration, so the new station's "
                            "configuration is in its place now. That file is kept, as it was, "
                            "as %2.")
                 .arg(config, UnusableConfigPath(config)));
    QCOMPARE(asked.value(4),
             QStringLiteral("Each Studio Group must have at least one line assigned to it."));
    // Three questions and two messages. A sixth box would mean that the set-up was reported as a
    // failure too.
    QCOMPARE(asked.size(), 5); // nothing about a configuration that could not be applied
    QCOMPARE(Model().StudioCollection.size(), 0); // refused: nothing put in force
    {
        Database db = Database::open(config);
        QCOMPARE(rowCount(db, QStringLiteral("Lines")), 2);
        QCOMPARE(rowCount(db, QStringLiteral("StudioDefs")), 1);
    }
    // The file it replaced is kept aside, as it was.
    Database old = Database::open(UnusableConfigPath(config));
    QCOMPARE(rowCount(old, QStringLiteral("Lines")), 1);
    QCOMPARE(rowCount(old, QStringLiteral("StudioDefs")), 0);
}

void StartupTest::cancelledPodNameEndsTheSetUp()
{
    // A name has no default: Cancel ends the set-up instead of asking for ever, and nothing
    // is left that the next start would take for a configuration.
    LinehubHarness harness;
    // The third answer cancels the name of the first Interface, after both numbers have been
    // accepted.
    harness.prompter().addAnswers(
        {QStringLiteral("text:2"), QStringLiteral("text:1"), QStringLiteral("cancel")});
    harness.start();
    const QStringList asked = askedTexts(harness.prompter());
    QCOMPARE(asked.mid(0, 3),
             (QStringList{QStringLiteral("How many total phone lines will this server control?"),
                          QStringLiteral("How many total Interfaces will this server control?"),
                          QStringLiteral("Enter a unique name for Interface 1")}));
    // The cancelled set-up is reported through the message for a configuration that could not be
    // applied, with its own reason inside.
    QCOMPARE(asked.value(3),
             QStringLiteral("The configuration could not be applied: StudioConfig.mdb could not "
                            "be opened: The set-up of a new configuration was cancelled; it "
                            "starts again with the next start of Linehub or with Configure. "
                            "Linehub serves no studio until a configuration is applied."));
    QVERIFY(!QFile::exists(harness.path(QStringLiteral("StudioConfig.mdb"))));
    // Cancel clears the unfinished file away, unlike the signal in
    // interruptedFirstStartAsksAgain(), which leaves it.
    QVERIFY(!QFile::exists(harness.path(QStringLiteral("StudioConfig.mdb.new"))));
    QCOMPARE(Model().StudioCollection.size(), 0);
}

namespace {
// Another program's SQLite file: a table of its own, no studio, in the given journal mode.
QByteArray foreignDatabase(const QString &path, const QString &what, const QString &journal)
{
    {
        // The block closes the database before the bytes are read, so that in WAL mode too the
        // rows are in the main file and not in a log beside it.
        Database db = Database::create(path);
        db.createTable(QStringLiteral("Notes"), {{QStringLiteral("Text"), FieldType::Text, 40}});
        // The text is different for each file made, so a mix-up of two of them shows in the bytes.
        db.exec(QStringLiteral("INSERT INTO Notes (Text) VALUES (?)"), {what});
        db.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file gives an empty array, which cannot equal the bytes of the database it is compared
// with.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// A foreign file in the configuration's place at two starts, each with a new-station set-up:
// the second is kept beside the first, never over it, and each is named where it is kept.
void StartupTest::everyFileTheSetUpMovesAsideIsKept()
{
    LinehubHarness harness;
    const QString config = harness.path(QStringLiteral("StudioConfig.mdb"));
    const QString first = UnusableConfigPath(config);
    // The second file goes to the same name with "-2" added, because the first name is taken by
    // then.
    const QString second = first + QStringLiteral("-2");
    // Three answers for the set-up and two for messages: the one that names the file kept aside,
    // and the refusal of a studio without lines.
    const QStringList setUp{QStringLiteral("text:2"), QStringLiteral("text:1"),
                            QStringLiteral("text:Main Pod"), QStringLiteral("ok"),
                            QStringLiteral("ok")};
    const auto keptAs = [&](const QString &aside) {
        return QStringLiteral("The file that was %1 holds no configuration, so the new station's "
                              "configuration is in its place now. That file is kept, as it was, "
                              "as %2.")
            .arg(config, aside);
    };

    const QByteArray one = foreignDatabase(config, QStringLiteral("one"), QStringLiteral("WAL"));
    harness.prompter().addAnswers(setUp);
    harness.start();
    QVERIFY(askedTexts(harness.prompter()).contains(keptAs(first)));
    harness.stop();
    // Compared only after stop(), when Linehub no longer has the folder in use.
    QCOMPARE(bytesOf(first), one);

    // The configuration made by the first set-up is removed, so the second foreign file can stand
    // in its place and lead to another set-up.
    QVERIFY(QFile::remove(config));
    const QByteArray two =
        foreignDatabase(config, QStringLiteral("two"), QStringLiteral("DELETE"));
    // The harness keeps its prompter over both starts. From this index on, the list holds the
    // boxes of the second start only.
    const qsizetype before = harness.prompter().questions().size();
    harness.prompter().addAnswers(setUp);
    harness.start();
    QVERIFY2(askedTexts(harness.prompter()).mid(before).contains(keptAs(second)),
             qPrintable(askedTexts(harness.prompter()).mid(before).join(u'\n')));
    harness.stop();
    // The file from the first start is checked again, since the second move must not have touched
    // it.
    QCOMPARE(bytesOf(first), one);
    QCOMPARE(bytesOf(second), two);
    Database db = Database::open(config, 1000, Database::Journal::AsFound);
    QCOMPARE(rowCount(db, QStringLiteral("StudioDefs")), 1);
}

// Another program's file in the configuration's place or in Security.mdb's is only looked at
// until it is known: a set-up cancelled leaves them byte for byte, whatever their journal mode.
void StartupTest::aForeignFileIsLeftAsFoundWhenTheSetUpIsCancelled_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback mode") << QStringLiteral("DELETE");
    QTest::newRow("write-ahead-log mode") << QStringLiteral("WAL");
}

void StartupTest::aForeignFileIsLeftAsFoundWhenTheSetUpIsCancelled()
{
    QFETCH(QString, journal);
    LinehubHarness harness;
    const QString config = harness.path(QStringLiteral("StudioConfig.mdb"));
    const QString store = harness.path(QStringLiteral("Security.mdb"));
    const QByteArray configBytes = foreignDatabase(config, QStringLiteral("config"), journal);
    // Security.mdb is foreign as well, so both databases are opened for a look and neither may be
    // changed by it.
    const QByteArray storeBytes = foreignDatabase(store, QStringLiteral("store"), journal);
    harness.prompter().addAnswers(
        {QStringLiteral("text:2"), QStringLiteral("text:1"), QStringLiteral("cancel")});
    harness.start();
    // Reaching the third question shows that the file had been judged to be no configuration
    // before the cancel came.
    QCOMPARE(askedTexts(harness.prompter()).value(2),
             QStringLiteral("Enter a unique name for Interface 1"));
    harness.stop();
    QCOMPARE(bytesOf(config), configBytes);
    QCOMPARE(bytesOf(store), storeBytes);
    // A file is moved aside only when a finished configuration takes its place, so after a cancel
    // no such copy may exist.
    QVERIFY(!QFile::exists(UnusableConfigPath(config)));
}

void StartupTest::takenPortEndsWhenTheScriptRunsOut()
{
    // The port Linehub.inf names is held; the script's one answer proposes it again.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    // A simulated Pod on a device of its own. What it receives shows how far the start-up got,
    // without a window to look at.
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    QTemporaryDir work;
    QTemporaryDir runtime;
    writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(91));
    ServerSettingsRecord record;
    record.ListenPort = squatter.serverPort();
    writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);
    const QString script = work.filePath(QStringLiteral("answers.txt"));
    const QString log = work.filePath(QStringLiteral("prompts.log"));
    // A plain OK takes the default, which is the port that is held. The question therefore comes a
    // second time and finds no answer left.
    writeText(script, "ok\n");

    // Names the device for port 91, the one in the configuration. It is needed only while
    // startLinehub() copies the environment and is removed right after, so that later tests do not
    // see it.
    qputenv("COM91", device.toLocal8Bit());
    QProcess linehub;
    startLinehub(linehub, work.path(), runtime.path(), script, log);
    qunsetenv("COM91");
    QVERIFY(linehub.waitForStarted(10000));
    // With no answer left the question ends as Cancel and the start-up goes on to the Pod.
    QVERIFY2(waitForLogLine(log, QStringLiteral("exhausted\tinput")), readFile(log).constData());
    // The Pod being spoken to shows that the cancelled question did not stop the start-up.
    QVERIFY(pod.waitForReceived("M", 1, 30000));
    const QString question =
        QStringLiteral(
            "input\tThe Current Socket Port %1 is in use.  Please choose another socket.")
            .arg(squatter.serverPort());
    // The complete log: the question twice, then the note that the answers ran out. The empty
    // string at the end comes from splitting after the last line break.
    QCOMPARE(QString::fromUtf8(readFile(log)).split(u'\n'),
             (QStringList{question, question, QStringLiteral("exhausted\tinput"), QString()}));
    QCOMPARE(linehub.state(), QProcess::Running);

    linehub.terminate();
    QVERIFY(linehub.waitForFinished(20000));
    QCOMPARE(linehub.exitStatus(), QProcess::NormalExit);
    QCOMPARE(linehub.exitCode(), 0);
    // No other port was chosen, so the settings keep the one that was held.
    QCOMPARE(readFile(work.filePath(QStringLiteral("Linehub.inf"))).left(4),
             portBytes(squatter.serverPort()));
}

void StartupTest::headlessSecondCopyEnds_data()
{
    // Another login has another runtime directory: the folder alone refuses its copy.
    QTest::addColumn<bool>("sameLogin");
    QTest::newRow("same login") << true;
    QTest::newRow("another login, same folder") << false;
}

void StartupTest::headlessSecondCopyEnds()
{
    QFETCH(bool, sameLogin);
    QTemporaryDir work;
    QTemporaryDir runtime;
    QTemporaryDir otherRuntime;
    writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    const quint16 port = freePort();
    QVERIFY(port);
    ServerSettingsRecord record;
    record.ListenPort = port;
    writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);

    QProcess first;
    startHeadless(first, work.path(), runtime.path());
    QVERIFY(first.waitForStarted(10000));
    // The first copy must be up before the second starts, or it would not be certain which of them
    // has the locks.
    QTRY_VERIFY_WITH_TIMEOUT(listeningOn(port), 30000);

    QProcess second;
    // With another runtime directory the second copy finds no login lock, so it has to be stopped
    // by Linehub.lock in the shared folder.
    startHeadless(second, work.path(), sameLogin ? runtime.path() : otherRuntime.path());
    QVERIFY(second.waitForStarted(10000));
    // It ends by itself (nobody can press the OK of its box) and says why.
    const bool ended = second.waitForFinished(30000);
    // The error output is read before the checks, so a copy that does not end in time still shows
    // what it said.
    const QByteArray errors = second.readAllStandardError();
    QVERIFY2(ended, errors.constData());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    // The process number belongs to the first copy, also when only the folder's lock was found.
    const QByteArray why = QStringLiteral("linehub: Linehub is already running (process %1).  "
                                          "This copy ends.\n")
                               .arg(first.processId())
                               .toUtf8();
    QVERIFY2(errors.contains(why), errors.constData());
    // The reason is printed once, not a second time for the message box.
    QCOMPARE(errors.count(why), 1);
    QCOMPARE(first.state(), QProcess::Running);

    // The first one's locks go with it.
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
    // Both locks are removed at the end, the folder's and the one in the runtime directory; their
    // names differ only in the first letter.
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("Linehub.lock"))));
    QVERIFY(!QFile::exists(runtime.filePath(QStringLiteral("linehub.lock"))));
}

void StartupTest::headlessBoxesGoToTheErrorOutput_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("ends");
    // A question needs an answer: Linehub ends and leaves its folder as it found it.
    QTest::newRow("first start in a folder without a configuration") << QStringLiteral("empty")
                                                                      << true;
    QTest::newRow("listening port in use") << QStringLiteral("port in use") << true;
    // A message is taken as read.
    QTest::newRow("studio without lines") << QStringLiteral("no lines") << false;
}

void StartupTest::headlessBoxesGoToTheErrorOutput()
{
    QFETCH(QString, situation);
    QFETCH(bool, ends);
    QTemporaryDir work;
    QTemporaryDir runtime;
    QTcpServer squatter;
    // Supplies the port number in all three cases. It stays open only where the port is to be in
    // use; the other two close it so that Linehub can listen there.
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    quint16 port = squatter.serverPort();
    QString text;
    if (situation == u"empty") {
        // Only Linehub.inf, naming a free port: the default port may be another program's.
        squatter.close();
        ServerSettingsRecord record;
        record.ListenPort = port;
        writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);
        text = QStringLiteral("How many total phone lines will this server control?");
    } else {
        SeedConfig config = simpleConfig(90);
        if (situation == u"no lines") {
            // The studio remains but none of its buttons has a line, which is enough for the
            // configuration to be refused.
            config.studios.first().ports.clear();
            squatter.close();
            text = QStringLiteral("Each Studio Group must have at least one line assigned to it.");
        } else {
            text = QStringLiteral("The Current Socket Port %1 is in use.  Please choose another "
                                  "socket.")
                       .arg(port);
        }
        writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), config);
        ServerSettingsRecord record;
        record.ListenPort = port;
        writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), record);
    }
    // Taken after the folder has been filled, so any later difference comes from Linehub.
    const QMap<QString, QByteArray> before = folderContents(work.path());

    QProcess linehub;
    startHeadless(linehub, work.path(), runtime.path());
    QVERIFY(linehub.waitForStarted(10000));
    const QByteArray told = ("linehub: " + text + "\n").toUtf8();
    if (ends) {
        const bool ended = linehub.waitForFinished(60000);
        const QByteArray errors = linehub.readAllStandardError();
        QVERIFY2(ended, errors.constData());
        QCOMPARE(linehub.exitStatus(), QProcess::NormalExit);
        // A question nobody can answer is a failed start, so the code is 1. The folder must come
        // out unchanged, with no lock, database or settings added.
        QCOMPARE(linehub.exitCode(), 1);
        QVERIFY2(errors.contains(told), errors.constData());
        QVERIFY2(errors.contains("Linehub ends; nothing was written."), errors.constData());
        const QMap<QString, QByteArray> after = folderContents(work.path());
        // The names are compared first because a failure then lists them; the comparison of the
        // contents can only say that something differs.
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        return;
    }
    QByteArray errors;
    // Each read empties the channel, so the pieces are collected until the message is complete.
    QTRY_VERIFY_WITH_TIMEOUT((errors += linehub.readAllStandardError()).contains(told), 60000);
    // The refused configuration does not stop the server: it goes on to listen and stays up until
    // it gets the signal.
    QTRY_VERIFY_WITH_TIMEOUT(listeningOn(port), 30000);
    QCOMPARE(linehub.state(), QProcess::Running);
    linehub.terminate();
    QVERIFY(linehub.waitForFinished(20000));
    QCOMPARE(linehub.exitCode(), 0);
}

void StartupTest::lockThatNamesNoRunningLinehub_data()
{
    QTest::addColumn<bool>("inRuntime");
    QTest::addColumn<QString>("standing");
    // Empty: Linehub takes the lock over and serves. "<lock>" is the lock file's path,
    // "<pid>" the process it names.
    QTest::addColumn<QString>("refusal");
    const QString directory =
        QStringLiteral("The lock file <lock> is a directory, not a lock file. Remove it and "
                       "start Linehub again.");
    // The place is filled in for two cases, a lock with another host name and one with this
    // computer's name but another machine id. In both the process number means nothing on this
    // computer.
    const QString elsewhere = QStringLiteral(
        "The lock file <lock> names process 4242 on %1, which cannot be checked from here. If "
        "Linehub no longer runs there, delete the lock file and start Linehub again.");
    const QString otherHost = elsewhere.arg(QStringLiteral("the computer \"elsewhere.example\""));
    const QString twin = elsewhere.arg(
        QStringLiteral("a computer that has this computer's name \"%1\" but the machine id "
                       "0123456789abcdef0123456789abcdef (this computer's is %2)")
            .arg(QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId())));

    // A row is named after its lock and its case, for example "folder lock: empty". The cases
    // after the continue run for the folder's lock only.
    for (const bool inRuntime : {false, true}) {
        const auto row = [inRuntime](const char *standing, const QString &refusal) {
            QTest::addRow("%s lock: %s", inRuntime ? "login" : "folder", standing)
                << inRuntime << QString::fromLatin1(standing) << refusal;
        };
        row("empty", {});
        row("dangling link", {});
        row("dead process", {});
        row("directory", directory);
        // A process on another computer cannot be looked up, so Linehub refuses instead of taking
        // the lock over.
        row("another host", otherHost);
        if (inRuntime)
            continue;
        row("garbage", {});
        row("link to a file", {});
        row("pipe", {});
        row("live process of another program", {});
        // A running Linehub's lock copied here from its own folder: nobody holds this file.
        row("copy of a live Linehub's lock", {});
        row("another computer of the same name", twin);
    }
}

void StartupTest::lockThatNamesNoRunningLinehub()
{
    QFETCH(bool, inRuntime);
    QFETCH(QString, standing);
    QFETCH(QString, refusal);
    QTemporaryDir work;
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    const quint16 port = seedServingFolder(work.path());
    QVERIFY(port);
    // The lock under test is either the one for the login or the one for the folder. The other
    // does not exist beforehand, so it plays no part in the result.
    const QString lock = inRuntime ? runtime.filePath(QStringLiteral("linehub.lock"))
                                   : work.filePath(QStringLiteral("Linehub.lock"));
    // What a link points to.
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    QTemporaryDir liveWork;
    QTemporaryDir liveRuntime;
    QProcess live;
    // This number also stands in the refusal texts. The cases that need a real process replace it.
    qint64 named = 4242;
    if (standing == u"empty") {
        writeText(lock, {});
    } else if (standing == u"garbage") {
        writeText(lock, "\x01\x02 not a lock\n\n");
    } else if (standing == u"dangling link") {
        // The target does not exist. It must not come into being either, which would happen if the
        // lock were written through the link.
        QVERIFY(QFile::link(target, lock));
    } else if (standing == u"link to a file") {
        writeText(target, "kept as it is\n");
        QVERIFY(QFile::link(target, lock));
    } else if (standing == u"pipe") {
        // Opening a pipe for reading blocks until somebody writes to it, so a Linehub that simply
        // read the lock would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    } else if (standing == u"dead process") {
        named = deadPid();
        QVERIFY(named > 0);
        writeText(lock, lockText(named, host, machine));
    } else if (standing == u"live process of another program") {
        // The test program itself is certain to be running and is not Linehub, so its number alone
        // must not count as a reason to refuse.
        named = QCoreApplication::applicationPid();
        writeText(lock, lockText(named, host, machine));
    } else if (standing == u"copy of a live Linehub's lock") {
        const quint16 livePort = seedServingFolder(liveWork.path());
        // A real Linehub runs in another folder with another runtime directory. Its process is
        // alive and of the right program, but the lock file it holds is a different one.
        startHeadless(live, liveWork.path(), liveRuntime.path());
        QVERIFY(live.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(listeningOn(livePort), 30000);
        named = live.processId();
        writeText(lock, lockText(named, host, machine));
    } else if (standing == u"directory") {
        QVERIFY(QDir().mkdir(lock));
    } else if (standing == u"another host") {
        // The host name alone decides this case; the line for the machine id is empty.
        writeText(lock, lockText(named, "elsewhere.example", {}));
    } else if (standing == u"another computer of the same name") {
        writeText(lock, lockText(named, host, "0123456789abcdef0123456789abcdef"));
    }
    // isFile() follows a link, so links are ruled out separately. Only a plain file is read, as
    // reading a pipe would block the test.
    const bool plainFile = QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink();
    const QByteArray before = plainFile ? readFile(lock) : QByteArray();

    QProcess linehub;
    startHeadless(linehub, work.path(), runtime.path());
    QVERIFY(linehub.waitForStarted(10000));
    if (refusal.isEmpty()) {
        // Also ends when the program has stopped, so a wrong refusal fails with its error output
        // at once and not after the full wait.
        QTRY_VERIFY_WITH_TIMEOUT(
            listeningOn(port) || linehub.state() == QProcess::NotRunning, 30000);
        QVERIFY2(linehub.state() == QProcess::Running, linehub.readAllStandardError().constData());
        // Its own lock stands in the place, a file naming it; what a link pointed to is
        // as it was.
        QVERIFY(!QFileInfo(lock).isSymLink());
        // The first line must now be the number of the new process, whatever stood there before.
        QCOMPARE(readFile(lock).split('\n').first(), QByteArray::number(linehub.processId()));
        if (standing == u"dangling link")
            QVERIFY(!QFileInfo::exists(target));
        if (standing == u"link to a file")
            QCOMPARE(readFile(target), QByteArray("kept as it is\n"));
        linehub.terminate();
        QVERIFY(linehub.waitForFinished(20000));
        QCOMPARE(linehub.exitCode(), 0);
        // exists() follows a link and is false for a dangling one, so the link itself is asked
        // about as well.
        QVERIFY(!QFileInfo(lock).exists() && !QFileInfo(lock).isSymLink());
        if (standing == u"link to a file")
            QCOMPARE(readFile(target), QByteArray("kept as it is\n"));
    } else {
        const bool ended = linehub.waitForFinished(30000);
        const QByteArray errors = linehub.readAllStandardError();
        QVERIFY2(ended, errors.constData());
        QCOMPARE(linehub.exitStatus(), QProcess::NormalExit);
        QCOMPARE(linehub.exitCode(), 1);
        // The data function does not know the temporary folder, so the path is put into the text
        // only now.
        const QString why = QString(refusal)
                                .replace(QStringLiteral("<lock>"), lock)
                                .replace(QStringLiteral("<pid>"), QString::number(named));
        const QByteArray told = ("linehub: " + why + "  This copy ends.\n").toUtf8();
        QVERIFY2(errors.contains(told), errors.constData());
        // What stands there is left as it was.
        QCOMPARE(QFileInfo(lock).isDir(), standing == u"directory");
        // A refused start must not have rewritten the lock, because another computer may still
        // rely on it.
        if (plainFile)
            QCOMPARE(readFile(lock), before);
    }
    // Running only in the case of the copied lock. It is kept alive until here because that case
    // needs its process number to be in use.
    if (live.state() == QProcess::Running) {
        live.terminate();
        QVERIFY(live.waitForFinished(20000));
    }
}

void StartupTest::leftOverLockInAFolderThatTakesNoFile()
{
    QTemporaryDir work;
    QTemporaryDir runtime;
    const QString lock = work.filePath(QStringLiteral("Linehub.lock"));
    const qint64 dead = deadPid();
    QVERIFY(dead > 0);
    writeText(lock, lockText(dead, QSysInfo::machineHostName().toUtf8(),
                             QSysInfo::machineUniqueId()));
    const QByteArray before = readFile(lock);
    // Reading and entering is allowed, writing is not, for owner, group and others. Removing a
    // file needs write permission on its folder, so the left-over lock can be recognised but not
    // deleted.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Done after the lock has been written, since no file can be added from here on.
    QVERIFY(QFile::setPermissions(work.path(), readOnly));
    QStringList asUser;
    if (::geteuid() == 0) {
        // Root writes into every folder: Linehub runs as nobody, for whom root's folder is
        // one that takes no new file.
        asUser = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                             QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        // The runtime directory has to belong to the user Linehub runs as, so that the folder's
        // lock is what stops it and not the login's.
        QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534), 0);
    }

    QProcess linehub;
    startHeadless(linehub, work.path(), runtime.path(), asUser);
    QVERIFY(linehub.waitForStarted(10000));
    const bool ended = linehub.waitForFinished(30000);
    const QByteArray errors = linehub.readAllStandardError();
    // Write permission comes back before the first check that could leave the function. Without it
    // the temporary folder could not be removed afterwards.
    QVERIFY(QFile::setPermissions(work.path(), readOnly | QFile::WriteOwner));
    QVERIFY2(ended, errors.constData());
    QCOMPARE(linehub.exitCode(), 1);
    // The text names the dead process and the system's reason, which tells this case from a lock
    // that is held by a running Linehub.
    const QByteArray told =
        QStringLiteral("linehub: The lock file %1 is left over (no Linehub runs as process %2) "
                       "but cannot be removed: Permission denied. Delete it and start Linehub "
                       "again.  This copy ends.\n")
            .arg(lock)
            .arg(dead)
            .toUtf8();
    QVERIFY2(errors.contains(told), errors.constData());
    QCOMPARE(readFile(lock), before);
}

void StartupTest::withoutADisplayEndsWithItsReason_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("reason");
    // An empty name means that DISPLAY is left out of the environment, not that it is set to
    // nothing.
    QTest::newRow("no display named") << QString() << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a display that does not answer")
        << QStringLiteral(":4711") << QStringLiteral("the display \":4711\" does not answer");
}

void StartupTest::withoutADisplayEndsWithItsReason()
{
    QFETCH(QString, display);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QTemporaryDir runtime;
    // The folder is ready to be served from, so the missing display is the one thing that can stop
    // the start.
    seedServingFolder(work.path());
    const QMap<QString, QByteArray> before = folderContents(work.path());

    QProcess linehub;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes what could choose a platform or a display for Qt, and the variables for scripted
    // answers and for the folder. startHeadless() is of no use here because it asks for the
    // offscreen platform.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                             "LH_PROMPT_SCRIPT", "LH_PROMPT_LOG", "LINEHUB_DIR"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    linehub.setProcessEnvironment(env);
    linehub.setWorkingDirectory(work.path());
    linehub.start(buildPath(QStringLiteral("server/linehub")), {});
    QVERIFY(linehub.waitForStarted(10000));
    // The program has to end by itself in an orderly way; the exit status below would show an
    // abort inside Qt as a crash.
    const bool ended = linehub.waitForFinished(30000);
    const QByteArray errors = linehub.readAllStandardError();
    QVERIFY2(ended, errors.constData());
    QCOMPARE(linehub.exitStatus(), QProcess::NormalExit);
    QCOMPARE(linehub.exitCode(), 1);
    const QByteArray told = ("linehub: Linehub needs a display and cannot open one (" + reason +
                             "). Start it on a desktop, or with QT_QPA_PLATFORM=offscreen to run "
                             "it without a window.\n")
                                .toUtf8();
    QVERIFY2(errors.contains(told), errors.constData());
    // This word comes from Qt's own message about a platform plugin that cannot be loaded. Its
    // absence shows that Linehub finds the missing display before Qt gives up.
    QVERIFY2(!errors.contains("Reinstalling"), errors.constData());
    QVERIFY(folderContents(work.path()) == before);
    // No lock may be left in the runtime directory either.
    QVERIFY(folderContents(runtime.path()).isEmpty());
}

// The harness creates Linehub's windows in this process, so the full application object is needed
// and not just the core one.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
