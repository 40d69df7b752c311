// The console in a careless start directory: a settings file or show schedule that is a
// directory, a FIFO, a device or unreadable is never waited on, the user is told once (the
// file and the reason) and the console goes on with its defaults; its files cut short or not
// what they claim to be are handled as their own rules say, traced by name and left byte for
// byte; a blank schedule path is a missing folder; the exit that cannot save its settings still
// leaves its group and stores the profile, tells the user and ends with status 1.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "common/trace.h"
#include "console/data/callerlog.h"
#include "console/data/flashmessa.h"
#include "console/data/hotlist.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a start directory gets wrong.
enum class Fault { Directory, Fifo, Device, Unreadable, ReadOnlyFolder, TooLarge, ReadOnlyFile };

// Puts `fault` in place of the file at `path`; false when it could not be done.
bool makeFault(Fault fault, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QFile::remove(path);
    switch (fault) {
    case Fault::Directory:
        return QDir().mkpath(path);
    case Fault::Fifo:
        return ::mkfifo(name.constData(), 0644) == 0;
    case Fault::Device:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Fault::Unreadable: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(553, ' ')) == 553 &&
               f.setPermissions({});
    }
    case Fault::ReadOnlyFolder:
        return QFile::setPermissions(QFileInfo(path).absolutePath(),
                                     QFile::ReadOwner | QFile::ExeOwner);
    case Fault::TooLarge: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(17 * 1024 * 1024);
    }
    case Fault::ReadOnlyFile:
        return QFile::setPermissions(path, QFile::ReadOwner);
    }
    return false;
}

// Faults that rights make are no faults to root.
bool rootIgnores(Fault fault)
{
    return ::geteuid() == 0 &&
           (fault == Fault::Unreadable || fault == Fault::ReadOnlyFolder ||
            fault == Fault::ReadOnlyFile);
}

QStringList messages(ShellConsole &console)
{
    QStringList out;
    for (const PromptQuestion &q : console.harness().prompter().questions()) {
        if (q.kind == PromptKind::Message)
            out << q.text;
    }
    return out;
}

void restoreFolder(const QString &dir)
{
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A console's file, cut short or holding something else than its name claims.
enum class Damage { Empty, OneByte, Cut, CutAtAPage, Random, Text };

QByteArray seededBytes(quint32 seed, int size)
{
    QByteArray out(size, '\0');
    QRandomGenerator generator(seed);
    for (char &c : out)
        c = char(generator.bounded(256));
    return out;
}

// The bytes of a sound file of `kind` ("Writ.inf", a schedule, a caller log or a hot list).
QByteArray soundFile(const QString &kind, const QString &scratch)
{
    if (kind == QLatin1String("Writ.inf"))
        return encodeSettingsRecord(ShellConsole::tcpRecord(2001));
    if (kind == QLatin1String("schedule")) {
        QByteArray out;
        for (int r = 0; r < 42; ++r)
            out += QByteArray("10:00:00   ").append(QByteArray("Segment").leftJustified(20, ' '));
        return out;
    }
    QFile::remove(scratch);
    if (kind == QLatin1String("caller log")) {
        QString why;
        if (!CallerLog::CreateDatabase(scratch, QStringLiteral("User"), &why))
            qWarning("%s", qPrintable(why));
    } else {
        HotList::Create(scratch);
    }
    QFile f(scratch);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray damaged(const QByteArray &sound, Damage damage)
{
    switch (damage) {
    case Damage::Empty:
        return {};
    case Damage::OneByte:
        return sound.left(1);
    case Damage::Cut:
        return sound.left(sound.size() / 2 + 7);
    case Damage::CutAtAPage:
        return sound.left(4096);
    case Damage::Random:
        return seededBytes(20261215, int(sound.size()));
    case Damage::Text:
        return QByteArray("Dear listeners,\r\nthis is a letter, not a file of Cuebird's.\r\n")
            .repeated(20);
    }
    return sound;
}

// Lines of the debug log holding `text`.
QStringList loggedLines(const QString &path, const QString &text)
{
    QStringList out;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return out;
    while (!log.atEnd()) {
        const QString line = QString::fromLatin1(log.readLine()).trimmed();
        if (line.contains(text))
            out << line;
    }
    return out;
}

} // namespace

class ShellFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unusableSettingsFile_data();
    void unusableSettingsFile();
    void unusableSchedule_data();
    void unusableSchedule();
    void damagedFileAtStart_data();
    void damagedFileAtStart();
    void damagedFileWhileRunning_data();
    void damagedFileWhileRunning();
    void blankSchedulePath_data();
    void blankSchedulePath();
    void exitThatCannotSave_data();
    void exitThatCannotSave();
};

