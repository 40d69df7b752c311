// The caller log's backlog on disk: each console in a folder keeps its own file under a lock, a
// start takes up the files nobody holds, a call written is marked at once, a file that cannot be
// rewritten is not replayed, a file that is no backlog (not a regular file, too large, anything
// unexpected in it) and a lock that nobody holds and names no console go aside under a fresh name,
// told, and a folder that takes no lock names the calls left in it. Then the same on a real
// console: the kept calls are written behind the window through the pass, the file kept up to
// date.
#include "console/data/backlogfile.h"
#include "console/data/callerlog.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Rows = QList<CallerLogBacklog::Row>;

CallerLogBacklog::Row row(const QString &log, const QByteArray &name, quint64 id)
{
    CallerLogEntry entry;
    entry.CallerName = name;
    entry.User = QByteArray(100, ' ');
    return {log, entry, id};
}

QStringList namesOf(const Rows &rows)
{
    QStringList names;
    for (const CallerLogBacklog::Row &kept : rows)
        names << QString::fromLatin1(kept.entry.CallerName);
    return names;
}

Rows loaded(const QString &path)
{
    Rows rows;
    BacklogFile::load(path, &rows, nullptr);
    return rows;
}

// A call of the first format, as stored files of earlier consoles hold it.
QByteArray firstFormatCall(const QByteArray &name)
{
    return R"({"log": "/logs/a.mdb", "fields": [")" + name +
           R"(", "", "", "", "", "", "", "", "", "", "", "", "", ""]})";
}

QStringList callerNames(const QString &log)
{
    QStringList names;
    Database db = Database::open(log);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"Caller Name\" FROM \"Caller Records\" "
                                             "ORDER BY rowid"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

} // namespace

class TestBacklogFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachConsoleKeepsItsOwnFile();
    void aStartTakesUpTheFilesNobodyHolds();
    void aCallWrittenIsMarkedAtOnce();
    void whatIsNoBacklogGoesAsideUnderAFreshName_data();
    void whatIsNoBacklogGoesAsideUnderAFreshName();
    void aLockNobodyHoldsGoesAside_data();
    void aLockNobodyHoldsGoesAside();
    void aFolderThatRefusesLocksNamesTheCallsLeft();
    void aFileThatCannotBeRewrittenIsNotReplayed();
    void theConsoleWritesItsKeptCallsBehindTheWindow();
};

// Two consoles in one folder: each has its file, and one's save (or its removal once none is
// kept) never touches the other's calls.
void TestBacklogFile::eachConsoleKeepsItsOwnFile()
{
    QTemporaryDir dir;
    BacklogFile first;
    BacklogFile second;
    QVERIFY(first.claim(dir.path()).problems.isEmpty());
    QVERIFY(second.claim(dir.path()).problems.isEmpty());
    QCOMPARE(first.path(), BacklogFile::pathIn(dir.path()));
    QCOMPARE(second.path(), dir.filePath(QStringLiteral("KeptCalls-2.json")));
    QVERIFY(first.save({row(QStringLiteral("a"), "A1", 1)}, nullptr));
    QVERIFY(second.save({row(QStringLiteral("b"), "B1", 1), row(QStringLiteral("b"), "B2", 2)},
                        nullptr));
    QVERIFY(first.save({}, nullptr));
    QVERIFY(!QFile::exists(first.path()));
    QCOMPARE(namesOf(loaded(second.path())), (QStringList{"B1", "B2"}));
    // A third console while both run takes neither's calls.
    BacklogFile third;
    const BacklogFile::TakeUp found = third.claim(dir.path());
    QVERIFY(found.rows.isEmpty());
    QCOMPARE(namesOf(loaded(second.path())), (QStringList{"B1", "B2"}));
}

// Consoles that are gone (their locks free): a start takes its own file's calls first, then those
// of every other file nobody holds, into its own file; a file a running console holds stays.
void TestBacklogFile::aStartTakesUpTheFilesNobodyHolds()
{
    QTemporaryDir dir;
    auto first = std::make_unique<BacklogFile>();
    auto second = std::make_unique<BacklogFile>();
    auto third = std::make_unique<BacklogFile>();
    first->claim(dir.path());
    second->claim(dir.path());
    third->claim(dir.path());
    QVERIFY(first->save({row(QStringLiteral("a"), "A1", 1)}, nullptr));
    QVERIFY(second->save({row(QStringLiteral("b"), "B1", 1)}, nullptr));
    QVERIFY(third->save({row(QStringLiteral("c"), "C1", 1), row(QStringLiteral("c"), "C2", 2)},
                        nullptr));
    const QString held = second->path();
    first.reset();
    third.reset();

    BacklogFile next;
    const BacklogFile::TakeUp found = next.claim(dir.path());
    QVERIFY2(found.problems.isEmpty(), qPrintable(found.problems.join(u'\n')));
    QCOMPARE(next.path(), BacklogFile::pathIn(dir.path()));
    QCOMPARE(namesOf(found.rows), (QStringList{"A1", "C1", "C2"}));
    QCOMPARE(namesOf(loaded(next.path())), (QStringList{"A1", "C1", "C2"}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("KeptCalls-3.json"))));
    QCOMPARE(namesOf(loaded(held)), QStringList{"B1"});
}

