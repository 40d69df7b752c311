// The caller log entry on a real SQLite file: which calls are logged, what each column gets,
// the user field by position, values cut to their columns, and a log file that went away.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"

#include "common/trace.h"
#include "console/data/callerdatatext.h"
#include "console/data/callerlog.h"
#include "console/link/cbclientclass.h"
#include "console/shell/cuebird.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

struct LogRows {
    QStringList fields;
    QList<QStringList> rows;
};

// Every row of "Caller Records", read with a connection of its own.
LogRows readLog(const QString &path)
{
    LogRows out;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readback"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT * FROM \"Caller Records\""));
            const QSqlRecord r = q.record();
            for (int k = 0; k < r.count(); ++k)
                out.fields << r.fieldName(k);
            while (q.next()) {
                QStringList row;
                for (int k = 0; k < r.count(); ++k)
                    row << q.value(k).toString();
                out.rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("readback"));
    return out;
}

void renameUserField(const QString &path, const QString &title)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(
            QStringLiteral("ALTER TABLE \"Caller Records\" RENAME COLUMN \"User\" TO \"%1\"")
                .arg(title));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rename"));
}

QByteArray rowZero(char letter)
{
    QByteArray letters(10, 'F');
    letters[0] = letter;
    return LinesDriver::statusOf(letters);
}

// A screened caller on row 0 as the caller-data window stores it, and the row's labels.
void screenCaller(Cuebird &w)
{
    CallerRecordData &r = w.state().CallerRecord[0];
    r.Name = "Ann Smith";
    r.Street = "1 Main St";
    r.City = "Shelbyville";
    r.State = "IL";
    r.ZipCode = "62701";
    r.PhoneNumber = "555-0100";
    r.setStation("WXYZ");
    r.setGender("Female");
    r.Comments = "typed comment";
    r.setUser("gold");
    w.LineName(0)->setCaption(QStringLiteral("Ann S."));
    w.LineCity(0)->setCaption(QStringLiteral("Springfield"));
    w.LineComments(0)->setCaption(QStringLiteral("first call"));
}

// A console whose caller log is a fresh file, on a Pod of `podType`; `userTitle` renames the
// user field before the console starts.
struct LoggingConsole {
    explicit LoggingConsole(int podType = 1, const QString &userTitle = {})
        : path(h.path(QStringLiteral("calls.mdb"))), made(makeLog(path, userTitle)), w(h.start()),
          d(w)
    {
        w.state().Data1DatabaseName = path;
        w.state().StudioPodType = qint16(podType);
    }
    static bool makeLog(const QString &path, const QString &userTitle)
    {
        if (!CallerLog::CreateDatabase(path, QStringLiteral("User")))
            return false;
        if (!userTitle.isEmpty())
            renameUserField(path, userTitle);
        return true;
    }

    ConsoleHarness h;
    const QString path;
    const bool made;
    Cuebird &w;
    LinesDriver d;
};

} // namespace

class LineLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freeAfterReadyWritesOneRow_data();
    void freeAfterReadyWritesOneRow();
    void valuesAreCutToTheirColumns();
    void places_data();
    void places();
    void nothingToWrite_data();
    void nothingToWrite();
    void stationAloneIsLogged();
    void deletedLogKeepsItsCallsAndIsNotMade();
    void callLoggedOnceAcrossAReconnect();
    void endedCallIsLoggedBeforeTheNextCallersData_data();
    void endedCallIsLoggedBeforeTheNextCallersData();
};

void LineLogTest::freeAfterReadyWritesOneRow_data()
{
    QTest::addColumn<QString>("userTitle");
    QTest::newRow("user field as made") << QString();
    QTest::newRow("user field renamed") << QStringLiteral("Prize");
}

