// The user-field rename on a real console window offscreen, with scripted answers, against
// real caller-log files: the four captions, the question, the field renamed in place with its
// values, and the titles and files it refuses.
#include "console/data/logdataform.h"
#include "tests/console/support/callerlogtrouble.h"
#include "tests/console/support/consoleharness.h"

#include "console/data/callerlog.h"
#include "console/forms/controls.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

namespace {

// Tests compare this text by equality, so the space that ends the first literal counts: the two
// literals join into one string with nothing put between them.
const QString Question =
    QStringLiteral("Do you wish to change the name of the field in the currently open database "
                   "as well?");

// A caller log with the user field "User" and two rows in it.
QString callerLog(ConsoleHarness &h, bool withRows = true)
{
    const QString path = h.path(QStringLiteral("calls.mdb"));
    QString why;
    // Failures here end the program through qFatal, because QVERIFY contains a bare return and
    // does not compile in a function that returns a value.
    if (!CallerLog::CreateDatabase(path, QStringLiteral("User"), &why))
        qFatal("%s", qPrintable(why));
    CallerLog log;
    log.setDatabaseName(path);
    if (withRows) {
        // The values go in as "first", then "second", and the tests compare them as a list in that
        // order. userValues reads without an ORDER BY, so a change to this order has to be made in
        // those comparisons too.
        for (const char *user : {"first", "second"}) {
            CallerLogEntry e;
            e.CallerName = "Al";
            e.User = user;
            if (!log.AddEntry(e, &why))
                qFatal("%s", qPrintable(why));
        }
    }
    return path;
}

// Opens the file afresh instead of asking the window, so the tests see the names the file really
// holds. Positions count from 0: in the 14 fields of a log, the user field is at 13.
QStringList fields(const QString &path)
{
    Database db = Database::open(path);
    return db.fieldNames(QStringLiteral("Caller Records"));
}

QStringList userValues(const QString &path, const QString &field)
{
    // The field name goes through quoteIdentifier because the tests also use titles as field
    // names, and a title may hold spaces or quotes. Values are trimmed, so blanks around them do
    // not count in comparisons.
    Database db = Database::open(path);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM \"Caller Records\"")
                              .arg(Database::quoteIdentifier(field)));
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

// Refusals and failure reports are recorded as questions too, so last() on this list is the latest
// box of any kind. The list must not be empty when last() is called.
QStringList questionTexts(ConsoleHarness &h)
{
    QStringList out;
    for (const PromptQuestion &q : h.prompter().questions())
        out << q.text;
    return out;
}

// The user column shown, so the order list has its entry.
void showUserColumn(Cuebird &w)
{
    w.displayOptionForm().CheckItem(12)->setValue(1);
}

// Runs the button's handler directly, which does not move the focus by itself, so the focus is set
// first. The handler asks its questions during this call: the answers have to be queued before it.
void rename(Cuebird &w)
{
    w.displayOptionForm().UserRename->widget()->setFocus();
    w.displayOptionForm().UserRename_Click();
}

} // namespace

// Each test builds its own harness, window and, where it needs one, log file, so no test depends
// on another. The usual order is to start the window, set Data1DatabaseName, queue the answers,
// call rename, then look at the captions, the questions and the file.
class ConsoleRenameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blanksCancel();
    void withoutDatabaseOnlyTheCaptions();
    void noKeepsTheField();
    void yesRenamesTheFieldInPlace();
    void againOnAnEmptyTableWithAQuote();
    void caseOnlyChange();
    void refusedTitles_data();
    void refusedTitles();
    void missingFile();
    void readOnlyFile();
    void fileThatRefusesTheChange();
    void lockedFileStaysTheLog();
};

// A title of three blanks and a cancelled prompt must both leave the captions alone. Two renames
// give exactly two questions, so neither went past the title prompt to the question about the
// database.
void ConsoleRenameTest::blanksCancel()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // With a database set, a rename that went on would ask a further question and the count below
    // would be 3.
    w.state().Data1DatabaseName = callerLog(h);
    h.prompter().addAnswers({QStringLiteral("text:   "), QStringLiteral("cancel")});
    rename(w);
    rename(w);
    QCOMPARE(w.displayOptionForm().CheckItem(12)->caption(), QStringLiteral("User"));
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("User"));
    QCOMPARE(h.prompter().questions().size(), 2);
    QCOMPARE(h.prompter().questions().at(0).text,
             QStringLiteral("Please input the new title for the user field!"));
    QCOMPARE(h.prompter().questions().at(0).defaultText, QStringLiteral("User"));
}

