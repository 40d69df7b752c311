// An apply of the configuration that fails leaves the previous configuration serving exactly as
// it was: its studios, Pods and lines, the consoles' registrations, the calls with their data
// and the next call; the operator's box says why, as the file is now, and that the previous
// configuration still runs. Every apply reads StudioConfig.mdb afresh, so the same editor
// window applies once the file can be read again. "&Configure" on a file it cannot read shows no
// editor, but a box that says why. Applies go through Linehub's window, "&Configure" then
// "E&xit", with Pods on simulators and consoles over TCP.
#include "tests/server/tcpfixture.h"
#include "tests/support/sqlitetoollock.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "common/podprotocol.h"
#include "platform/database.h"
#include "platform/eventwait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

#include <memory>

namespace {
const QByteArray CallerData = "\x02"
                              "Cara Dunn\x02"
                              "Hull\x02"
                              "Roadworks\x02";
const QString Prefix = QStringLiteral("The configuration could not be applied: StudioConfig.mdb "
                                      "could not be opened: ");
const QString StillRuns =
    QStringLiteral("Linehub still runs the previous configuration, unchanged.");

// A tmpfs of the test's own, mounted on a temporary folder, that can be made read-only.
class SmallDisk {
public:
    SmallDisk()
    {
        mounted_ = dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(),
                                             "tmpfs", 0, "size=4m") == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }
    bool setReadOnly() const
    {
        return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

bool hasPush(const TcpConsole &console, int port, const QByteArray &report)
{
    for (const CommandPacket &p : console.all(PacketKind::LineStatusPush)) {
        if (p.Buffer.mid((port - 1) * 3, 3) == report)
            return true;
    }
    return false;
}
} // namespace

class ApplyFailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();

    void failedApplyKeepsThePreviousConfiguration_data();
    void failedApplyKeepsThePreviousConfiguration();
    void openingOnAFileItCannotReadSaysSoAndShowsNoEditor_data();
    void openingOnAFileItCannotReadSaysSoAndShowsNoEditor();
    void noConfigurationWhileOneRunsGetsABoxAndNoSetUp_data();
    void noConfigurationWhileOneRunsGetsABoxAndNoSetUp();

private:
    // "&Configure" (warning and password answered); the editor, or null.
    Configure *openEditor();
    // Every studio of the previous configuration is served: the registered consoles still get
    // the Pods' pushes, a console that logs in now registers and follows each Pod, and the held
    // call on line 5 of studio A keeps its data and stays the next call.
    void checkPreviousConfigurationServes(TcpConsole &a, TcpConsole &b, int round);

    TcpFixture fixture_;
    std::unique_ptr<SmallDisk> disk_;
};

void ApplyFailsTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void ApplyFailsTest::cleanup()
{
    // The fixture goes before the disk its configuration may name.
    fixture_.stop();
    disk_.reset();
}

void ApplyFailsTest::cleanupTestCase()
{
    fixture_.stop();
}

Configure *ApplyFailsTest::openEditor()
{
    ScriptedPrompter &prompter = fixture_.harness().prompter();
    if (Model().anyClientRegistered())
        prompter.addAnswer(QStringLiteral("yes"));
    prompter.addAnswer(QStringLiteral("text:Robin"));
    fixture_.window().Command1->click();
    return Forms::configureIfLoaded();
}

void ApplyFailsTest::checkPreviousConfigurationServes(TcpConsole &a, TcpConsole &b, int round)
{
    QCOMPARE(Model().StudioCollection.size(), 2);
    QCOMPARE(Model().PodCollection.size(), 2);
    QCOMPARE(Model().LineCollection.size(), 40);
    QCOMPARE(Model().line(5)->Line_Data, CallerData);
    QCOMPARE(Model().studio(1)->NextCall, qint16(5));
    QCOMPARE(SlotOf(Model().pod(1)->Current_Status, 5), QByteArray("H04"));
    QVERIFY(a.isConnected() && b.isConnected());

    auto fresh = fixture_.openConsole();
    QVERIFY(fresh);
    QVERIFY(TcpFixture::registerFor(*fresh, 1));
    QVERIFY(TcpFixture::registerFor(*fresh, 2));
    // The held call's data and the next call reach the console that registered now.
    const QList<CommandPacket> data = fresh->all(PacketKind::CallerDataPush);
    QVERIFY(std::any_of(data.cbegin(), data.cend(), [](const CommandPacket &p) {
        return p.GroupNo == 1 && p.LineNo == 4 && p.Buffer.contains("Cara Dunn");
    }));
    const QList<CommandPacket> next = fresh->all(PacketKind::NextCallPush);
    QVERIFY(std::any_of(next.cbegin(), next.cend(),
                        [](const CommandPacket &p) { return p.GroupNo == 1 && p.LineNo == 4; }));

    // Every studio's Pod reaches the consoles registered before and the one registered now:
    // a ring on port 2 or 3 of Pod A, and on port 3 or 4 of Pod B (its studio lines 3 and 4).
    const int portA = 2 + round;
    const int portB = 3 + round;
    fixture_.podA().command("ring " + QByteArray::number(portA));
    fixture_.podB().command("ring " + QByteArray::number(portB));
    const QByteArray rungA = "R0" + QByteArray::number(portA - 1);
    const QByteArray rungB = "R0" + QByteArray::number(portB - 1);
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(a, portA, rungA), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(b, portB, rungB), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(*fresh, portA, rungA), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(*fresh, portB, rungB), 30000);
}

