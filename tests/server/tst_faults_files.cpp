// Damaged files: a configuration or security database that is cut short or is no database at
// all, and the settings file written while the program is killed.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/serversettings.h"

#include "common/passcode.h"

#include "platform/eventwait.h"
#include "platform/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Timeout = 10000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Record n of faults_infwriter, with the scrambling key found in the stored bytes (it follows
// the clock's second).
QByteArray writerRecord(qint32 n, char key)
{
    QByteArray bytes;
    const qint32 port = 10000 + n;
    for (int i = 0; i < 4; ++i)
        bytes += char((port >> (8 * i)) & 0xff);
    const QByteArray password = n % 2 == 0 ? "plumage" : "heron";
    bytes += PassEncode(password, quint8(key) - PassKeyAddend).leftJustified(15, ' ', true);
    bytes += n % 2 == 0 ? QByteArray("\xff\xff", 2) : QByteArray(2, '\0');
    return bytes;
}

} // namespace

class FaultsFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedDatabase_data();
    void damagedDatabase();
    void settingsFileSurvivesSigkill();
    void settingsFileThatCannotBeUsed_data();
    void settingsFileThatCannotBeUsed();
};

void FaultsFilesTest::damagedDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("truncate");
    QTest::newRow("StudioConfig.mdb cut short") << QStringLiteral("StudioConfig.mdb") << true;
    QTest::newRow("StudioConfig.mdb not a database") << QStringLiteral("StudioConfig.mdb") << false;
    QTest::newRow("Security.mdb cut short") << QStringLiteral("Security.mdb") << true;
    QTest::newRow("Security.mdb not a database") << QStringLiteral("Security.mdb") << false;
}

void FaultsFilesTest::damagedDatabase()
{
    QFETCH(QString, file);
    QFETCH(bool, truncate);
    LinehubHarness harness;
    // A Pod on a port with no device: its opening fails at once and costs no wait.
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(93));
    qunsetenv("COM93");
    harness.start({QStringLiteral("D")});
    QVERIFY(harness.window()->listenPort() != 0);
    harness.stop();

    const QString path = harness.path(file);
    const QByteArray whole = readFile(path);
    QVERIFY(whole.size() > 8192);
    // Cut in the middle of a page, or a text file under the database's name.
    const QByteArray damaged =
        truncate ? whole.left(whole.size() / 2 + 100)
                 : QByteArray("Linehub configuration, do not edit\n").repeated(200);
    QVERIFY(writeFile(path, damaged));
    QFile::remove(harness.path(QStringLiteral("LHDebug.txt")));

    harness.start({QStringLiteral("D")});
    // The server runs on and says which file is at fault, to the operator and in the trace.
    QVERIFY(harness.window()->listenPort() != 0);
    const QByteArray trace = readFile(harness.path(QStringLiteral("LHDebug.txt")));
    QVERIFY2(trace.contains(QFile::encodeName(path) + (truncate ? ": it is not a whole database ("
                                                                : ": it holds text, not a "
                                                                  "database")),
             trace.constData());
    bool told = false;
    for (const PromptQuestion &question : harness.prompter().questions())
        told = told || (question.kind == PromptKind::Message && question.text.contains(file));
    QVERIFY(told);

    // The file is left exactly as it was, also by the shut-down.
    QCOMPARE(readFile(path), damaged);
    harness.window()->LinehubExitMenuItem_Click();
    QVERIFY(harness.ended());
    harness.stop();
    QCOMPARE(readFile(path), damaged);
}

void FaultsFilesTest::settingsFileSurvivesSigkill()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Linehub.inf"));
    QRandomGenerator random(1101);
    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        writer.start(buildPath(QStringLiteral("tests/server/faults_infwriter")), {path});
        QVERIFY2(writer.waitForStarted(Timeout), qPrintable(writer.errorString()));
        // Killed after a varying number of whole writes, wherever the next one then stands.
        const int writes = random.bounded(1, 40);
        QByteArray output;
        QVERIFY(waitUntil(
            [&] {
                output += writer.readAllStandardOutput();
                return output.count("wrote ") >= writes;
            },
            Timeout));
        writer.kill();
        QVERIFY(writer.waitForFinished(Timeout));
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.trimmed().split('\n');
        const qint32 last = lines.last().mid(6).toInt();

        // The last record it reported, or the one it was writing when it died; never a mix.
        const QByteArray stored = readFile(path);
        QCOMPARE(stored.size(), qsizetype(ServerSettingsRecord::Length));
        const qint32 n = ServerSettingsRecord::decode(stored).ListenPort - 10000;
        QVERIFY2(n == last || n == last + 1,
                 qPrintable(QStringLiteral("record %1 after %2").arg(n).arg(last)));
        QCOMPARE(stored, writerRecord(n, stored.at(4)));
    }
}

void FaultsFilesTest::settingsFileThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("told"); // what the operator's message says, in order
    QTest::newRow("writable file") << QStringLiteral("file") << QStringList();
    QTest::newRow("read-only file")
        << QStringLiteral("read-only")
        << QStringList{QStringLiteral("Cannot write "), QStringLiteral("it is read-only"),
                       QStringLiteral("will not be saved")};
    QTest::newRow("a directory of that name")
        << QStringLiteral("directory")
        << QStringList{QStringLiteral("Cannot read "), QStringLiteral("directory"),
                       QStringLiteral("Linehub uses its default settings."),
                       QStringLiteral("Cannot write "), QStringLiteral("it is not a file")};
}

void FaultsFilesTest::settingsFileThatCannotBeUsed()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, told);
    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig(93));
    qunsetenv("COM93");
    const QString path = harness.path(QStringLiteral("Linehub.inf"));
    if (kind == QLatin1String("directory")) {
        // The defaults listen on 2001; should that be taken, another free port is chosen.
        QVERIFY(QDir(harness.dir()).mkdir(QStringLiteral("Linehub.inf")));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::Any, 0));
        harness.prompter().addAnswer(QStringLiteral("text:%1").arg(probe.serverPort()));
    } else {
        ServerSettingsRecord record;
        record.ListenPort = 0;
        writeServerSettings(path, record);
        if (kind == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    }
    const QByteArray before = readFile(path);

    harness.start({QStringLiteral("D")});
    // Consoles can connect whatever the file.
    const quint16 port = harness.window()->listenPort();
    QVERIFY(port != 0);
    QTcpSocket console;
    console.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(waitUntil([&] { return console.state() == QAbstractSocket::ConnectedState; }, Timeout));

    QStringList messages;
    for (const PromptQuestion &question : harness.prompter().questions()) {
        if (question.kind == PromptKind::Message && question.text.contains(path))
            messages << question.text;
    }
    if (told.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        QCOMPARE(messages.size(), 1);
        qsizetype at = 0;
        for (const QString &part : told) {
            at = messages.first().indexOf(part, at);
            QVERIFY2(at >= 0, qPrintable(part + QStringLiteral(" in: ") + messages.first()));
        }
    }

    // The end says whether the settings were saved; what could not be written stays as it was.
    harness.window()->mnuForceShutdown_Click();
    QVERIFY(harness.ended());
    QCOMPARE(harness.exitStatus(), told.isEmpty() ? 0 : 1);
    if (kind == QLatin1String("directory"))
        QVERIFY(QFileInfo(path).isDir());
    else if (kind == QLatin1String("read-only"))
        QCOMPARE(readFile(path), before);
    else
        QCOMPARE(ServerSettingsRecord::decode(readFile(path)).ListenPort, qint32(port));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QTEST_MAIN(FaultsFilesTest)
#include "tst_faults_files.moc"