void ConsoleRenameTest::withoutDatabaseOnlyTheCaptions()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    DisplayOptionForm &options = w.displayOptionForm();
    // Items are checked in the order 5, 12, 2, and the list follows that order, not the item
    // numbers. The user column is in the middle on purpose: an entry removed and added at the end
    // would give City, Time, Home Town and fail.
    options.CheckItem(5)->setValue(1);
    showUserColumn(w);
    options.CheckItem(2)->setValue(1);
    // The blanks around the title are dropped and the one inside is kept.
    h.prompter().addAnswer(QStringLiteral("text:  Home Town  "));
    rename(w);
    QCOMPARE(options.CheckItem(12)->caption(), QStringLiteral("Home Town"));
    // The entry keeps its place in the order.
    QCOMPARE(options.List1->items(), (QStringList{"City", "Home Town", "Time"}));
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("Home Town"));
    QCOMPARE(w.logDataForm().UserCheck->caption(), QStringLiteral("Home Town"));
    QCOMPARE(h.prompter().questions().size(), 1);
    // The next arrangement still finds the column.
    w.RefreshColumnOrder();
    // The column is looked up by the address of LineUser, so this does not depend on its title.
    QVERIFY(w.DisplayedColumns.contains(&w.LineUser));
}

// Answering no concerns the file only: the window still takes the new title, so caption and field
// name differ afterwards.
void ConsoleRenameTest::noKeepsTheField()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("no")});
    rename(w);
    QCOMPARE(questionTexts(h).last(), Question);
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("Town"));
    QCOMPARE(fields(path).at(13), QStringLiteral("User"));
}

void ConsoleRenameTest::yesRenamesTheFieldInPlace()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes")});
    rename(w);
    const QStringList after = fields(path);
    // The count shows that no second field was added beside the old one, and the neighbour at 12
    // that the order was kept.
    QCOMPARE(after.size(), 14);
    QCOMPARE(after.at(13), QStringLiteral("Town"));
    QCOMPARE(after.at(12), QStringLiteral("Time_On_Air"));
    QCOMPARE(userValues(path, QStringLiteral("Town")), (QStringList{"first", "second"}));
    // The field keeps its size, and the data control opened its table again.
    Database db = Database::open(path);
    QCOMPARE(db.columns(QStringLiteral("Caller Records")).at(13).maxChars, 100);
    // Rows still land in the renamed field.
    CallerLog log;
    // The entry is still filled through its User member although the field is now called Town, so
    // AddEntry has to find the field without relying on its first name.
    log.setDatabaseName(path);
    CallerLogEntry e;
    e.User = "third";
    QVERIFY(log.AddEntry(e));
    QCOMPARE(userValues(path, QStringLiteral("Town")).last(), QStringLiteral("third"));
}

// The second rename starts from the field name the first one left, "Town", not from "User". Each
// rename takes two answers, a title and a yes. The quotes in the second title would end a quoted
// SQL identifier early if they were not escaped.
void ConsoleRenameTest::againOnAnEmptyTableWithAQuote()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h, false);
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes"),
                             QStringLiteral("text:The \"Big\" One"), QStringLiteral("yes")});
    rename(w);
    rename(w);
    const QStringList after = fields(path);
    QCOMPARE(after.size(), 14);
    QCOMPARE(after.at(13), QStringLiteral("The \"Big\" One"));
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("The \"Big\" One"));
}

// "USER" equals "User" when case is ignored, so the rename must neither refuse it as a field that
// exists already nor skip it as no change.
void ConsoleRenameTest::caseOnlyChange()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:USER"), QStringLiteral("yes")});
    rename(w);
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("USER"));
    QCOMPARE(fields(path).at(13), QStringLiteral("USER"));
    QCOMPARE(userValues(path, QStringLiteral("USER")), (QStringList{"first", "second"}));
}

void ConsoleRenameTest::refusedTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // Typed in lower case, while the message shows the existing caption: the comparison ignores
    // case.
    QTest::newRow("a column's caption")
        << "zip code" << "\"Zip Code\" is the title of another column.";
    QTest::newRow("City") << "city" << "\"City\" is the name of another field of the caller log.";
    QTest::newRow("another field") << "Date"
                                   << "\"Date\" is the name of another field of the caller log.";
    // One character over the limit of 30.
    QTest::newRow("31 characters")
        << QString(31, u'x') << "The title of the user field may have at most 30 characters.";
    // The tab is inside the word, so trimming the ends cannot remove it.
    QTest::newRow("a control character")
        << "Ho\tme" << "The title of the user field cannot hold control characters.";
    QTest::newRow("outside Windows-1252")
        << QStringLiteral("Stra\u0142e")
        << "The title of the user field can hold only characters of the Windows-1252 set.";
}