void ApplyFailsTest::failedApplyKeepsThePreviousConfiguration_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a copy another program holds locked put in its place")
        << QStringLiteral("locked") << QStringLiteral("another program holds it locked");
    QTest::newRow("a text file renamed over it")
        << QStringLiteral("not a database") << QStringLiteral("it holds text, not a database");
    QTest::newRow("on a disk that is read-only")
        << QStringLiteral("read-only") << QStringLiteral("it cannot be ");
}

void ApplyFailsTest::failedApplyKeepsThePreviousConfiguration()
{
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    const QString config = fixture_.harness().path(QStringLiteral("StudioConfig.mdb"));
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    if (trouble == QLatin1String("read-only")) {
        disk_ = std::make_unique<SmallDisk>();
        if (!disk_->mounted())
            QSKIP("No tmpfs can be mounted here");
    }

    // Studio A: line 5 held with caller data and marked as the next call.
    auto a = fixture_.openConsole();
    auto b = fixture_.openConsole();
    QVERIFY(a && b);
    QVERIFY(TcpFixture::registerFor(*a, 1));
    QVERIFY(TcpFixture::registerFor(*b, 2));
    fixture_.podA().command("state 5 H");
    QTRY_COMPARE_WITH_TIMEOUT(SlotOf(Model().pod(1)->Current_Status, 5), QByteArray("H04"), 30000);
    a->send(request(PacketKind::CallerDataPost, 1, 4, PacketNone, CallerData));
    a->send(request(PacketKind::NextCallPost, 1, 4));
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(5)->Line_Data, CallerData, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->NextCall, qint16(5), 30000);
    const auto studiosBefore = Model().StudioCollection;

    Configure *editor = openEditor();
    QVERIFY(editor);
    std::unique_ptr<SqliteToolLock> lock;
    if (trouble == QLatin1String("locked")) {
        // The editor's own connection keeps another program from taking the file it holds;
        // a copy that program holds locked takes its place.
        const QString copy = fixture_.harness().path(QStringLiteral("copy.mdb"));
        {
            Database source = Database::open(config);
            source.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy));
        }
        lock = std::make_unique<SqliteToolLock>(copy);
        QVERIFY(lock->held());
        QVERIFY(QFile::rename(config, aside));
        QVERIFY(QFile::rename(copy, config));
    } else if (trouble == QLatin1String("not a database")) {
        QVERIFY(QFile::rename(config, aside));
        QFile text(config);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Studio A: lines 1 to 10\n").repeated(100));
    } else if (trouble == QLatin1String("read-only")) {
        // Its copy on a disk that is then made read-only takes its place.
        const QString copy = disk_->path(QStringLiteral("StudioConfig.mdb"));
        {
            Database source = Database::open(config);
            source.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy));
        }
        {
            Database switched = Database::open(copy); // a write-ahead-log file, as Linehub's
        }
        QVERIFY(disk_->setReadOnly());
        QVERIFY(QFile::rename(config, aside));
        QVERIFY(QFile::link(copy, config));
    }

    ScriptedPrompter &prompter = fixture_.harness().prompter();
    const qsizetype asked = prompter.questions().size();
    prompter.addAnswer(QStringLiteral("ok"));
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    QCOMPARE(prompter.questions().size(), asked + 1);
    const QString told = prompter.questions().last().text;
    QVERIFY2(told.startsWith(Prefix) && told.contains(reason) && told.endsWith(StillRuns),
             qPrintable(told));
    QCOMPARE(Forms::configureIfLoaded(), editor);
    // The model is the one that ran before, item for item, registrations included.
    QVERIFY(Model().StudioCollection == studiosBefore);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
    QCOMPARE(Model().studio(2)->Client_Collection.size(), 1);
    QVERIFY(!fixture_.trace().contains("WinsockInt_CloseSession Error"));
    checkPreviousConfigurationServes(*a, *b, 0);

    // The trouble goes; "E&xit" in the same window applies.
    if (lock)
        lock->release();
    QVERIFY(QFile::remove(config));
    QVERIFY(QFile::rename(aside, config));
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 60000);
    QCOMPARE(prompter.questions().size(), asked + 1);
    QVERIFY(Model().StudioCollection != studiosBefore);
    QCOMPARE(Model().StudioCollection.size(), 2);
    // The held call came through the apply; the consoles register again and follow the Pods.
    QCOMPARE(Model().line(5)->Line_Data, CallerData);
    QVERIFY(a->waitForDisconnected(30000));
    QVERIFY(b->waitForDisconnected(30000));
    auto again = fixture_.openConsole();
    auto againB = fixture_.openConsole();
    QVERIFY(again && againB);
    QVERIFY(TcpFixture::registerFor(*again, 1));
    QVERIFY(TcpFixture::registerFor(*againB, 2));
    checkPreviousConfigurationServes(*again, *againB, 1);
}