void ShellFilesTest::unusableSettingsFile_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a directory") << Fault::Directory << QStringLiteral("not a regular file");
    QTest::newRow("a FIFO") << Fault::Fifo << QStringLiteral("not a regular file");
    QTest::newRow("a device") << Fault::Device << QStringLiteral("not a regular file");
    QTest::newRow("mode 000") << Fault::Unreadable << QStringLiteral("Permission denied");
    QTest::newRow("missing in a read-only folder")
        << Fault::ReadOnlyFolder << QStringLiteral("No such file or directory");
}

void ShellFilesTest::unusableSettingsFile()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    if (rootIgnores(fault))
        QSKIP("Rights do not bind root");
    ShellConsole console;
    const QString path = console.path(QStringLiteral("Writ.inf"));
    QVERIFY(makeFault(fault, path));
    const auto restore = qScopeGuard([&] { restoreFolder(console.harness().dir()); });
    Cuebird &w = console.load();
    // The start-up ran to its end with the defaults of a console without settings.
    QVERIFY(w.resizer().isOn());
    QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    QVERIFY(!w.state().SettingsLoaded);
    // Told once about the settings file (a read-only folder costs the schedule too).
    QStringList told;
    for (const QString &text : messages(console)) {
        if (text.contains(path))
            told << text;
    }
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(reason) &&
                 told.first().contains(QStringLiteral("default settings")),
             qPrintable(told.first()));
}

void ShellFilesTest::unusableSchedule_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("a directory") << Fault::Directory;
    QTest::newRow("a FIFO") << Fault::Fifo;
    QTest::newRow("a device") << Fault::Device;
}

void ShellFilesTest::unusableSchedule()
{
    QFETCH(Fault, fault);
    CaptureServer server;
    server.listen();
    ShellConsole console;
    const QString path = console.path(QStringLiteral("SHOWS.TXT"));
    QVERIFY(makeFault(fault, path));
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.SchedulePath = QFile::encodeName(path);
    console.writeSettings(r);
    Cuebird &w = console.load();
    // Told, NoName.txt taken instead, and the console linked as its settings say.
    const QStringList told = messages(console);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(path) && told.first().contains(QStringLiteral("NoName.txt")),
             qPrintable(told.first()));
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    QVERIFY(w.WinsockMenu->isChecked());
    QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
    QVERIFY(w.resizer().isOn());
}

void ShellFilesTest::damagedFileAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Damage>("damage");
    // What the debug log holds about the file (naming it), empty when the file is to pass in
    // silence.
    QTest::addColumn<QString>("trace");
    QTest::newRow("Writ.inf empty") << QStringLiteral("Writ.inf") << Damage::Empty << QString();
    QTest::newRow("Writ.inf of one byte")
        << QStringLiteral("Writ.inf") << Damage::OneByte << QString();
    QTest::newRow("Writ.inf of random bytes")
        << QStringLiteral("Writ.inf") << Damage::Random << QStringLiteral("Writ.inf is damaged");
    QTest::newRow("Writ.inf a letter")
        << QStringLiteral("Writ.inf") << Damage::Text << QStringLiteral("Writ.inf is damaged");
    QTest::newRow("schedule cut inside a record")
        << QStringLiteral("schedule") << Damage::Cut << QStringLiteral("SHOWS.TXT");
    QTest::newRow("schedule a letter")
        << QStringLiteral("schedule") << Damage::Text << QStringLiteral("SHOWS.TXT");
    QTest::newRow("caller log cut")
        << QStringLiteral("caller log") << Damage::Cut << QStringLiteral("CALLS.MDB");
    QTest::newRow("caller log empty")
        << QStringLiteral("caller log") << Damage::Empty << QStringLiteral("CALLS.MDB");
    QTest::newRow("caller log a letter")
        << QStringLiteral("caller log") << Damage::Text << QStringLiteral("CALLS.MDB");
    QTest::newRow("caller log cut after a page")
        << QStringLiteral("caller log") << Damage::CutAtAPage << QStringLiteral("CALLS.MDB");
    QTest::newRow("hot list cut")
        << QStringLiteral("hot list") << Damage::Cut << QStringLiteral("HOT.QDB");
    QTest::newRow("hot list cut after a page")
        << QStringLiteral("hot list") << Damage::CutAtAPage << QStringLiteral("HOT.QDB");
    QTest::newRow("hot list of random bytes")
        << QStringLiteral("hot list") << Damage::Random << QStringLiteral("HOT.QDB");
}

