// The caller log database, and the console's writer when the log cannot take a call's row: a
// lock held by another connection, a disk that fills or turns read-only (a small tmpfs of the
// test's own), a write-ahead log that cannot be opened, a file deleted while calls wait, a file
// moved away and back again, and an exit with calls still waiting.
#include "console/data/backlogfile.h"
#include "console/data/callerlog.h"
#include "console/data/databaseviewer.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/database.h"
#include "tests/console/support/callerlogtrouble.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/filebytes.h"
#include "tests/support/processsignal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <signal.h>

namespace {

CallerLogEntry sampleEntry()
{
    CallerLogEntry entry;
    entry.CallerName = "Ann Example";
    entry.StreetAddress = "12 High Street";
    entry.City = "Springfield";
    entry.State = "IL";
    entry.ZipCode = "62701";
    entry.PhoneNumber = "555-0100";
    entry.Comments = "Wants to talk about the weather";
    entry.Station = "WXYZ";
    entry.Gender = "Female";
    entry.Date = "1/5/2026";
    entry.Time_On_Hold = "00:02:15";
    entry.Time_Placed_On_Air = "10:17:45 AM";
    entry.Time_On_Air = "00:04:00";
    entry.User = "Listener since 1990";
    return entry;
}

// Every row of the log, each as its fourteen values in field order.
QList<QStringList> rowsOf(const QString &path)
{
    QList<QStringList> rows;
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT * FROM \"Caller Records\" ORDER BY rowid"));
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < CallerLog::FieldCount; ++i)
            row << query.value(i).toString();
        rows << row;
    }
    return rows;
}

constexpr int Wait = 20000;

// Why calls wait, as the console tells it while they do and at the exit.
enum class Trouble {
    None,
    Locked,
    DiskFull,
    FileGone,
    Unopenable, // its write-ahead log cannot be opened (a folder in its place)
    ReadOnly,   // a log with a write-ahead log, on a disk mounted read-only
};

QString kept(int count)
{
    return count == 1 ? QStringLiteral("1 call is kept")
                      : QStringLiteral("%1 calls are kept").arg(count);
}

QString waitingText(Trouble trouble, const QString &log, int count)
{
    switch (trouble) {
    case Trouble::DiskFull:
        return QStringLiteral("The caller log %1 cannot be written: its disk is full. %2 and "
                              "written to it once there is room.")
            .arg(log, kept(count));
    case Trouble::FileGone:
        return QStringLiteral("The caller log %1 cannot be found. %2 and written to it once the "
                              "file is back.")
            .arg(log, kept(count));
    case Trouble::Unopenable:
    case Trouble::ReadOnly:
        return QStringLiteral("The caller log %1 cannot be read now. %2 and written to it once it "
                              "can be read.")
            .arg(log, kept(count));
    default:
        return QStringLiteral("The caller log %1 is locked by another program. %2 and written "
                              "to it once it is free.")
            .arg(log, kept(count));
    }
}

// The message window's text, empty while it is closed.
QString shownMessage(const Cuebird &w)
{
    const MyMsgbox *box = w.messageBox();
    return box && box->isVisible() ? box->Label1->caption() : QString();
}

// A call screened on `row` ends: the line display writes its row into the caller log.
void endCall(Cuebird &w, int row, const QByteArray &name)
{
    CallerRecordData &record = w.state().CallerRecord[row];
    record.Name = name;
    record.setUser("gold");
    w.LineName(row)->setCaption(QString::fromLatin1(name));
    w.WriteCallerLogEntry(row);
}

QString integrity(const QString &path)
{
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("PRAGMA integrity_check"));
    return query.next() ? query.value(0).toString() : QString();
}

// Another program reads the log and is killed before it closes it, as a reader that crashed or
// was killed: its write-ahead log and shared-memory index stay beside the log. True when both
// are there.
bool leaveWriteAheadFiles(const QString &log)
{
    QProcess reader;
    reader.start(QStringLiteral("sqlite3"), {log});
    if (!reader.waitForStarted(60000))
        return false;
    reader.write("SELECT count(*) FROM \"Caller Records\";\n");
    if (!reader.waitForReadyRead(60000))
        return false;
    signalProcess(reader, SIGKILL);
    reader.waitForFinished(60000);
    return QFile::exists(log + QStringLiteral("-wal")) &&
           QFile::exists(log + QStringLiteral("-shm"));
}