void LineLogTest::freeAfterReadyWritesOneRow()
{
    QFETCH(QString, userTitle);
    LoggingConsole c(1, userTitle);
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    const QString &path = c.path;
    QVERIFY(d.report(rowZero('R')));
    d.at(10, 15, 30);
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);

    d.at(10, 20, 0);
    QVERIFY(d.report(rowZero('F')));
    const LogRows log = readLog(path);
    QCOMPARE(log.rows.size(), 1);
    QCOMPARE(log.fields.value(13), userTitle.isEmpty() ? QStringLiteral("User") : userTitle);
    const QStringList expected = {"Ann S.",
                                  "1 Main St",
                                  "Springfield",
                                  "IL",
                                  "62701",
                                  "555-0100",
                                  "first call",
                                  "WXYZ      ",
                                  "Female",
                                  "1/5/2026",
                                  "00:04:30",
                                  "",
                                  "",
                                  QStringLiteral("gold").leftJustified(100)};
    QCOMPARE(log.rows.first(), expected);

    // The record is emptied after the write; the next free pass writes nothing more.
    QVERIFY(!w.state().CallerRecord[0].holdsData());
    QVERIFY(w.state().HoldStart[0].isEmpty());
    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(readLog(path).rows.size(), 1);
}

void LineLogTest::valuesAreCutToTheirColumns()
{
    LoggingConsole c;
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    const QString &path = c.path;
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    const QString forty = QStringLiteral("Bartholomew Maximilian Fotheringay-Smyth");
    QCOMPARE(forty.size(), 40);
    w.LineName(0)->setCaption(forty);
    w.state().CallerRecord[0].ZipCode = "12345-6789-0000";

    QVERIFY(d.report(rowZero('B')));
    const LogRows log = readLog(path);
    QCOMPARE(log.rows.size(), 1);
    QCOMPARE(log.rows.first().at(0), forty.left(30));
    QCOMPARE(log.rows.first().at(4), QStringLiteral("12345-6789-0"));
}

void LineLogTest::places_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("onHold");
    QTest::addColumn<QString>("placed");
    QTest::addColumn<QString>("onAir");

    // Each letter one minute after the one before, from 10:00:00.
    // clang-format off
    QTest::newRow("R after S")          << 1 << QByteArray("SR") << 1 << "00:01:00" << "" << "";
    QTest::newRow("R after N")          << 1 << QByteArray("SNR") << 1 << "00:01:00" << "10:01:00 AM" << "00:01:00";
    QTest::newRow("R after L")          << 1 << QByteArray("SNLR") << 1 << "00:01:00" << "10:01:00 AM" << "";
    QTest::newRow("F after L")          << 1 << QByteArray("SNLF") << 1 << "00:01:00" << "10:01:00 AM" << "00:02:00";
    QTest::newRow("B after N")          << 1 << QByteArray("SNB") << 1 << "00:01:00" << "10:01:00 AM" << "00:01:00";
    QTest::newRow("B after L")          << 1 << QByteArray("SNLB") << 1 << "00:01:00" << "10:01:00 AM" << "";
    QTest::newRow("E after N")          << 1 << QByteArray("SNE") << 1 << "00:01:00" << "10:01:00 AM" << "";
    QTest::newRow("E after N, back S")  << 3 << QByteArray("SNSE") << 1 << "00:01:00" << "10:01:00 AM" << "00:01:00";
    QTest::newRow("R, 30-line")         << 2 << QByteArray("SNR") << 0 << "" << "" << "";
    QTest::newRow("E, 30-line")         << 2 << QByteArray("SNE") << 0 << "" << "" << "";
    QTest::newRow("F, 30-line")         << 2 << QByteArray("SNF") << 1 << "00:01:00" << "10:01:00 AM" << "00:01:00";
    // clang-format on
}