// Each call written is marked in the file at once: what a start after a crash reads is the calls
// still unwritten. A stored file of the first format is read too.
void TestBacklogFile::aCallWrittenIsMarkedAtOnce()
{
    QTemporaryDir dir;
    BacklogFile kept;
    kept.claim(dir.path());
    QVERIFY(kept.save({row(QStringLiteral("a"), "A1", 7), row(QStringLiteral("a"), "A2", 8),
                       row(QStringLiteral("a"), "A3", 9)},
                      nullptr));
    QString error;
    QVERIFY2(kept.markWritten(7, &error), qPrintable(error));
    QVERIFY2(kept.markWritten(9, &error), qPrintable(error));
    QCOMPARE(namesOf(loaded(kept.path())), QStringList{"A2"});

    const QString stored = dir.filePath(QStringLiteral("stored.json"));
    QVERIFY(writeAll(stored, R"({"format": "Cuebird kept calls 1", "calls": [)" +
                                 firstFormatCall("Old1") + ", " + firstFormatCall("Old2") + "]}"));
    QCOMPARE(namesOf(loaded(stored)), (QStringList{"Old1", "Old2"}));
}

// A file in the place of a console's kept calls that is no backlog of its: it is moved aside under
// a name not yet taken (an earlier one set aside stays as it was), the user is told, and the
// start goes on at once with no calls from it.
void TestBacklogFile::whatIsNoBacklogGoesAsideUnderAFreshName_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("text");
    const QByteArray head = R"({"format": "Cuebird kept calls 2", "calls": )";
    const QByteArray fields = R"(["N", "", "", "", "", "", "", "", "", "", "", "", "", ""])";
    QTest::newRow("calls as a text") << QByteArray("text") << head + R"("A1"})";
    QTest::newRow("calls as an object") << QByteArray("text") << head + R"({"log": "a"}})";
    QTest::newRow("fields as numbers")
        << QByteArray("text")
        << head + R"([{"written": 0, "log": "a", "fields": [1,2,3,4,5,6,7,8,9,10,11,12,13,14]}]})";
    QTest::newRow("written as a text")
        << QByteArray("text")
        << head + R"([{"written": "no", "log": "a", "fields": )" + fields + "}]}";
    QTest::newRow("a member of no backlog")
        << QByteArray("text")
        << head + R"([{"written": 0, "log": "a", "fields": )" + fields + R"(, "more": 1}]})";
    QTest::newRow("the log as a number")
        << QByteArray("text") << head + R"([{"written": 0, "log": 5, "fields": )" + fields + "}]}";
    QTest::newRow("cut short") << QByteArray("text") << head + R"([{"written": 0, "lo)";
    QTest::newRow("a pipe") << QByteArray("fifo") << QByteArray();
    QTest::newRow("a link to /dev/zero") << QByteArray("zero") << QByteArray();
    QTest::newRow("larger than any backlog") << QByteArray("large") << QByteArray();
}

void TestBacklogFile::whatIsNoBacklogGoesAsideUnderAFreshName()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = BacklogFile::pathIn(dir.path());
    const QString earlier = path + QStringLiteral(".unreadable");
    QVERIFY(writeAll(earlier, "an earlier file set aside"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == "text")
        QVERIFY(writeAll(path, text));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == "zero")
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    else
        QVERIFY(writeAll(path, "{") && ::truncate(name.constData(), BacklogFile::MaxSize + 1) == 0);

    BacklogFile kept;
    const BacklogFile::TakeUp found = kept.claim(dir.path());
    QVERIFY(found.rows.isEmpty());
    const QString aside = path + QStringLiteral(".unreadable-2");
    QCOMPARE(found.problems.size(), 1);
    QVERIFY2(
        found.problems.constFirst().endsWith(QStringLiteral("The file is kept as %1.").arg(aside)),
        qPrintable(found.problems.constFirst()));
    QCOMPARE(readAll(earlier), QByteArray("an earlier file set aside"));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &status), 0);
    if (kind == "text")
        QCOMPARE(readAll(aside), text);
    // The console's own file is free for its calls.
    QCOMPARE(kept.path(), path);
    QVERIFY(kept.save({row(QStringLiteral("a"), "A1", 1)}, nullptr));
    QCOMPARE(namesOf(loaded(path)), QStringList{"A1"});
}