QStringList callerNames(const QString &log)
{
    QStringList names;
    for (const QStringList &row : rowsOf(log))
        names << row[0];
    return names;
}

// A console whose caller log lives on a small disk of its own.
struct LogConsole {
    LogConsole()
    {
        if (!disk.mounted())
            return;
        log = disk.path(QStringLiteral("calls.mdb"));
        if (!CallerLog::CreateDatabase(log, QStringLiteral("User")))
            log.clear();
        w.state().Data1DatabaseName = log;
        h.recordTraces();
    }
    // What keeps the log from taking rows: the disk filled, the file deleted (its bytes kept
    // here to bring it back).
    bool bring(Trouble trouble)
    {
        switch (trouble) {
        case Trouble::DiskFull:
            return disk.fill();
        case Trouble::FileGone:
            saved = readAll(log);
            return !saved.isEmpty() && QFile::remove(log);
        case Trouble::Unopenable:
            return QDir().mkdir(log + QStringLiteral("-wal"));
        case Trouble::ReadOnly:
            return disk.setReadOnly(true);
        default:
            return true;
        }
    }
    bool mend(Trouble trouble) const
    {
        switch (trouble) {
        case Trouble::DiskFull:
            return disk.free();
        case Trouble::FileGone:
            return writeAll(log, saved);
        case Trouble::Unopenable:
            return QDir().rmdir(log + QStringLiteral("-wal"));
        case Trouble::ReadOnly:
            return disk.setReadOnly(false);
        default:
            return true;
        }
    }
    int failureTraces() const
    {
        return int(
            h.traces().filter(QStringLiteral("Cuebird_WriteCallerLogEntry Error - ")).size());
    }

    SmallDisk disk;
    QString log;
    QByteArray saved;
    ConsoleHarness h;
    Cuebird &w = h.start();
};

} // namespace

Q_DECLARE_METATYPE(Trouble)

class TestCallerLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void createdLogHasFourteenSizedTextFields();
    void entryLandsInFieldOrder();
    void valuesAreCutToTheirFields_data();
    void valuesAreCutToTheirFields();
    void userFieldIsWrittenByPositionAfterARename();
    void valuesAreBoundNeverRunAsSql();
    void deletedFileIsAnErrorAndNoFileAppears();
    void noLogChosenWritesNothing();
    void fileThatIsNoCallerLogIsAnError();
    void createRefusesAnExistingFileOrABadTitle();
    void callsWaitThroughAFullDiskOrAFileGone_data();
    void callsWaitThroughAFullDiskOrAFileGone();
    void exitWithCallsWaitingEndsWithStatusOne_data();
    void exitWithCallsWaitingEndsWithStatusOne();
    void everyStretchOfTroubleIsToldOnce();
    void readOnlyTurnKeepsEveryCallThroughTheExit();
    void readOnlyFromTheStartKeepsEveryCall_data();
    void readOnlyFromTheStartKeepsEveryCall();
    void theEndLeavesEveryCallInTheLogFile();
    void signalWhileTheExitBoxShowsEndsWithStatusOne();
    void anotherProgramsLookWhileTheViewerHoldsTheLog();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // `w` writes its calls into a fresh log at `log`; its first call (Al) is written, and then
    // the Database Viewer holds the log.
    static void viewerHoldsTheLog(Cuebird &w, const QString &log);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCallerLog::viewerHoldsTheLog(Cuebird &w, const QString &log)
{
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    w.state().Data1DatabaseName = log;
    endCall(w, 0, "Al");
    w.ShowDatabaseMenuItem->trigger();
    QVERIFY(w.databaseViewer() && w.databaseViewer()->Data1());
}

void TestCallerLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCallerLog::createdLogHasFourteenSizedTextFields()
{
    QString error;
    QVERIFY2(
        CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("  Favourite Show "), &error),
        qPrintable(error));
    Database db = Database::open(path("log.mdb"));
    QCOMPARE(db.tableNames(), QStringList{QStringLiteral("Caller Records")});
    const QList<Column> columns = db.columns(QStringLiteral("Caller Records"));
    const QStringList names = {
        "Caller Name",  "Street Address",     "City",        "State",         "ZipCode",
        "PhoneNumber",  "Comments",           "Station",     "Gender",        "Date",
        "Time_On_Hold", "Time_Placed_On_Air", "Time_On_Air", "Favourite Show"};
    const QList<int> sizes = {30, 40, 25, 15, 12, 15, 100, 10, 6, 10, 10, 12, 10, 100};
    QCOMPARE(columns.size(), 14);
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(columns[i].name, names[i]);
        QCOMPARE(columns[i].maxChars, sizes[i]);
        QVERIFY(!columns[i].autoNumber);
    }
}

void TestCallerLog::entryLandsInFieldOrder()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QVERIFY(log.isChosen());
    QString error;
    QVERIFY2(log.AddEntry(sampleEntry(), &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    const QList<QStringList> rows = rowsOf(path("log.mdb"));
    QCOMPARE(rows.size(), 1);
    const QStringList expected = {"Ann Example",
                                  "12 High Street",
                                  "Springfield",
                                  "IL",
                                  "62701",
                                  "555-0100",
                                  "Wants to talk about the weather",
                                  "WXYZ      ",
                                  "Female",
                                  "1/5/2026",
                                  "00:02:15",
                                  "10:17:45 AM",
                                  "00:04:00",
                                  QStringLiteral("Listener since 1990").leftJustified(100, u' ')};
    QCOMPARE(rows[0], expected);
}

void TestCallerLog::valuesAreCutToTheirFields_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("stored");

    QTest::newRow("a 40-character name keeps 30") << 0 << QByteArray(40, 'N') << QString(30, u'N');
    QTest::newRow("a long street keeps 40") << 1 << QByteArray(55, 'S') << QString(40, u'S');
    QTest::newRow("a long comment keeps 100") << 6 << QByteArray(150, 'C') << QString(100, u'C');
    QTest::newRow("a short gender is padded")
        << 8 << QByteArray("Male") << QStringLiteral("Male  ");
    QTest::newRow("an empty station is ten blanks") << 7 << QByteArray() << QString(10, u' ');
    QTest::newRow("Windows-1252 text") << 2
                                       << QByteArray("Montr\xe9"
                                                     "al \x80")
                                       << QStringLiteral("Montréal €");
}

void TestCallerLog::valuesAreCutToTheirFields()
{
    QFETCH(int, position);
    QFETCH(QByteArray, value);
    QFETCH(QString, stored);

    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLogEntry entry;
    QByteArray *fields[] = {&entry.CallerName, &entry.StreetAddress, &entry.City,
                            &entry.State,      &entry.ZipCode,       &entry.PhoneNumber,
                            &entry.Comments,   &entry.Station,       &entry.Gender};
    *fields[position] = value;
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QString error;
    QVERIFY2(log.AddEntry(entry, &error), qPrintable(error));
    QCOMPARE(rowsOf(path("log.mdb")).value(0).value(position), stored);
}

void TestCallerLog::userFieldIsWrittenByPositionAfterARename()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    {
        Database db = Database::open(path("log.mdb"));
        db.exec(QStringLiteral(
            "ALTER TABLE \"Caller Records\" RENAME COLUMN \"User\" TO \"Fan \"\"Club\"\" No.\""));
    }
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QCOMPARE(log.userFieldName(), QStringLiteral("Fan \"Club\" No."));
    CallerLogEntry entry = sampleEntry();
    entry.User = "Member 42";
    QString error;
    QVERIFY2(log.AddEntry(entry, &error), qPrintable(error));

    Database db = Database::open(path("log.mdb"));
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT \"Fan \"\"Club\"\" No.\" FROM \"Caller Records\""));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Member 42").leftJustified(100, u' '));
}

void TestCallerLog::valuesAreBoundNeverRunAsSql()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    CallerLogEntry entry = sampleEntry();
    entry.Comments = "x'); DROP TABLE \"Caller Records\";--";
    QVERIFY(log.AddEntry(entry));
    QVERIFY(log.AddEntry(sampleEntry()));
    const QList<QStringList> rows = rowsOf(path("log.mdb"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][6], QStringLiteral("x'); DROP TABLE \"Caller Records\";--"));
}