// A file of the console damaged before it starts: the start-up goes on to its link, the user
// learns of it as the file's own rules say, the debug log names the file (a Writ.inf under two
// bytes is no file at all and passes in silence), and the file is left byte for byte.
void ShellFilesTest::damagedFileAtStart()
{
    QFETCH(QString, kind);
    QFETCH(Damage, damage);
    QFETCH(QString, trace);
    CaptureServer server;
    server.listen();
    ShellConsole console;
    const QMap<QString, QString> names{{QStringLiteral("Writ.inf"), QStringLiteral("Writ.inf")},
                                       {QStringLiteral("schedule"), QStringLiteral("SHOWS.TXT")},
                                       {QStringLiteral("caller log"), QStringLiteral("CALLS.MDB")},
                                       {QStringLiteral("hot list"), QStringLiteral("HOT.QDB")}};
    const QString path = console.path(names.value(kind));
    const QByteArray bytes =
        damaged(soundFile(kind, console.path(QStringLiteral("scratch"))), damage);
    if (kind != QLatin1String("Writ.inf")) {
        SettingsRecord r = ShellConsole::tcpRecord(server.port());
        if (kind == QLatin1String("schedule"))
            r.SchedulePath = "SHOWS.TXT";
        else if (kind == QLatin1String("caller log"))
            r.LogDatabasePath = "CALLS.MDB";
        else
            r.HotListPath = "HOT.QDB";
        console.writeSettings(r);
    }
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const QString logPath = console.debugLogPath();
    Cuebird &w = console.loadWithDebugLog();
    if (kind != QLatin1String("Writ.inf"))
        QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    // The hot list is opened with the flash-message window; the schedule is read anew when
    // the window is activated, and followed by the clock's ticks.
    // Then each is used as a running console uses it: the flash-message window opens the hot
    // list and adds a message to it; a call that ends is logged.
    if (kind == QLatin1String("hot list")) {
        FlashMessA &f = w.flashMessA();
        f.Text1->setText(QStringLiteral("Call the newsroom"));
        f.AddCurrent_Click();
    }
    if (kind == QLatin1String("caller log") && !w.state().Data1DatabaseName.isEmpty()) {
        w.state().CallerRecord[0].Name = "Al";
        w.LineName(0)->setCaption(QStringLiteral("Al"));
        w.WriteCallerLogEntry(0);
    }
    CloseDebugLog();

    QStringList told = messages(console);
    if (!console.message().isEmpty())
        told << console.message();
    const QString name = names.value(kind);
    if (trace.isEmpty()) {
        QVERIFY2(loggedLines(logPath, name).isEmpty(),
                 qPrintable(loggedLines(logPath, name).join(u'\n')));
        for (const QString &text : std::as_const(told))
            QVERIFY2(!text.contains(name), qPrintable(text));
    } else {
        QVERIFY2(!loggedLines(logPath, trace).isEmpty(),
                 qPrintable(QStringLiteral("nothing logged about %1; told: %2; log: %3")
                                .arg(trace, told.join(u'|'),
                                     loggedLines(logPath, QStringLiteral("Error")).join(u'|'))));
    }
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == bytes);
}

void ShellFilesTest::damagedFileWhileRunning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("file");
    QTest::newRow("schedule cut") << QStringLiteral("schedule") << Damage::Cut
                                  << QStringLiteral("SHOWS.TXT");
    QTest::newRow("schedule a letter")
        << QStringLiteral("schedule") << Damage::Text << QStringLiteral("SHOWS.TXT");
    QTest::newRow("caller log cut")
        << QStringLiteral("caller log") << Damage::Cut << QStringLiteral("CALLS.MDB");
    QTest::newRow("caller log cut after a page")
        << QStringLiteral("caller log") << Damage::CutAtAPage << QStringLiteral("CALLS.MDB");
    QTest::newRow("caller log a letter")
        << QStringLiteral("caller log") << Damage::Text << QStringLiteral("CALLS.MDB");
    QTest::newRow("hot list cut")
        << QStringLiteral("hot list") << Damage::Cut << QStringLiteral("HOT.QDB");
    QTest::newRow("hot list emptied")
        << QStringLiteral("hot list") << Damage::Empty << QStringLiteral("HOT.QDB");
}