// A lock file that no running console holds and whose owner cannot be read is nobody's: what is
// no small regular file (a pipe, a link to /dev/zero, a file larger than any lock), an empty
// file, one naming no process, another program or another computer, a second name of another
// user's file, or one naming a running process of this program that does not hold it. It is
// moved aside under a fresh name and the user told that nothing was lost; the console takes the
// slot under a lock of its own, with the calls kept beside it. Another user's file stays as it
// was, whatever name led to it.
void TestBacklogFile::aLockNobodyHoldsGoesAside_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a pipe") << QByteArray("fifo") << QStringLiteral("is not a regular file");
    QTest::newRow("a link to /dev/zero")
        << QByteArray("zero") << QStringLiteral("is not a regular file");
    QTest::newRow("larger than any lock")
        << QByteArray("large") << QStringLiteral("is larger than any lock (5000 bytes)");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("is empty");
    QTest::newRow("no process") << QByteArray("not a lock\n") << QStringLiteral("names no process");
    QTest::newRow("another program")
        << QByteArray("1\nsomething-else\n%host\n")
        << QStringLiteral("is a lock of another program (\"something-else\")");
    QTest::newRow("another computer")
        << QByteArray("%pid\n%program\nsomewhere-else\n")
        << QStringLiteral("is a lock of the computer \"somewhere-else\"");
    QTest::newRow("a running process that does not hold it")
        << QByteArray("%pid\n%program\n%host\n")
        << QStringLiteral("names process %1, which does not hold it").arg(::getpid());
    QTest::newRow("another user's file")
        << QByteArray("link") << QStringLiteral("is another user's file");
}

void TestBacklogFile::aLockNobodyHoldsGoesAside()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = BacklogFile::pathIn(dir.path());
    {
        BacklogFile earlier;
        earlier.claim(dir.path());
        QVERIFY(earlier.save({row(QStringLiteral("a"), "K1", 1)}, nullptr));
    }
    const QString lock = path + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lock);
    // Another user's file, reached by a second name in the lock's place.
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    const QByteArray theirBytes = QByteArray::number(::getpid()) + "\nowner\n\n";
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "zero") {
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    } else if (kind == "large") {
        QVERIFY(writeAll(lock, QByteArray("1\ncuebird\nhost\n").leftJustified(5000, 'x')));
    } else if (kind == "link") {
        QVERIFY(writeAll(theirs, theirBytes));
        if (::geteuid() != 0)
            QSKIP("Only root makes a file another user's here.");
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        QCOMPARE(::link(QFile::encodeName(theirs).constData(), name.constData()), 0);
    } else {
        const QByteArray program =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        QVERIFY(writeAll(lock, QByteArray(kind)
                                   .replace("%pid", QByteArray::number(::getpid()))
                                   .replace("%program", program)
                                   .replace("%host", QSysInfo::machineHostName().toUtf8())));
    }

    BacklogFile kept;
    const BacklogFile::TakeUp found = kept.claim(dir.path());
    QCOMPARE(kept.path(), path);
    QCOMPARE(namesOf(found.rows), QStringList{"K1"});
    const QString aside = lock + QStringLiteral(".unreadable");
    QCOMPARE(found.problems,
             QStringList{QStringLiteral("The lock file %1 %2, so no console held %3. The lock file "
                                        "was moved aside as %4. Nothing was lost: the calls kept "
                                        "in %3 are taken up as usual, and %4 may be deleted.")
                             .arg(lock, why, path, aside)});
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &status), 0);
    QCOMPARE(::lstat(name.constData(), &status), 0);
    QVERIFY(S_ISREG(status.st_mode));
    if (kind == "link") {
        QCOMPARE(readAll(theirs), theirBytes);
        QCOMPARE(::stat(QFile::encodeName(theirs).constData(), &status), 0);
        QCOMPARE(status.st_uid, uid_t(65534));
    }
    // The slot is held: another console takes the next one, and tells nothing.
    BacklogFile second;
    QVERIFY(second.claim(dir.path()).problems.isEmpty());
    QCOMPARE(second.path(), dir.filePath(QStringLiteral("KeptCalls-2.json")));
}