void TestCallerLog::deletedFileIsAnErrorAndNoFileAppears()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QVERIFY(log.AddEntry(sampleEntry()));
    QVERIFY(QFile::remove(path("log.mdb")));

    QString error;
    CallerLog::Failure failure = CallerLog::Failure::None;
    QVERIFY(!log.AddEntry(sampleEntry(), &error, &failure));
    QVERIFY(error.contains(QLatin1String("log.mdb")));
    QCOMPARE(failure, CallerLog::Failure::Missing);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCallerLog::noLogChosenWritesNothing()
{
    CallerLog log;
    QVERIFY(!log.isChosen());
    log.setDatabaseName(QStringLiteral("   "));
    QVERIFY(!log.isChosen());
    QString error;
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCallerLog::fileThatIsNoCallerLogIsAnError()
{
    {
        Database db = Database::create(path("other.mdb"));
        db.createTable(QStringLiteral("Caller Records"),
                       {{QStringLiteral("Caller Name"), FieldType::Text, 30}});
    }
    CallerLog log;
    log.setDatabaseName(path("other.mdb"));
    QString error;
    CallerLog::Failure failure = CallerLog::Failure::None;
    QVERIFY(!log.AddEntry(sampleEntry(), &error, &failure));
    QVERIFY(error.contains(QLatin1String("fewer than 14 fields")));
    QCOMPARE(failure, CallerLog::Failure::Refused);

    QFile text(path("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    log.setDatabaseName(path("notes.txt"));
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QCOMPARE(QFile(path("notes.txt")).size(), qint64(14));
}

void TestCallerLog::createRefusesAnExistingFileOrABadTitle()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    QString error;
    QVERIFY(!CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User"), &error));
    QVERIFY(!error.isEmpty());

    QVERIFY(!CallerLog::CreateDatabase(path("blank.mdb"), QStringLiteral("   "), &error));
    QVERIFY(!QFile::exists(path("blank.mdb")));
    QVERIFY(!CallerLog::CreateDatabase(path("twice.mdb"), QStringLiteral("city"), &error));
    QVERIFY(!QFile::exists(path("twice.mdb")));
}

// Calls end while the log cannot take them: held locked by another connection and then its
// disk filling or its file deleted, or the disk full from the start. Every call is kept (a fourth
// one too), the user is told how many wait and why, and once the disk has room or the file is
// back they are all written, oldest first, into a log that stays whole.
void TestCallerLog::callsWaitThroughAFullDiskOrAFileGone_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<Trouble>("trouble");
    QTest::newRow("locked, then the disk fills") << "WAL" << true << Trouble::DiskFull;
    QTest::newRow("locked, then the disk fills (rollback journal)")
        << "DELETE" << true << Trouble::DiskFull;
    QTest::newRow("the disk full when the calls end") << "WAL" << false << Trouble::DiskFull;
    QTest::newRow("locked, then the file is deleted") << "WAL" << true << Trouble::FileGone;
    QTest::newRow("write-ahead log unopenable when the calls end")
        << "WAL" << false << Trouble::Unopenable;
    QTest::newRow("locked, then the write-ahead log unopenable")
        << "WAL" << true << Trouble::Unopenable;
    QTest::newRow("read-only mount when the calls end") << "WAL" << false << Trouble::ReadOnly;
}

void TestCallerLog::callsWaitThroughAFullDiskOrAFileGone()
{
    QFETCH(QString, journal);
    QFETCH(bool, locked);
    QFETCH(Trouble, trouble);
    LogConsole c;
    if (!c.disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    QVERIFY(!c.log.isEmpty());
    QVERIFY(setJournal(c.log, journal));
    Cuebird &w = c.w;

    LogLock lock(c.log);
    if (locked)
        QVERIFY(lock.held());
    else
        lock.release();
    if (!locked)
        QVERIFY(c.bring(trouble));
    const QList<QByteArray> names = {"Al", "Bo", "Cy", "Di"};
    for (int i = 0; i < 3; ++i)
        endCall(w, i, names[i]);
    QCOMPARE(w.callerLogBacklog().waiting(c.log), 3);
    // One word, kept up to date while it is open.
    QCOMPARE(shownMessage(w), waitingText(locked ? Trouble::Locked : trouble, c.log, 3));
    QCOMPARE(c.failureTraces(), 1);
    if (locked) {
        // Let go and the trouble brought with no event between: the console's next try meets
        // the trouble (the lock's own files, gone with it, would free room on the disk).
        lock.release();
        QVERIFY(c.bring(trouble));
        // The retry meets the new trouble: the calls stay kept and the user hears why.
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(w), waitingText(trouble, c.log, 3), Wait);
        QCOMPARE(c.failureTraces(), 2);
    }
    c.h.click(w.messageBox()->OKButton);
    endCall(w, 3, names[3]);
    QCOMPARE(w.callerLogBacklog().waiting(c.log), 4);
    // Closed by the user, the word does not come back for another call of the same trouble.
    QCOMPARE(shownMessage(w), QString());

    QVERIFY(c.mend(trouble));
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
    const QList<QStringList> rows = rowsOf(c.log);
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows[i][0], QString::fromLatin1(names[i]));
    QCOMPARE(integrity(c.log), QStringLiteral("ok"));
    QVERIFY(!w.state().MessageBoxUp);
    // Nothing was given up.
    QVERIFY(c.h.traces().filter(QStringLiteral("cannot be written:")).isEmpty());
}

// The console ends while calls still wait: by "E&xit" it tells them in a box before the window
// goes, for SIGTERM it traces them only; either way the program ends with status 1, and the log
// stays as it was.
void TestCallerLog::exitWithCallsWaitingEndsWithStatusOne_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<bool>("signal");
    QTest::addColumn<QString>("told");
    QTest::newRow("nothing waits") << Trouble::None << false << QString();
    QTest::newRow("locked, E&xit")
        << Trouble::Locked << false
        << "2 calls could not be written to the caller log %1, which another program still "
           "holds locked.";
    QTest::newRow("disk full, E&xit")
        << Trouble::DiskFull << false
        << "2 calls could not be written to the caller log %1, whose disk is still full.";
    QTest::newRow("file gone, SIGTERM")
        << Trouble::FileGone << true
        << "2 calls could not be written to the caller log %1, which cannot be found.";
    QTest::newRow("write-ahead log unopenable, E&xit")
        << Trouble::Unopenable << false
        << "2 calls could not be written to the caller log %1, which still cannot be read.";
    QTest::newRow("read-only mount, SIGTERM")
        << Trouble::ReadOnly << true
        << "2 calls could not be written to the caller log %1, which still cannot be read.";
}