// "&Configure" on a StudioConfig.mdb it cannot read now (another program holds it in exclusive
// locking mode, a text file was renamed over it): a box at the opening says why and that Linehub
// still runs the configuration it has, and no editor stays to show an empty configuration; the
// configuration serves on. Once the file can be read, "&Configure" shows it and "E&xit" applies.
void ApplyFailsTest::openingOnAFileItCannotReadSaysSoAndShowsNoEditor_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("told");
    QTest::newRow("locked by another program")
        << QStringLiteral("locked") << QStringLiteral("another program holds it locked")
        << QStringLiteral("The configuration in %1 cannot be read now: another program holds "
                          "it locked. Close the program that holds it, then choose "
                          "\"Configure\" again. Linehub still runs the configuration it has, "
                          "unchanged.");
    QTest::newRow("a text file renamed over it")
        << QStringLiteral("not a database") << QStringLiteral("it holds text, not a database")
        << QStringLiteral("The configuration in %1 cannot be edited: it holds text, not a "
                          "database. Put the right file back in its place, then choose "
                          "\"Configure\" again. Linehub still runs the configuration it has, "
                          "unchanged.");
    QTest::newRow("emptied")
        << QStringLiteral("empty") << QStringLiteral("it is empty (0 bytes), not a database")
        << QStringLiteral("The configuration in %1 cannot be edited: it is empty (0 bytes), not "
                          "a database. Put the right file back in its place, then choose "
                          "\"Configure\" again. Linehub still runs the configuration it has, "
                          "unchanged.");
}

void ApplyFailsTest::openingOnAFileItCannotReadSaysSoAndShowsNoEditor()
{
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    QFETCH(QString, told);
    const QString config = fixture_.harness().path(QStringLiteral("StudioConfig.mdb"));
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    auto console = fixture_.openConsole();
    QVERIFY(console);
    QVERIFY(TcpFixture::registerFor(*console, 1));
    std::unique_ptr<SqliteToolLock> lock;
    if (trouble == QLatin1String("locked")) {
        lock = std::make_unique<SqliteToolLock>(config);
        QVERIFY(lock->held());
    } else {
        QVERIFY(QFile::rename(config, aside));
        QFile text(config);
        QVERIFY(text.open(QIODevice::WriteOnly));
        if (trouble == QLatin1String("not a database"))
            text.write(QByteArray("Studio A: lines 1 to 10\n").repeated(100));
    }

    ScriptedPrompter &prompter = fixture_.harness().prompter();
    const auto before = Model().StudioCollection;
    const qsizetype asked = prompter.questions().size();
    prompter.addAnswer(QStringLiteral("yes"));
    prompter.addAnswer(QStringLiteral("text:Robin"));
    prompter.addAnswer(QStringLiteral("ok"));
    fixture_.window().Command1->click();
    // The warning, the password, then the box: the file once, why in plain words, what to do,
    // and what Linehub runs.
    QCOMPARE(prompter.questions().size(), asked + 3);
    QCOMPARE(prompter.questions().last().text, told.arg(config));
    QCOMPARE(prompter.questions().last().text.count(config), 1);
    QVERIFY(told.contains(reason));
    QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 30000);
    QVERIFY(Model().StudioCollection == before);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
    fixture_.podA().command("ring 2");
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(*console, 2, "R01"), 30000);

    // The file back: "&Configure" shows the configuration, and "E&xit" applies it.
    if (lock)
        lock.reset();
    else {
        QVERIFY(QFile::remove(config));
        QVERIFY(QFile::rename(aside, config));
    }
    Configure *editor = openEditor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->Data4);
    QCOMPARE(editor->DBCombo4->count(), 2);
    const qsizetype shown = prompter.questions().size();
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 60000);
    QCOMPARE(prompter.questions().size(), shown);
    QVERIFY(Model().StudioCollection != before);
    QCOMPARE(Model().StudioCollection.size(), 2);
}