// A sound file of the console damaged while it runs, then used as a running console uses it
// (the schedule re-read when the window is activated, a call logged, a message added to the hot
// list): traced by name, the console goes on, and the damaged file is left byte for byte.
void ShellFilesTest::damagedFileWhileRunning()
{
    QFETCH(QString, kind);
    QFETCH(Damage, damage);
    QFETCH(QString, file);
    CaptureServer server;
    server.listen();
    ShellConsole console;
    const QString path = console.path(file);
    const QByteArray sound = soundFile(kind, path);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(sound) == sound.size());
    }
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    if (kind == QLatin1String("schedule"))
        r.SchedulePath = file.toLatin1();
    else if (kind == QLatin1String("caller log"))
        r.LogDatabasePath = file.toLatin1();
    else
        r.HotListPath = file.toLatin1();
    console.writeSettings(r);
    const QString logPath = console.debugLogPath();
    Cuebird &w = console.loadWithDebugLog();
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    FlashMessA *flash = kind == QLatin1String("hot list") ? &w.flashMessA() : nullptr;
    if (flash)
        QVERIFY(flash->DBList1->isEnabled());
    QVERIFY(loggedLines(logPath, file).isEmpty());

    const QByteArray bytes = damaged(sound, damage);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                f.write(bytes) == bytes.size());
    }
    if (kind == QLatin1String("schedule")) {
        w.Form_GotFocus();
    } else if (kind == QLatin1String("caller log")) {
        w.state().CallerRecord[0].Name = "Al";
        w.LineName(0)->setCaption(QStringLiteral("Al"));
        w.WriteCallerLogEntry(0);
        QVERIFY2(console.message().startsWith(QStringLiteral("The caller log")),
                 qPrintable(console.message()));
    } else {
        flash->Text1->setText(QStringLiteral("Call the newsroom"));
        flash->AddCurrent_Click();
    }
    // The console goes on: a line status still reaches it.
    QVERIFY(syncConsole(server, w));
    CloseDebugLog();
    QVERIFY2(!loggedLines(logPath, file).isEmpty(),
             qPrintable(loggedLines(logPath, QStringLiteral("Error")).join(u'|')));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == bytes);
}

void ShellFilesTest::blankSchedulePath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("all blanks") << QByteArray(100, ' ');
}

// No console writes a blank schedule path; one found in Writ.inf is taken as a schedule whose
// folder is gone: NoName.txt, the message, and the start-up goes on to its link.
void ShellFilesTest::blankSchedulePath()
{
    QFETCH(QByteArray, path);
    CaptureServer server;
    server.listen();
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.SchedulePath = path;
    console.writeSettings(r);
    const QByteArray before = console.settingsBytes();
    Cuebird &w = console.load();
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    QVERIFY(w.WinsockMenu->isChecked());
    QVERIFY(w.resizer().isOn());
    QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
    QVERIFY(QFileInfo::exists(console.path(QStringLiteral("NoName.txt"))));
    QCOMPARE(console.message(), QStringLiteral("The show schedule file cannot be found!  "
                                               "Cuebird uses NoName.txt instead."));
    QVERIFY(messages(console).isEmpty());
    QCOMPARE(console.settingsBytes(), before);
}

void ShellFilesTest::exitThatCannotSave_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Writ.inf a directory")
        << Fault::Directory << QStringLiteral("not a regular file");
    QTest::newRow("Writ.inf over 16 MiB") << Fault::TooLarge << QStringLiteral("too large");
    QTest::newRow("read-only Writ.inf") << Fault::ReadOnlyFile << QString();
    QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << QString();
}

void ShellFilesTest::exitThatCannotSave()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    if (rootIgnores(fault))
        QSKIP("Rights do not bind root");
    CaptureServer server;
    server.listen();
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(server.port());
    r.UserName = "pat";
    r.StudioGroup = 3;
    console.writeSettings(r);
    Cuebird &w = console.load();
    QVERIFY(server.waitForPacket(PacketKind::ModeNotice));
    server.clear();
    const QString path = console.path(QStringLiteral("Writ.inf"));
    QVERIFY(makeFault(fault, path));
    const auto restore = qScopeGuard([&] { restoreFolder(console.harness().dir()); });
    QVERIFY(messages(console).isEmpty());

    w.Shape1->setFillColor(QColor(0, 255, 0));
    w.ExitMenu->trigger();
    QVERIFY(console.ended());
    QCOMPARE(w.exitStatus(), 1);
    // Every later step ran: the console left its group and stored its profile.
    QVERIFY(server.waitForPacket(PacketKind::UserProfileSave));
    QCOMPARE(server.all(PacketKind::StudioUnregister).size(), 1);
    // The user was told, naming the file and the reason.
    const QStringList told = messages(console);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("could not be saved")) &&
                 told.first().contains(path) && told.first().contains(reason),
             qPrintable(told.first()));
}

QTEST_MAIN(ShellFilesTest)
#include "tst_shellfiles.moc"