void LineLogTest::places()
{
    QFETCH(int, pod);
    QFETCH(QByteArray, letters);
    QFETCH(int, written);
    QFETCH(QString, onHold);
    QFETCH(QString, placed);
    QFETCH(QString, onAir);

    LoggingConsole c(pod);
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    const QString &path = c.path;
    QVERIFY(d.report(rowZero('R')));
    screenCaller(w);
    for (int k = 0; k < letters.size(); ++k) {
        d.at(10, k, 0);
        QVERIFY(d.report(rowZero(letters.at(k))));
        // A ring on a 30-line Pod after a hold or a ready state waits one pass.
        if (w.state().RingDeferred[0] != 0)
            QVERIFY(d.pass());
    }
    const LogRows log = readLog(path);
    QCOMPARE(log.rows.size(), written);
    if (written) {
        QCOMPARE(log.rows.first().at(10), onHold);
        QCOMPARE(log.rows.first().at(11), placed);
        QCOMPARE(log.rows.first().at(12), onAir);
    }
    // E and R leave an empty record whatever was written.
    if (pod != 2 && (letters.endsWith('E') || letters.endsWith('R'))) {
        QVERIFY(!w.state().CallerRecord[0].holdsData());
        QVERIFY(w.state().CallerRecord[0].Time_Placed_On_Air.isEmpty());
    }
}

void LineLogTest::nothingToWrite_data()
{
    QTest::addColumn<QString>("logName");
    QTest::addColumn<int>("content");

    QTest::newRow("no log chosen") << QString() << 0;
    QTest::newRow("blank log name") << QStringLiteral("   ") << 0;
    QTest::newRow("empty record") << QStringLiteral("calls.mdb") << 1;
    QTest::newRow("blanks only") << QStringLiteral("calls.mdb") << 2;
    QTest::newRow("durations only") << QStringLiteral("calls.mdb") << 3;
    QTest::newRow("control characters") << QStringLiteral("calls.mdb") << 4;
}

void LineLogTest::nothingToWrite()
{
    QFETCH(QString, logName);
    QFETCH(int, content);

    LoggingConsole c;
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    const QString &path = c.path;
    w.state().Data1DatabaseName = logName.trimmed().isEmpty() ? logName : path;
    QVERIFY(d.report(rowZero('S')));
    CallerRecordData &r = w.state().CallerRecord[0];
    switch (content) {
    case 0:
        screenCaller(w);
        break;
    case 2:
        r.Name = "   ";
        r.setStation("");
        r.setUser(" ");
        break;
    case 3:
        r.Time_On_Hold = "00:01:00";
        r.Time_On_Air = "00:02:00";
        break;
    case 4:
        r.Name = "\x01\x02";
        r.Comments = "\tx";
        break;
    default:
        break;
    }
    w.LineName(0)->setCaption(QStringLiteral("shown, not typed here"));

    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(readLog(path).rows.size(), 0);
    // The record is cleared all the same.
    QVERIFY(!w.state().CallerRecord[0].holdsData());
    QVERIFY(w.state().CallerRecord[0].Time_On_Hold.isEmpty());
}

void LineLogTest::stationAloneIsLogged()
{
    LoggingConsole c;
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    const QString &path = c.path;
    QVERIFY(d.report(rowZero('S')));
    w.state().CallerRecord[0].setStation("KQED");

    QVERIFY(d.report(rowZero('F')));
    const LogRows log = readLog(path);
    QCOMPARE(log.rows.size(), 1);
    QCOMPARE(log.rows.first().at(0), QString());
    QCOMPARE(log.rows.first().at(7), QStringLiteral("KQED      "));
    // A gender never assigned goes in as blanks.
    QCOMPARE(log.rows.first().at(8), QStringLiteral("      "));
}