void TestCallerLog::exitWithCallsWaitingEndsWithStatusOne()
{
    QFETCH(Trouble, trouble);
    QFETCH(bool, signal);
    QFETCH(QString, told);
    LogConsole c;
    if (!c.disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    QVERIFY(!c.log.isEmpty());
    Cuebird &w = c.w;
    // The file is deleted while calls wait for a lock; a lock or a full disk keeps them itself.
    std::optional<LogLock> lock;
    if (trouble == Trouble::Locked || trouble == Trouble::FileGone) {
        lock.emplace(c.log);
        QVERIFY(lock->held());
    }
    if (trouble == Trouble::DiskFull || trouble == Trouble::Unopenable ||
        trouble == Trouble::ReadOnly)
        QVERIFY(c.bring(trouble));
    endCall(w, 4, "Ed");
    endCall(w, 5, "Flo");
    if (trouble == Trouble::FileGone) {
        lock->release();
        QVERIFY(c.bring(trouble));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(w), waitingText(trouble, c.log, 2), Wait);
    }
    QCOMPARE(w.callerLogBacklog().waiting(c.log), trouble == Trouble::None ? 0 : 2);

    qsizetype toldBeforeTheEnd = -1;
    w.setEndProgram([&] { toldBeforeTheEnd = c.h.prompter().questions().size(); });
    if (signal)
        w.TerminateWithoutQuestions();
    else
        w.ExitMenu_Click();
    QVERIFY(w.ended());
    QCOMPARE(w.exitStatus(), trouble == Trouble::None ? 0 : 1);
    if (told.isEmpty() || signal) {
        QCOMPARE(toldBeforeTheEnd, 0);
    } else {
        QCOMPARE(toldBeforeTheEnd, 1);
        QCOMPARE(c.h.prompter().questions().constFirst().text,
                 told.arg(c.log) + QStringLiteral("\nThese calls are kept in %1 and written to "
                                                  "the caller log at the next start of Cuebird.")
                                       .arg(BacklogFile::pathIn(w.state().StartDirectory)));
    }
    // Kept in the console's folder for the next start.
    QList<CallerLogBacklog::Row> keptRows;
    QCOMPARE(BacklogFile::load(BacklogFile::pathIn(w.state().StartDirectory), &keptRows, nullptr),
             BacklogFile::Read::Calls);
    QCOMPARE(keptRows.size(), trouble == Trouble::None ? 0 : 2);
    if (signal)
        QVERIFY(c.h.traces().contains(QStringLiteral("Cuebird_Form_Unload Error - ") +
                                      told.arg(c.log)));

    // The log as it was: whole, with the rows that went in.
    if (lock)
        lock->release();
    QVERIFY(c.mend(trouble == Trouble::FileGone ? Trouble::None : trouble));
    if (trouble == Trouble::FileGone) {
        QVERIFY(!QFile::exists(c.log));
    } else {
        QCOMPARE(rowsOf(c.log).size(), trouble == Trouble::None ? 2 : 0);
        QCOMPARE(integrity(c.log), QStringLiteral("ok"));
    }
}

