// Writes of the user editors that Security.mdb does not take: each one refused under another
// program's lock is told in a box and stores nothing; a file renamed over Security.mdb while the
// editor is open is never written.
#include "tests/support/filebytes.h"
#include "tests/support/sqlitetoollock.h"
#include "tst_users_helpers.h"

#include "server/admin/changepassword.h"

#include <QFile>
#include <QPointer>

using namespace users_test;

// Qt Test calls the slot ending in _data first and then runs the matching test once for each row.
// Each run builds a Session of its own, so no row sees the accounts, windows or boxes of another.
class UserWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWriteTheStoreRefusesIsToldAndStoresNothing_data();
    void aWriteTheStoreRefusesIsToldAndStoresNothing();
    void aStoreRenamedOverItIsNeverWritten_data();
    void aStoreRenamedOverItIsNeverWritten();
};

namespace {
// Builds the whole expected text, so a changed word in the box fails the test. The two-argument
// arg() fills both places in one pass, so a percent sign in the store's path is not taken for the
// second place.
QString lockedText(const QString &store, const QString &again)
{
    return QStringLiteral("The change was not stored in %1 now: another program holds it locked. "
                          "Close the program that holds it, then %2.")
        .arg(store, again);
}

// Takes column 0 from the grid's model, not from the store, so it gives the names the operator
// sees, in row order. The comparisons below depend on that order.
QStringList loginNames(const UserData *users)
{
    QStringList names;
    for (int row = 0; row < users->DBGrid1Model->rowCount(); ++row)
        names << users->DBGrid1Model->index(row, 0).data().toString();
    return names;
}
} // namespace

// "write" picks the branches in the test and "again" is the end of the text expected in the box. A
// value of "write" without a branch of its own falls into the last else there and adds a user.
void UserWritesTest::aWriteTheStoreRefusesIsToldAndStoresNothing_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("again");
    QTest::newRow("\"&Change Password\"") << "password"
                                          << "press \"Exit/Save\" again";
    QTest::newRow("a login renamed in the grid") << "rename"
                                                 << "rename the user again";
    QTest::newRow("\"&Remove User\"") << "remove"
                                      << "press \"Remove User\" again";
    QTest::newRow("the block lists") << "block"
                                     << "press \"Save\" under the lists again";
    QTest::newRow("the rights copied to groups") << "copy"
                                                 << "press \"Save\" again";
    // The text to repeat is empty because this refusal is worded differently. The test checks its
    // start and end instead of calling lockedText().
    QTest::newRow("\"&Add User\"") << "add" << QString();
}

// Runs in four steps: open the window that the row needs, lock the store, press the button or edit
// the cell, then release the lock and compare with the state noted at the start.
void UserWritesTest::aWriteTheStoreRefusesIsToldAndStoresNothing()
{
    QFETCH(QString, write);
    QFETCH(QString, again);
    Session s;
    const QString store = s.harness.path(QStringLiteral("Security.mdb"));
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    QVERIFY(wren > 0);
    // Noted after Wren is added and before the lock, so a later difference can only come from the
    // write under test.
    const auto accountsBefore = s.accounts();
    const auto rightsBefore = s.rights(wren);

    // The windows are opened before the lock; the write comes under it.
    QPointer<ChangePassword> password;
    // A QPointer becomes null when its window is destroyed. The checks at the end then fail
    // cleanly if a refused write closed the window and deleted it.
    QPointer<SecurityData> editor;
    QPointer<frmSaveSecurity> copy;
    QVERIFY(s.users->selectAccount(wren));
    if (write == QLatin1String("password")) {
        s.users->ChangePasswordButton->click();
        password = s.users->changePasswordWindow();
        QVERIFY(password);
        // Both fields get the same text, so a mismatch between them cannot be what stops the save.
        password->NewPassText->setText(QStringLiteral("Feather"));
        password->NewPassText2->setText(QStringLiteral("Feather"));
    } else if (write == QLatin1String("block") || write == QLatin1String("copy")) {
        editor = openRightsEditor(s, wren);
        QVERIFY(editor);
        if (write == QLatin1String("block")) {
            // Leaves an unsaved change in the lists, which gives the Save under the lock something
            // to store.
            selectEntry(editor->List1, QStringLiteral("Studio B"));
            editor->RemoveFrom->click();
        } else {
            chooseGroup(editor, QStringLiteral("Studio C"));
            editor->Menu1[1]->click();
            editor->butSaveSecurity->click();
            copy = editor->saveSecurityWindow();
            QVERIFY(copy);
            selectEntry(copy->List1, QStringLiteral("Studio B"));
            copy->RemoveFrom->click();
        }
    }

    // Without the check of held(), a lock that was not taken would let the write through and the
    // failure would show up later as a missing box.
    SqliteToolLock lock(store, SqliteToolLock::Mode::Write);
    QVERIFY(lock.held());
    QStandardItemModel *grid = s.users->DBGrid1Model;
    if (write == QLatin1String("password")) {
        password->ExitSaveButton->click();
    } else if (write == QLatin1String("rename")) {
        // Row 0 is Administrator and row 1 is Wren. Setting the model's data stands for the
        // operator's edit of the cell.
        grid->setData(grid->index(1, 0), QStringLiteral("Robin Hood"));
    } else if (write == QLatin1String("remove")) {
        s.users->RemoveRecord->click();
    } else if (write == QLatin1String("block")) {
        editor->SaveBlockList->click();
    } else if (write == QLatin1String("copy")) {
        copy->butSaveProfile->click();
    } else {
        s.addUser(QStringLiteral("Finch"), QStringLiteral("Seed"));
    }

    // Exactly one box: none would mean a silent loss, and two would mean that the same refusal was
    // told twice.
    QCOMPARE(s.asked().size(), 1);
    const QString told = s.asked().first();
    // The reason in the middle of this text is left open. Only the user, the store and the closing
    // advice are compared.
    if (write == QLatin1String("add")) {
        // The command as it reads on screen, without the mark of its access key.
        QVERIFY2(told.startsWith(
                     QStringLiteral("The user Finch could not be added to %1: ").arg(store)) &&
                     told.endsWith(QStringLiteral(", then press \"Add User\" again.")),
                 qPrintable(told));
    } else {
        QCOMPARE(told, lockedText(store, again));
    }
    // The lock goes before the store is read back, so it cannot get in the way of the comparisons.
    lock.release();

    // Nothing of it was stored, and the window it came from stays for another try.
    QCOMPARE(s.accounts(), accountsBefore);
    QCOMPARE(s.rights(wren), rightsBefore);
    QVERIFY(s.tableExists(wren));
    if (write == QLatin1String("password"))
        QVERIFY(password && password->isVisible());
    // The model already took the new name through setData(), so the editor has to put the stored
    // one back. Otherwise the grid would show a name that the store lacks.
    if (write == QLatin1String("rename"))
        QCOMPARE(grid->index(1, 0).data().toString(), QStringLiteral("Wren"));
    // BlockListChanged still has to be set, since the lists on screen differ from the stored ones
    // until a Save succeeds.
    if (write == QLatin1String("block"))
        QVERIFY(editor && editor->isVisible() && editor->BlockListChanged);
    if (write == QLatin1String("copy"))
        QVERIFY(copy && copy->isVisible());
}