// Only the title is answered, because a refusal has to come before the question about the
// database. Captions and field both stay "User", so the title is checked before anything is
// changed.
void ConsoleRenameTest::refusedTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswer(QStringLiteral("text:") + title);
    rename(w);
    QCOMPARE(questionTexts(h).last(), message);
    QCOMPARE(w.displayOptionForm().CheckItem(12)->caption(), QStringLiteral("User"));
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("User"));
    QCOMPARE(fields(path).at(13), QStringLiteral("User"));
}

void ConsoleRenameTest::missingFile()
{
    ConsoleHarness h;
    h.recordTraces();
    Cuebird &w = h.start();
    const QString path = h.path(QStringLiteral("gone.mdb"));
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes")});
    rename(w);
    // Nothing is made; the data control is opened again all the same; the user is told.
    QVERIFY(!QFile::exists(path));
    QVERIFY(questionTexts(h).last().startsWith(
        QStringLiteral("The field of the caller log was not renamed: ")));
    QVERIFY(h.traces().join(u'\n').contains(QStringLiteral("DisplayOptionForm_UserRename Error - ")));
    // The caption keeps the new title although the file could not be changed: a failure there does
    // not undo it.
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("Town"));
}

void ConsoleRenameTest::readOnlyFile()
{
    // Permission bits do not stop root, so the rename would succeed and the test would fail for
    // the wrong reason.
    if (geteuid() == 0)
        QSKIP("The superuser writes to read-only files.");
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    // Write permission is taken away only once the log has been created and filled.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes")});
    rename(w);
    QVERIFY(questionTexts(h).last().startsWith(
        QStringLiteral("The field of the caller log was not renamed: ")));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(fields(path).at(13), QStringLiteral("User"));
    QCOMPARE(fields(path).size(), 14);
}

void ConsoleRenameTest::fileThatRefusesTheChange()
{
    // A write the file cannot take, for any user: its journals cannot be made.
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    // SQLite names its journals by adding -wal or -journal to the database's file name. A
    // directory of that name cannot be opened as a file, which stops root as well.
    QVERIFY(QDir().mkdir(path + QStringLiteral("-wal")));
    QVERIFY(QDir().mkdir(path + QStringLiteral("-journal")));
    w.state().Data1DatabaseName = path;
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes")});
    rename(w);
    QVERIFY(questionTexts(h).last().startsWith(
        QStringLiteral("The field of the caller log was not renamed: ")));
    // The directories go before the log is read again, since they would stand in the way of that
    // too.
    QDir().rmdir(path + QStringLiteral("-wal"));
    QDir().rmdir(path + QStringLiteral("-journal"));
    QCOMPARE(fields(path).at(13), QStringLiteral("User"));
    QCOMPARE(fields(path).size(), 14);
    // The rows are compared as well, so a change that failed halfway and lost data would show.
    QCOMPARE(userValues(path, QStringLiteral("User")), (QStringList{"first", "second"}));
}

void ConsoleRenameTest::lockedFileStaysTheLog()
{
    // Another program holds the log locked: the field is not renamed and the rename's box says
    // so; the data control opened again keeps the log, and the message window tells why.
    ConsoleHarness h;
    Cuebird &w = h.start();
    const QString path = callerLog(h);
    w.state().Data1DatabaseName = path;
    // Taken after the log is written, since callerLog needs the file free. The check that follows
    // matters: without the lock the rename would simply succeed.
    LogLock lock(path, true);
    QVERIFY(lock.held());
    h.prompter().addAnswers({QStringLiteral("text:Town"), QStringLiteral("yes")});
    rename(w);
    QVERIFY(questionTexts(h).last().startsWith(
        QStringLiteral("The field of the caller log was not renamed: ")));
    QCOMPARE(w.state().Data1DatabaseName, path);
    // The pointer is tested first because the window may have no message box.
    QVERIFY(w.messageBox() && w.messageBox()->isVisible());
    QCOMPARE(w.messageBox()->Label1->caption(),
             QStringLiteral("The caller log %1 is locked by another program. Calls that end are "
                            "kept and written to it once it is free.")
                 .arg(path));
    // Released before fields opens the same file.
    lock.release();
    QCOMPARE(fields(path).at(13), QStringLiteral("User"));
}

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(ConsoleRenameTest)
#include "tst_console_rename.moc"