// Whatever the log did before in the run (no row yet, or rows taken), the calls that end while it
// is away are kept, each stretch told once, and written in order once it is back.
void TestCallerLog::everyStretchOfTroubleIsToldOnce()
{
    LogConsole c;
    if (!c.disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    QVERIFY(!c.log.isEmpty());
    Cuebird &w = c.w;
    const QString away = c.log + QStringLiteral(".away");
    const QList<QList<QByteArray>> stretches = {{"Al", "Bo"}, {"Cy", "Di"}, {"Ed", "Flo"}};
    for (const QList<QByteArray> &names : stretches) {
        QVERIFY(QFile::rename(c.log, away));
        endCall(w, 1, names[0]);
        QCOMPARE(shownMessage(w), waitingText(Trouble::FileGone, c.log, 1));
        c.h.click(w.messageBox()->OKButton);
        // Within the stretch, another call is kept and not told again.
        endCall(w, 2, names[1]);
        QCOMPARE(shownMessage(w), QString());
        QCOMPARE(w.callerLogBacklog().waiting(c.log), 2);
        QVERIFY(QFile::rename(away, c.log));
        QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
    }
    QCOMPARE(callerNames(c.log),
             (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                          QStringLiteral("Di"), QStringLiteral("Ed"), QStringLiteral("Flo")}));
    QCOMPARE(c.failureTraces(), 3);
    QVERIFY(c.h.traces().filter(QStringLiteral("cannot be written:")).isEmpty());
}

// The log's disk is read-only from before the console starts (a log with a rollback journal, or
// one with a write-ahead log whose -wal and -shm a killed reader left): every call that ends is
// kept, the user told once; the exit ends with status 1 and the calls kept in the console's
// file; once the disk is writable the next start writes them, in order and once each, before its
// own call.
void TestCallerLog::readOnlyFromTheStartKeepsEveryCall_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("readerLeftFiles");
    QTest::newRow("rollback journal") << "DELETE" << false;
    QTest::newRow("write-ahead log, a killed reader's -wal and -shm beside it") << "WAL" << true;
}