// The mode is that of the file put in place. Each leaves a write in a different spot: a log beside
// the file, or the file itself with a journal beside it.
void UserWritesTest::aStoreRenamedOverItIsNeverWritten_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("a file in write-ahead-log mode") << QStringLiteral("WAL");
    QTest::newRow("a file in rollback mode") << QStringLiteral("DELETE");
}

void UserWritesTest::aStoreRenamedOverItIsNeverWritten()
{
    QFETCH(QString, journal);
    Session s;
    const QString store = s.harness.path(QStringLiteral("Security.mdb"));
    const QString moved = s.harness.path(QStringLiteral("moved.mdb"));
    const QString other = s.harness.path(QStringLiteral("other.mdb"));
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    QVERIFY(wren > 0);

    // Another store: a copy of this one in which Wren is Finch.
    {
        // VACUUM INTO writes a complete copy through SQLite, including changes that may still be
        // in a write-ahead log, which a plain copy of the file would miss. Wren's CountID is the
        // same in the copy.
        Database db = Database::open(store);
        db.exec(QStringLiteral("VACUUM INTO '%1'").arg(other));
    }
    {
        Database db = Database::open(other, 1000, Database::Journal::AsFound);
        db.exec(QStringLiteral("UPDATE Passwords SET LoginName = 'Finch' WHERE CountID = ?"),
                {wren});
        // Write-ahead-log mode is recorded in the database file, so the next program to open it
        // finds it in that mode.
        db.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
    }
    // Renaming leaves the content alone, so these bytes can be compared with the file under the
    // store's name later.
    const QByteArray putThere = readAll(other);
    // The first rename frees the name, because QFile::rename() does not replace an existing file.
    // A handle that is already open stays with the moved file, not with the name.
    QVERIFY(QFile::rename(store, moved));
    QVERIFY(QFile::rename(other, store));

    // Wren renamed in the grid: nothing is written, the operator is told, and the grid shows
    // the accounts of the file now there.
    QStandardItemModel *grid = s.users->DBGrid1Model;
    grid->setData(grid->index(1, 0), QStringLiteral("Robin Hood"));
    QCOMPARE(s.asked().size(), 1);
    QVERIFY2(s.asked().first().startsWith(
                 QStringLiteral("The change was not stored: another program has put another file "
                                "in the place of %1 since the user editor read it. Nothing was "
                                "written")
                     .arg(store)),
             qPrintable(s.asked().first()));
    // Finch in the second row shows that the grid was read again from the new file. A grid that
    // only undid the edit would show Wren.
    QCOMPARE(loginNames(s.users), (QStringList{"Administrator", "Finch"}));
    QCOMPARE(readAll(store), putThere);
    QVERIFY(!QFile::exists(store + QStringLiteral("-journal")));
    // In write-ahead-log mode a write can sit in the log while the main file's bytes stay the
    // same, so the comparison above is not enough. The size is 0 for a missing log as well as for
    // an empty one.
    QCOMPARE(QFileInfo(store + QStringLiteral("-wal")).size(), 0);
    {
        // The original is checked under its new name too, since a write through a handle opened
        // before the rename would land there.
        Database db = Database::open(moved, 1000, Database::Journal::AsFound);
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT LoginName FROM Passwords WHERE CountID = ?"), {wren});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Wren"));
    }

    // "&Remove User" on the row shown now is a change of the file now there, as the grid says.
    QVERIFY(s.users->selectAccount(wren));
    s.users->RemoveRecord->click();
    // This is still the box from the rename: reading asked() does not empty it, so a count of 1
    // means that the removal raised no box of its own.
    QCOMPARE(s.asked().size(), 1);
    QCOMPARE(loginNames(s.users), QStringList{"Administrator"});
}

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(UserWritesTest)
#include "tst_users_writes.moc"