// While the configuration runs, another program puts an SQLite file without a studio in the
// place of StudioConfig.mdb, or takes it away: "&Configure" asks none of the new station's
// questions, writes nothing and shows no editor, but a box that says what the file is and what
// to do; the configuration serves on. Once the file is back, "&Configure" shows it.
void ApplyFailsTest::noConfigurationWhileOneRunsGetsABoxAndNoSetUp_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("told");
    QTest::newRow("an SQLite file without a studio")
        << true
        << QStringLiteral("There is no configuration to edit in %1: it is a database that holds "
                          "no studio. Linehub still runs the configuration it has, unchanged, "
                          "and nothing was written. Put the configuration file back in its "
                          "place and choose \"Configure\" again. To set up a new station "
                          "instead, end Linehub and start it again: the start asks for the new "
                          "station and keeps this file aside.");
    QTest::newRow("no file")
        << false
        << QStringLiteral("There is no configuration to edit in %1: it is missing. Linehub "
                          "still runs the configuration it has, unchanged, and nothing was "
                          "written. Put the configuration file back in its place and choose "
                          "\"Configure\" again. To set up a new station instead, end Linehub "
                          "and start it again: the start asks for the new station.");
}

void ApplyFailsTest::noConfigurationWhileOneRunsGetsABoxAndNoSetUp()
{
    QFETCH(bool, foreign);
    QFETCH(QString, told);
    const QString config = fixture_.harness().path(QStringLiteral("StudioConfig.mdb"));
    const QString aside = fixture_.harness().path(QStringLiteral("aside.mdb"));
    auto console = fixture_.openConsole();
    QVERIFY(console);
    QVERIFY(TcpFixture::registerFor(*console, 1));
    QVERIFY(QFile::rename(config, aside));
    QByteArray foreignBytes;
    if (foreign) {
        const QString other = fixture_.harness().path(QStringLiteral("other.db"));
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"),
                   {other, QStringLiteral("CREATE TABLE Notes (Text TEXT); INSERT INTO Notes "
                                          "VALUES ('not a studio');")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QFile file(other);
        QVERIFY(file.open(QIODevice::ReadOnly));
        foreignBytes = file.readAll();
        file.close();
        QVERIFY(QFile::rename(other, config));
    }
    const QStringList before = QDir(fixture_.harness().dir()).entryList(QDir::Files);

    ScriptedPrompter &prompter = fixture_.harness().prompter();
    const auto studios = Model().StudioCollection;
    const qsizetype asked = prompter.questions().size();
    prompter.addAnswer(QStringLiteral("yes"));
    prompter.addAnswer(QStringLiteral("text:Robin"));
    fixture_.window().Command1->click();
    // The warning, the password, the box: no question of a set-up.
    QCOMPARE(prompter.questions().size(), asked + 3);
    QCOMPARE(prompter.questions().last().text, told.arg(config));
    QVERIFY(!Forms::configureIfLoaded());
    // Nothing new beside it: no configuration built, none kept aside.
    for (const QString &name : QDir(fixture_.harness().dir()).entryList(QDir::Files))
        QVERIFY2(before.contains(name), qPrintable(name));
    if (foreign) {
        QFile file(config);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), foreignBytes);
    } else {
        QVERIFY(!QFile::exists(config));
    }
    QVERIFY(Model().StudioCollection == studios);
    fixture_.podA().command("ring 2");
    QTRY_VERIFY_WITH_TIMEOUT(hasPush(*console, 2, "R01"), 30000);

    // The configuration back in its place: "&Configure" shows it.
    QFile::remove(config);
    QVERIFY(QFile::rename(aside, config));
    Configure *editor = openEditor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->DBCombo4->count(), 2);
}

QTEST_MAIN(ApplyFailsTest)
#include "tst_apply_fails.moc"
