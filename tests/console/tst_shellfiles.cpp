// The console in a careless start directory: a settings file or show schedule that is a
// directory, a FIFO, a device or unreadable is never waited on, the user is told once (the
// file and the reason) and the console goes on with its defaults; the exit that cannot save
// its settings still leaves its group and stores the profile, tells the user and ends with
// status 1.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QDir>
#include <QFile>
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

} // namespace

class ShellFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unusableSettingsFile_data();
    void unusableSettingsFile();
    void unusableSchedule_data();
    void unusableSchedule();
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