void TestCallerLog::readOnlyFromTheStartKeepsEveryCall()
{
    QFETCH(QString, journal);
    QFETCH(bool, readerLeftFiles);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    const QString log = disk.path(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    QVERIFY(setJournal(log, journal));
    if (readerLeftFiles)
        QVERIFY(leaveWriteAheadFiles(log));
    QVERIFY(disk.setReadOnly(true));
    const QList<QByteArray> names = {"Al", "Bo", "Cy", "Di", "Ed"};
    QByteArray kept;
    {
        ConsoleHarness h;
        Cuebird &w = h.start();
        w.state().Data1DatabaseName = log;
        for (int i = 0; i < names.size(); ++i) {
            endCall(w, i, names[i]);
            if (i == 0) {
                QVERIFY2(shownMessage(w).startsWith(QStringLiteral("The caller log %1 ").arg(log)),
                         qPrintable(shownMessage(w)));
                h.click(w.messageBox()->OKButton);
            }
        }
        // Told once for the stretch.
        QCOMPARE(shownMessage(w), QString());
        QCOMPARE(w.callerLogBacklog().waiting(log), names.size());
        w.setEndProgram([] {});
        w.ExitMenu_Click();
        QCOMPARE(w.exitStatus(), 1);
        kept = readAll(BacklogFile::pathIn(w.state().StartDirectory));
        QVERIFY(!kept.isEmpty());
    }
    QVERIFY(disk.setReadOnly(false));
    QCOMPARE(callerNames(log), QStringList());

    ConsoleHarness next;
    Cuebird &w = next.start();
    QVERIFY(writeAll(BacklogFile::pathIn(w.state().StartDirectory), kept));
    w.TakeUpBacklogFiles();
    w.state().Data1DatabaseName = log;
    endCall(w, 0, "Gus");
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
    QCOMPARE(callerNames(log),
             (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                          QStringLiteral("Di"), QStringLiteral("Ed"), QStringLiteral("Gus")}));
    QCOMPARE(integrity(log), QStringLiteral("ok"));
}