void LineLogTest::deletedLogKeepsItsCallsAndIsNotMade()
{
    ConsoleHarness h;
    SetTraceModule(QStringLiteral("TextWrit"));
    SetDebugMode(true);
    const QString path = h.path(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(path, QStringLiteral("User")));
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().Data1DatabaseName = path;
    w.state().StudioPodType = 1;
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    QVERIFY(QFile::remove(path));

    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(debugWindowText().count(QStringLiteral("Cuebird_WriteCallerLogEntry Error - ")), 1);
    QVERIFY(!QFile::exists(path));
    // The call is kept for the log, and the user is told, naming the log.
    QCOMPARE(w.callerLogBacklog().waiting(path), 1);
    QVERIFY(w.messageBox());
    QVERIFY(w.messageBox()->Label1->caption().startsWith(
        QStringLiteral("The caller log %1 cannot be found. ").arg(path)));
    // The row went free all the same, and the pass went on.
    QCOMPARE(d.letter(0), ' ');
    QCOMPARE(d.status(0), QString());
    QCOMPARE(d.icon1(0), 0);
    QCOMPARE(d.band(0), QStringLiteral("white"));
    QVERIFY(!w.state().CallerRecord[0].holdsData());
    QVERIFY(!w.state().FirstRefreshPending);

    // A second call is kept behind the first, and the user is not told again.
    w.messageBox()->OKButton_Click();
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(w.callerLogBacklog().waiting(path), 2);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!w.state().MessageBoxUp);

    DestroyDebugWindow();
    SetDebugMode(false);
}

void LineLogTest::callLoggedOnceAcrossAReconnect()
{
    LoggingConsole c;
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    QVERIFY(d.report(rowZero('R')));
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    // The link comes back after Linehub restarted: its first pass finds the line free, logs the
    // call and keeps the caller's data.
    w.state().FirstRefreshPending = true;
    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(readLog(c.path).rows.size(), 1);
    QVERIFY(w.state().CallerRecord[0].holdsData());
    // The line rings again: the kept data were logged already.
    QVERIFY(d.report(rowZero('R')));
    QCOMPARE(readLog(c.path).rows.size(), 1);
    // A new call with new data is logged.
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    QVERIFY(d.report(rowZero('F')));
    QCOMPARE(readLog(c.path).rows.size(), 2);
}

void LineLogTest::endedCallIsLoggedBeforeTheNextCallersData_data()
{
    // The line states Linehub pushed after the screened call, handled before any pass drew
    // them (a console that handles its pushes late), and the caller data typed at another
    // desk for the line's next caller, pushed after them.
    QTest::addColumn<QByteArray>("letters");
    QTest::newRow("the line rings again") << QByteArray("RFFFFFFFFF");
    QTest::newRow("freed, and held again by another desk") << QByteArray("FFFFFFFFFF");
}

void LineLogTest::endedCallIsLoggedBeforeTheNextCallersData()
{
    QFETCH(QByteArray, letters);
    LoggingConsole c;
    QVERIFY(c.made);
    Cuebird &w = c.w;
    LinesDriver &d = c.d;
    QVERIFY(d.report(rowZero('R')));
    d.at(10, 15, 30);
    QVERIFY(d.report(rowZero('S')));
    screenCaller(w);
    d.at(10, 20, 0);
    cuebird::CBClientClass &callback = w.clientCallback();
    callback.ReturnCommand(LinesDriver::statusOf(letters));
    if (letters.startsWith('F'))
        callback.ReturnCommand(rowZero('H'));
    std::array<QByteArray, 10> bob;
    bob[0] = "Bob Jones";
    bob[2] = "Ogdenville";
    callback.ReturnCallerData(BuildCallerDataString("other desk", bob), 1);
    QVERIFY(d.pass());
    // The screened call is logged once, with its own caller; the next caller's data stay on
    // the row.
    const LogRows log = readLog(c.path);
    QCOMPARE(log.rows.size(), 1);
    QCOMPARE(log.rows.first().value(0), QStringLiteral("Ann S."));
    QCOMPARE(log.rows.first().value(2), QStringLiteral("Springfield"));
    QCOMPARE(w.LineName(0)->caption(), QStringLiteral("Bob Jones"));
    QCOMPARE(w.LineCity(0)->caption(), QStringLiteral("Ogdenville"));
    QVERIFY(!w.state().CallerRecord[0].holdsData());
}

QTEST_MAIN(LineLogTest)
#include "tst_linelog.moc"