// A folder in which no lock can be made (a read-only mount): the start says so once, and names
// each file of kept calls left there for a later start.
void TestBacklogFile::aFolderThatRefusesLocksNamesTheCallsLeft()
{
    QTemporaryDir dir;
    {
        BacklogFile first;
        BacklogFile second;
        first.claim(dir.path());
        second.claim(dir.path());
        QVERIFY(first.save({row(QStringLiteral("a"), "A1", 1)}, nullptr));
        QVERIFY(second.save({row(QStringLiteral("b"), "B1", 1)}, nullptr));
    }
    const QByteArray name = QFile::encodeName(dir.path());
    if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("No bind mount could be made here.");
    const auto unmount = qScopeGuard([&] { ::umount2(name.constData(), MNT_DETACH); });
    QVERIFY(::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) == 0);
    BacklogFile kept;
    const BacklogFile::TakeUp found = kept.claim(dir.path());
    QVERIFY(found.rows.isEmpty());
    QVERIFY(kept.path().isEmpty());
    const QString first = BacklogFile::pathIn(dir.path());
    const QString second = BacklogFile::pathIn(dir.path(), 2);
    QCOMPARE(
        found.problems,
        (QStringList{
            QStringLiteral("The lock file %1.lock cannot be made: permission denied.").arg(first),
            QStringLiteral("No file to keep calls in is free in %1: calls that "
                           "cannot be written to their caller log are kept only "
                           "while Cuebird runs. The calls kept in %2, %3 are left "
                           "there for a start that can write in the folder.")
                .arg(dir.path(), first, second)}));
}

// A file whose calls could not be marked or removed (a read-only mount over it) is left as it is
// and its calls are not written, so no start writes them again; the user is told, and the console
// keeps its calls in a file of its own.
void TestBacklogFile::aFileThatCannotBeRewrittenIsNotReplayed()
{
    QTemporaryDir dir;
    const QString path = BacklogFile::pathIn(dir.path());
    {
        BacklogFile earlier;
        earlier.claim(dir.path());
        QVERIFY(earlier.save({row(QStringLiteral("a"), "K1", 1), row(QStringLiteral("a"), "K2", 2)},
                             nullptr));
    }
    const QByteArray before = readAll(path);
    const QByteArray name = QFile::encodeName(path);
    if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("No bind mount could be made here.");
    const auto unmount = qScopeGuard([&] { ::umount2(name.constData(), MNT_DETACH); });
    QVERIFY(::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) == 0);
    for (int start = 0; start < 3; ++start) {
        BacklogFile kept;
        const BacklogFile::TakeUp found = kept.claim(dir.path());
        QVERIFY(found.rows.isEmpty());
        QCOMPARE(found.problems.size(), 1);
        QVERIFY2(found.problems.constFirst().contains(QStringLiteral("cannot be rewritten")),
                 qPrintable(found.problems.constFirst()));
        QCOMPARE(kept.path(), dir.filePath(QStringLiteral("KeptCalls-2.json")));
        QCOMPARE(readAll(path), before);
    }
}

// A console starts with 3,000 calls kept by an earlier run: its start-up ends before they are
// written, they go into the log behind the window in turns (the window's events run between
// them) in order, once each, the file kept up to date through the pass, and a call of this run
// comes after them.
void TestBacklogFile::theConsoleWritesItsKeptCallsBehindTheWindow()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString log = QDir(w.state().StartDirectory).filePath(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    Rows rows;
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        names << QStringLiteral("C%1").arg(i);
        rows << row(log, names.constLast().toLatin1(), quint64(i + 1));
    }
    {
        BacklogFile earlier;
        earlier.claim(w.state().StartDirectory);
        QVERIFY(earlier.save(rows, nullptr));
    }
    w.TakeUpBacklogFiles();
    QCOMPARE(w.callerLogBacklog().rows().size(), 3000);
    const QString file = w.backlogFile().path();
    w.CallerLogRetry_Timer();
    // The first turn wrote some, not all; the file holds exactly the calls still kept.
    const qsizetype afterFirstTurn = w.callerLogBacklog().rows().size();
    QVERIFY(afterFirstTurn > 0);
    QVERIFY(afterFirstTurn < 3000);
    QCOMPARE(namesOf(loaded(file)), namesOf(w.callerLogBacklog().rows()));
    // The window's own events run between the turns: one posted now finds calls still kept.
    qsizetype keptWhenTheWindowRan = -1;
    QMetaObject::invokeMethod(
        &w, [&] { keptWhenTheWindowRan = w.callerLogBacklog().rows().size(); },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(keptWhenTheWindowRan >= 0, 60000);
    QVERIFY(keptWhenTheWindowRan > 0);
    w.state().Data1DatabaseName = log;
    CallerRecordData &record = w.state().CallerRecord[0];
    record.Name = "Last";
    w.LineName(0)->setCaption(QStringLiteral("Last"));
    w.WriteCallerLogEntry(0);
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), 60000);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(callerNames(log), names + QStringList{QStringLiteral("Last")});
}

QTEST_MAIN(TestBacklogFile)
#include "tst_backlogfile.moc"