// The console ends while the Database Viewer holds the log it wrote (so no writer's close was
// the last): the log's file alone, copied without its -wal, holds every call.
void TestCallerLog::theEndLeavesEveryCallInTheLogFile()
{
    const QString log = path(QStringLiteral("calls.mdb"));
    ConsoleHarness h;
    Cuebird &w = h.start();
    viewerHoldsTheLog(w, log);
    if (QTest::currentTestFailed())
        return;
    endCall(w, 1, "Bo");
    endCall(w, 2, "Cy");
    QVERIFY(w.callerLogBacklog().isEmpty());
    w.setEndProgram([] {});
    w.ExitMenu_Click();
    QVERIFY(w.ended());
    QCOMPARE(w.exitStatus(), 0);
    const QString copy = path(QStringLiteral("copy.mdb"));
    QVERIFY(QFile::copy(log, copy));
    QCOMPARE(callerNames(copy),
             (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy")}));
}

// The log's disk turns read-only during a run while a reader that was killed left the log's
// write-ahead log and index beside it: calls that end are kept and written, once each and in
// order, when the disk is writable again. Then the same at the exit: the calls still kept are
// kept in the console's folder, the exit ends with status 1, and the next start writes them
// before its own calls.
void TestCallerLog::readOnlyTurnKeepsEveryCallThroughTheExit()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    const QString log = disk.path(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    QByteArray kept;
    {
        ConsoleHarness h;
        Cuebird &w = h.start();
        w.state().Data1DatabaseName = log;
        endCall(w, 0, "Al");
        QCOMPARE(callerNames(log), QStringList{QStringLiteral("Al")});

        QVERIFY(leaveWriteAheadFiles(log));
        QVERIFY(disk.setReadOnly(true));
        endCall(w, 1, "Bo");
        endCall(w, 2, "Cy");
        QCOMPARE(w.callerLogBacklog().waiting(log), 2);
        QVERIFY2(shownMessage(w).startsWith(QStringLiteral("The caller log %1 ").arg(log)) &&
                     shownMessage(w).contains(QStringLiteral("2 calls are kept")),
                 qPrintable(shownMessage(w)));
        QVERIFY(disk.setReadOnly(false));
        QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
        QCOMPARE(callerNames(log),
                 (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy")}));
        QVERIFY(!QFile::exists(BacklogFile::pathIn(w.state().StartDirectory)));

        QVERIFY(leaveWriteAheadFiles(log));
        QVERIFY(disk.setReadOnly(true));
        endCall(w, 3, "Di");
        endCall(w, 4, "Ed");
        const QString keptFile = BacklogFile::pathIn(w.state().StartDirectory);
        // Kept in the console's folder at once: a kill from here on loses nothing.
        QVERIFY(QFile::exists(keptFile));
        w.setEndProgram([] {});
        w.ExitMenu_Click();
        QVERIFY(w.ended());
        QCOMPARE(w.exitStatus(), 1);
        QVERIFY(h.prompter().questions().constLast().text.contains(keptFile));
        kept = readAll(keptFile);
        QVERIFY(!kept.isEmpty());
    }
    QVERIFY(disk.setReadOnly(false));
    QCOMPARE(callerNames(log).size(), 3);

    ConsoleHarness next;
    Cuebird &w = next.start();
    const QString keptFile = BacklogFile::pathIn(w.state().StartDirectory);
    QVERIFY(writeAll(keptFile, kept));
    w.TakeUpBacklogFiles();
    w.state().Data1DatabaseName = log;
    // A call of the new run that ends before the kept ones are written waits behind them.
    endCall(w, 0, "Flo");
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), Wait);
    QCOMPARE(callerNames(log),
             (QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                          QStringLiteral("Di"), QStringLiteral("Ed"), QStringLiteral("Flo")}));
    QVERIFY(!QFile::exists(keptFile));
    QCOMPARE(integrity(log), QStringLiteral("ok"));
}

// SIGTERM arrives while the exit's box tells the calls left: the program ends with status 1
// and the calls stay kept.
void TestCallerLog::signalWhileTheExitBoxShowsEndsWithStatusOne()
{
    LogConsole c;
    if (!c.disk.mounted())
        QSKIP("No tmpfs could be mounted here.");
    Cuebird &w = c.w;
    LogLock lock(c.log);
    QVERIFY(lock.held());
    endCall(w, 0, "Al");
    QCOMPARE(w.callerLogBacklog().waiting(c.log), 1);
    QVERIFY(w.state().MessageBoxUp);
    int endedWith = -1;
    w.setEndProgram([&] {
        endedWith = w.exitStatus();
        // Ends the box's own wait, as the program's end would.
        QCoreApplication::exit(0);
    });
    // The box waits for an answer; the signal's exit runs from inside its wait.
    c.h.prompter().addAnswer(QStringLiteral("wait"));
    bool messageWindowUp = true;
    QTimer::singleShot(500, &w, [&] {
        // The message window went before the box, so nothing covers it.
        messageWindowUp = w.state().MessageBoxUp;
        w.TerminateWithoutQuestions();
    });
    QTimer::singleShot(0, &w, [&] { w.ExitMenu_Click(); });
    QTRY_VERIFY_WITH_TIMEOUT(endedWith != -1, Wait);
    QCOMPARE(endedWith, 1);
    QVERIFY(!messageWindowUp);
    QVERIFY(QFile::exists(BacklogFile::pathIn(w.state().StartDirectory)));
}

// The Database Viewer holds the log while calls end (each opens the log again) and the
// ordinary SQLite tool reads it: the tool never takes itself for the log's last user, so the
// write-ahead log stays, and every row the console writes is in the file for every program.
void TestCallerLog::anotherProgramsLookWhileTheViewerHoldsTheLog()
{
    const QString log = path(QStringLiteral("calls.mdb"));
    ConsoleHarness h;
    Cuebird &w = h.start();
    viewerHoldsTheLog(w, log);
    if (QTest::currentTestFailed())
        return;
    const auto tool = [&](const QString &sql) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {log, sql});
        return sqlite.waitForFinished(60000) && sqlite.exitCode() == 0
                   ? QString::fromLocal8Bit(sqlite.readAllStandardOutput()).trimmed()
                   : QStringLiteral("failed");
    };
    endCall(w, 1, "Bo");
    QCOMPARE(tool(QStringLiteral(".tables")), QStringLiteral("Caller Records"));
    QVERIFY2(QFile::exists(log + QStringLiteral("-wal")),
             "the tool removed the write-ahead log under the viewer's connection");
    endCall(w, 2, "Cy");
    QVERIFY(w.callerLogBacklog().isEmpty());
    QCOMPARE(tool(QStringLiteral("SELECT \"Caller Name\" FROM \"Caller Records\" ORDER BY rowid")),
             QStringLiteral("Al\nBo\nCy"));
    QVERIFY(QFile::exists(log + QStringLiteral("-wal")));
    QCOMPARE(tool(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    w.databaseViewer()->close();
}

QTEST_MAIN(TestCallerLog)
#include "tst_callerlog.moc"
