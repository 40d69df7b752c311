// The user-accounts window and the password window, driven as an administrator drives them,
// with Security.mdb read back afterwards.
#include "tests/server/tst_users_helpers.h"
#include "tests/support/sqlitetoollock.h"

#include "server/admin/changepassword.h"
#include "server/admin/userwidgets.h"
#include "server/service/passworddigest.h"
#include "server/service/userlookups.h"

#include <QHeaderView>
#include <QStyle>

using namespace users_test;

namespace {

// Called from several tests. By default a failed QCOMPARE returns only from the function it stands
// in, so a failure here marks the test failed while the calling test carries on.
void expectPasswordBox(QLineEdit *box)
{
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    // The hint is asked with the box itself, so a style or style sheet set on that one widget
    // counts too.
    QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box),
             int('*'));
}

// Returns the display text of one column from top to bottom, so a comparison checks the order of
// the rows as well as their content. It reads the grid's model, not the store; tests that must
// prove a write read s.accounts() as well.
QStringList gridColumn(const UserData *users, int column)
{
    QStringList texts;
    for (int row = 0; row < users->DBGrid1Model->rowCount(); ++row)
        texts << users->DBGrid1Model->index(row, column).data().toString();
    return texts;
}

} // namespace

// Each test body builds its own Session, so no account carries over from one test or data row to
// the next. A fresh one holds just the administrator, under identity 1, which is why the first
// user added is expected at 2 and the next at 3. Qt Test pairs a slot with its table through the
// _data suffix, so the two must be renamed together.
class UserAccountsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theEditorShowsNoPasswords();
    void addingAUserStoresItsDigestAndRightsTable();
    void addingIsRefused_data();
    void addingIsRefused();
    void oneNameInTwoSpellingsIsRefused_data();
    void oneNameInTwoSpellingsIsRefused();
    void aNameTooLongForItsFieldIsTraced();
    void addingToAStoreThatTakesNothingAddsNothing_data();
    void addingToAStoreThatTakesNothingAddsNothing();
    void removingAUserTakesItsRightsTable();
    void theAdministratorIsNeverRemoved_data();
    void theAdministratorIsNeverRemoved();
    void enterLeavesTheEditorWithoutAdding();
    void changingAPassword();
    void changingAPasswordIsRefused_data();
    void changingAPasswordIsRefused();
    void renamingInTheGrid();
};

void UserAccountsTest::theEditorShowsNoPasswords()
{
    Session s;
    QVERIFY(s.users);
    QVERIFY(s.users->isVisible());
    QCOMPARE(s.users->windowTitle(), QStringLiteral("User Data"));
    // Two columns, both named below, leave no room for a column that would show the stored digest.
    QCOMPARE(s.users->DBGrid1Model->columnCount(), 2);
    QCOMPARE(s.users->DBGrid1Model->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("LoginName"));
    QCOMPARE(s.users->DBGrid1Model->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("CountID"));
    QCOMPARE(gridColumn(s.users, 0), QStringList{"Administrator"});
    QCOMPARE(gridColumn(s.users, 1), QStringList{"1"});
    expectPasswordBox(s.users->NewPassText);
    expectPasswordBox(s.users->NewPassText2);
    QCOMPARE(s.users->NewUserText->echoMode(), QLineEdit::Normal);
    QCOMPARE(s.users->AddRecord->text(), QStringLiteral("&Add User"));
    QCOMPARE(s.users->RemoveRecord->text(), QStringLiteral("&Remove User"));
    QCOMPARE(s.users->ChangePasswordButton->text(), QStringLiteral("&Change Password"));
    QCOMPARE(s.users->EditSecurity->text(), QStringLiteral("&Edit Security"));
    QCOMPARE(s.users->ExitButton->text(), QStringLiteral("E&xit"));
    // The identity names the rights table and is not edited.
    QVERIFY(
        !(s.users->DBGrid1Model->flags(s.users->DBGrid1Model->index(0, 1)) & Qt::ItemIsEditable));
}

// Adds one user through the window, then checks the result in three places: the grid, the account
// row and the rights table named after the new identity.
void UserAccountsTest::addingAUserStoresItsDigestAndRightsTable()
{
    Session s;
    // The outer spaces are part of the test. The name is stored as "Wren" and the password counts
    // as "Nest 7", with its inner space kept.
    const qint32 id = s.addUser(QStringLiteral("  Wren "), QStringLiteral(" Nest 7  "));
    QCOMPARE(id, 2);
    QVERIFY(s.asked().isEmpty());
    QCOMPARE(gridColumn(s.users, 0), (QStringList{"Administrator", "Wren"}));
    // The new row becomes current. Other tests rely on this when they press a button straight
    // after adding a user.
    QCOMPARE(s.users->DBGrid1->currentIndex().row(), 1);
    QVERIFY(s.users->NewUserText->text().isEmpty());
    QVERIFY(s.users->NewPassText->text().isEmpty());
    QVERIFY(s.users->NewPassText2->text().isEmpty());

    const auto accounts = s.accounts();
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts.at(1).first, QStringLiteral("Wren"));
    const QByteArray stored = accounts.at(1).second.toLatin1();
    QVERIFY2(IsPasswordDigest(stored), stored.constData());
    QVERIFY(!stored.contains("Nest"));
    // The login check ignores case in the name. It does not trim the password: the text as typed,
    // with its spaces, is refused on the next line, so the trimming belongs to the adding.
    QCOMPARE(CheckPassDatabase("WREN", "Nest 7"), id);
    QCOMPARE(CheckPassDatabase("Wren", " Nest 7  "), NoUserID);

    // List comparison is sensitive to order, so the None-Default row must come ahead of the three
    // studios although its number is the highest. These are the four rows that a later test
    // counts.
    QCOMPARE(s.rights(id), (QList<RightsRow>{{2147483647, Defaults, "None-Default"},
                                             {1, Defaults, "Studio A"},
                                             {2, Defaults, "Studio B"},
                                             {3, Defaults, "Studio C"}}));
}

void UserAccountsTest::addingIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    const QString fields = QStringLiteral("Please Enter Valid Data into all new user fields");
    const QString differ = QStringLiteral("Password Fields do not correspond");
    const QString taken = QStringLiteral("A user with this login name already exists!");
    // The filled and the empty password also differ, yet the message about missing data is
    // expected, so that check has to come before the comparison of the two.
    QTest::newRow("no repeated password") << "Wren"
                                          << "Nest"
                                          << "" << fields;
    QTest::newRow("blank name") << "   "
                                << "Nest"
                                << "Nest" << fields;
    // Passwords are compared with case, unlike names in the next two rows.
    QTest::newRow("passwords differ in case") << "Wren"
                                              << "Nest"
                                              << "nest" << differ;
    // The leading space matters as well as the capitals: the name must be trimmed and its case
    // ignored before it is looked up, or this would pass as a new name.
    QTest::newRow("administrator in other case") << " ADMINISTRATOR"
                                                 << "Nest"
                                                 << "Nest" << taken;
    QTest::newRow("existing name in other case") << "finch "
                                                 << "Nest"
                                                 << "Nest" << taken;
}

// Finch is added first and takes identity 2, so a user let in by mistake would show up as a third
// account or as a table named 3. A refusal empties all three boxes, whereas a failure of the store
// leaves them filled.
void UserAccountsTest::addingIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    Session s;
    s.addUser(QStringLiteral("Finch"), QStringLiteral("Seed"));
    s.users->NewUserText->setText(name);
    s.users->NewPassText->setText(password);
    s.users->NewPassText2->setText(repeated);
    s.users->AddRecord->click();
    QCOMPARE(s.asked(), QStringList{message});
    QCOMPARE(s.accounts().size(), 2);
    QVERIFY(!s.tableExists(3));
    QVERIFY(s.users->NewUserText->text().isEmpty());
    QVERIFY(s.users->NewPassText->text().isEmpty());
    QVERIFY(s.users->NewPassText2->text().isEmpty());
}

void UserAccountsTest::oneNameInTwoSpellingsIsRefused_data()
{
    // Names the login check takes for one: neither may be added beside the other, nor made by
    // renaming in the grid.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("added");
    // Plain lower-casing would miss this pair: it gives "straße" and "strasse". Full case folding
    // turns the sharp s into "ss", so both become "strasse".
    QTest::newRow("sharp s, then capitals")
        << QStringLiteral("Straße") << QStringLiteral("STRASSE");
    QTest::newRow("capitals, then sharp s")
        << QStringLiteral("STRASSE") << QStringLiteral("straße");
    // A comparison that folds only ASCII letters would take these for two names.
    QTest::newRow("accented letters") << QStringLiteral("Zoë") << QStringLiteral("ZOË");
}

void UserAccountsTest::oneNameInTwoSpellingsIsRefused()
{
    QFETCH(QString, existing);
    QFETCH(QString, added);
    Session s;
    const qint32 first = s.addUser(existing, QStringLiteral("Nest"));
    QCOMPARE(first, 2);
    // The returned identity is ignored because the call is meant to fail; the message and the
    // unchanged count of accounts are checked instead.
    s.addUser(added, QStringLiteral("Seed"));
    const QString taken = QStringLiteral("A user with this login name already exists!");
    QCOMPARE(s.asked(), QStringList{taken});
    QCOMPARE(s.accounts().size(), 2);
    QVERIFY(!s.tableExists(3));

    // Renamed in the grid: another account may not take the name either.
    QCOMPARE(s.addUser(QStringLiteral("Finch"), QStringLiteral("Seed")), 3);
    QStandardItemModel *grid = s.users->DBGrid1Model;
    // Writing to the model stands in for typing into the cell. Row 2 is Finch, after the
    // administrator and the first account.
    grid->setData(grid->index(2, 0), added);
    // asked() gathers messages over the whole session, so the earlier refusal is still in the
    // list.
    QCOMPARE(s.asked(), (QStringList{taken, taken}));
    QCOMPARE(grid->index(2, 0).data().toString(), QStringLiteral("Finch"));
    QCOMPARE(s.accounts().at(2).first, QStringLiteral("Finch"));
    // The added spelling opens the first account with that account's password, so both spellings
    // lead to one identity. The sharp s and the accented letters fit in Latin-1, so toLatin1()
    // loses nothing.
    QCOMPARE(CheckPassDatabase(added.toLatin1(), "Nest"), first);
}

// A name of 41 characters gets past the window's own checks and fails on being stored. The failure
// must reach the user as a message and the trace as an entry, leave no account behind, and keep
// what was typed.
void UserAccountsTest::aNameTooLongForItsFieldIsTraced()
{
    Session s;
    const QString name(41, u'n');
    s.users->NewUserText->setText(name);
    s.users->NewPassText->setText(QStringLiteral("Nest"));
    s.users->NewPassText2->setText(QStringLiteral("Nest"));
    s.users->AddRecord->click();
    QCOMPARE(s.asked().size(), 1);
    QVERIFY2(s.asked().first().startsWith(QStringLiteral("The user %1 could not be added to ")
                                              .arg(name)),
             qPrintable(s.asked().first()));
    QVERIFY2(s.traces().contains("UserData_AddRecord_Click Error - "), qPrintable(s.traces()));
    QCOMPARE(s.accounts().size(), 1);
    QCOMPARE(s.users->NewUserText->text(), name);
    QCOMPARE(s.users->NewPassText->text(), QStringLiteral("Nest"));
}

void UserAccountsTest::addingToAStoreThatTakesNothingAddsNothing_data()
{
    // The first column picks how the test spoils the store; the second is a fragment that the
    // message shown to the user must contain.
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("why");
    QTest::newRow("another program writing") << QStringLiteral("locked")
                                             << QStringLiteral("locked");
    QTest::newRow("a text file renamed over it")
        << QStringLiteral("not a database") << QStringLiteral("it holds text, not a database");
    // The account goes in, its rights table cannot be made: neither stays.
    QTest::newRow("its rights table cannot be made")
        << QStringLiteral("table") << QStringLiteral("already exists");
}

// Runs in four steps: spoil the store, press Add and check the message, put the store right, then
// read it back. The repair has to come before the reading, since accounts() and the login check
// need a usable store.
void UserAccountsTest::addingToAStoreThatTakesNothingAddsNothing()
{
    QFETCH(QString, trouble);
    QFETCH(QString, why);
    Session s;
    const QString store = s.harness.path(QStringLiteral("Security.mdb"));
    const QString aside = s.harness.path(QStringLiteral("aside.mdb"));
    // Declared outside the branches so that the lock outlives its block and is still held when Add
    // is pressed.
    std::unique_ptr<SqliteToolLock> lock;
    if (trouble == QLatin1String("locked")) {
        lock = std::make_unique<SqliteToolLock>(store, SqliteToolLock::Mode::Write);
        QVERIFY(lock->held());
    } else if (trouble == QLatin1String("not a database")) {
        QVERIFY(QFile::rename(store, aside));
        // The file object ends with this block, which flushes and closes it, so the text is on
        // disk before Add is pressed. It comes to 4000 bytes: 20 for the line, 200 times.
        QFile text(store);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Administrator Robin\n").repeated(200));
    } else {
        // The next account gets identity 2 and its rights table takes that number as its name. A
        // view already called "2" lets the account row go in but makes creating the table fail, so
        // the row has to be undone.
        s.exec(QStringLiteral("CREATE VIEW \"2\" AS SELECT 1 AS StudioGroup"));
    }

    s.users->NewUserText->setText(QStringLiteral("Wren"));
    s.users->NewPassText->setText(QStringLiteral("Nest"));
    s.users->NewPassText2->setText(QStringLiteral("Nest"));
    s.users->AddRecord->click();
    QCOMPARE(s.asked().size(), 1);
    const QString told = s.asked().first();
    QVERIFY2(told.startsWith(QStringLiteral("The user Wren could not be added to %1: ").arg(store)) &&
                 told.contains(why),
             qPrintable(told));
    // What was typed stays for another try.
    QCOMPARE(s.users->NewUserText->text(), QStringLiteral("Wren"));

    if (lock)
        lock->release();
    if (trouble == QLatin1String("not a database")) {
        // QFile::rename does not overwrite an existing file, so the text file must go before the
        // real store can return to its name.
        QVERIFY(QFile::remove(store));
        QVERIFY(QFile::rename(aside, store));
    }
    // Nothing of the account was written.
    QCOMPARE(s.accounts().size(), 1);
    QCOMPARE(gridColumn(s.users, 0), QStringList{"Administrator"});
    QCOMPARE(CheckPassDatabase("Wren", "Nest"), NoUserID);
    // In the "table" case the view still occupies the name, so a second press would fail again;
    // that case ends here.
    if (trouble != QLatin1String("table")) {
        QVERIFY(!s.tableExists(2));
        // Once the store takes it, the same press adds the user whole.
        s.users->AddRecord->click();
        // Still one message, the one from the failed press, so the retry raised none. It uses the
        // values left in the boxes, and the account gets identity 2, so the failed try used up no
        // number.
        QCOMPARE(s.asked().size(), 1);
        QCOMPARE(s.accounts().size(), 2);
        QCOMPARE(s.rights(2).size(), 4);
        QCOMPARE(CheckPassDatabase("Wren", "Nest"), 2);
    }
}

// Wren is removed first, from the middle of the grid, to show that the right row and the right
// table go while Finch, who follows, keeps both.
void UserAccountsTest::removingAUserTakesItsRightsTable()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    const qint32 finch = s.addUser(QStringLiteral("Finch"), QStringLiteral("Seed"));
    QVERIFY(s.users->selectAccount(wren));
    s.users->RemoveRecord->click();
    QVERIFY(s.asked().isEmpty());
    QCOMPARE(gridColumn(s.users, 0), (QStringList{"Administrator", "Finch"}));
    QCOMPARE(s.accounts().size(), 2);
    QVERIFY(!s.tableExists(wren));
    QVERIFY(s.tableExists(finch));
    QCOMPARE(CheckPassDatabase("Wren", "Nest"), NoUserID);
    // The row that followed is now current.
    QCOMPARE(s.users->currentAccount()->countId, finch);

    // An account whose rights table is missing loses only its row.
    s.exec(QStringLiteral("DROP TABLE \"%1\"").arg(finch));
    s.users->RemoveRecord->click();
    QCOMPARE(gridColumn(s.users, 0), QStringList{"Administrator"});
    QCOMPARE(s.accounts().size(), 1);
    QVERIFY(s.tableExists(1));
}

void UserAccountsTest::theAdministratorIsNeverRemoved_data()
{
    QTest::addColumn<int>("column");
    // The protection must hold for the whole row, whichever of its cells is current.
    QTest::newRow("LoginName cell current") << 0;
    QTest::newRow("CountID cell current") << 1;
}

void UserAccountsTest::theAdministratorIsNeverRemoved()
{
    QFETCH(int, column);
    Session s;
    s.users->DBGrid1->setCurrentIndex(s.users->DBGrid1Model->index(0, column));
    s.users->RemoveRecord->click();
    QCOMPARE(s.asked(), QStringList{"Cannot remove Administrative account!"});
    QCOMPARE(s.accounts().size(), 1);
    QVERIFY(s.tableExists(1));
    // The login is tried too, since a refusal that left the row but damaged the password would
    // pass the checks above.
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), 1);
}

void UserAccountsTest::enterLeavesTheEditorWithoutAdding()
{
    Session s;
    s.users->NewUserText->setText(QStringLiteral("Wren"));
    s.users->NewPassText->setText(QStringLiteral("Nest"));
    s.users->NewPassText2->setText(QStringLiteral("Nest"));
    // Follows the window through its deletion: the pointer turns null when the object is
    // destroyed.
    QPointer<UserData> users = s.users;
    QTest::keyClick(s.users->NewPassText2, Qt::Key_Return);
    QVERIFY(!Forms::userDataIfLoaded());
    // The window is dropped from Forms at once but destroyed later by the event loop, hence the
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(!users, 5000);
    QCOMPARE(s.accounts().size(), 1);

    // The next opening reads the store afresh.
    s.prompter->addAnswer(QStringLiteral("text:Robin"));
    s.harness.window()->Command2->click();
    QVERIFY(Forms::userDataIfLoaded());
    QVERIFY(Forms::userDataIfLoaded()->isVisible());
}

void UserAccountsTest::changingAPassword()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    // Nothing is selected first: adding Wren made that row current, and the window title checked
    // below confirms whose password is being changed.
    s.users->ChangePasswordButton->click();
    QPointer<ChangePassword> window = s.users->changePasswordWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!s.users->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Change User Password - Wren"));
    expectPasswordBox(window->NewPassText);
    expectPasswordBox(window->NewPassText2);
    QCOMPARE(window->ExitSaveButton->text(), QStringLiteral("E&xit/Save"));
    QCOMPARE(window->CancelPassButton->text(), QStringLiteral("&Cancel"));

    // Only the first box has outer spaces. Both must be trimmed before they are compared, or these
    // would be refused as different.
    window->NewPassText->setText(QStringLiteral(" Feather 2 "));
    window->NewPassText2->setText(QStringLiteral("Feather 2"));
    window->ExitSaveButton->click();
    QVERIFY(s.asked().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
    QVERIFY(s.users->isVisible());

    const QByteArray stored = s.accounts().at(1).second.toLatin1();
    QVERIFY2(IsPasswordDigest(stored), stored.constData());
    QVERIFY(!stored.contains("Feather"));
    QCOMPARE(CheckPassDatabase("Wren", "Feather 2"), wren);
    QCOMPARE(CheckPassDatabase("Wren", "Nest"), NoUserID);
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), 1);
}

void UserAccountsTest::changingAPasswordIsRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("messages");
    // Two spaces count as empty, so the message is the one for missing data and not the one for a
    // mismatch.
    QTest::newRow("second box empty")
        << "Feather"
        << "  " << false << QStringList{"Please Enter Valid Data into all password fields"};
    QTest::newRow("differ in case")
        << "Feather"
        << "feather" << false << QStringList{"Password Fields do not correspond"};
    // The passwords match and would be accepted by the other button, so an unchanged digest can
    // only be due to Cancel.
    QTest::newRow("cancelled") << "Feather"
                               << "Feather" << true << QStringList{};
}

// Compares the stored digest before and after. Cancel closes the window and brings the editor
// back, while a refusal keeps the window open with its text, so the user can correct it.
void UserAccountsTest::changingAPasswordIsRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, cancel);
    QFETCH(QStringList, messages);
    Session s;
    s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    const QString before = s.accounts().at(1).second;
    s.users->ChangePasswordButton->click();
    QPointer<ChangePassword> window = s.users->changePasswordWindow();
    QVERIFY(window);
    window->NewPassText->setText(first);
    window->NewPassText2->setText(second);
    (cancel ? window->CancelPassButton : window->ExitSaveButton)->click();
    QCOMPARE(s.asked(), messages);
    QCOMPARE(s.accounts().at(1).second, before);
    if (cancel) {
        QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
        QVERIFY(s.users->isVisible());
    } else {
        QVERIFY(window->isVisible());
        QCOMPARE(window->NewPassText->text(), first);
        QVERIFY(!s.users->isVisible());
    }
}

void UserAccountsTest::renamingInTheGrid()
{
    Session s;
    s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    QStandardItemModel *grid = s.users->DBGrid1Model;
    // The administrator's name stays: the gate finds the account by it.
    QVERIFY(!(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(grid->flags(grid->index(1, 0)) & Qt::ItemIsEditable);

    // The trimmed name must appear in the store and in the cell alike, so the cell is rewritten
    // after the edit. The password still works under the new name and identity 2 is kept.
    grid->setData(grid->index(1, 0), QStringLiteral(" Wren Two "));
    QCOMPARE(s.accounts().at(1).first, QStringLiteral("Wren Two"));
    QCOMPARE(grid->index(1, 0).data().toString(), QStringLiteral("Wren Two"));
    QCOMPARE(CheckPassDatabase("wren two", "Nest"), 2);

    grid->setData(grid->index(1, 0), QStringLiteral("administrator"));
    QCOMPARE(s.asked(), QStringList{"A user with this login name already exists!"});
    QCOMPARE(s.accounts().at(1).first, QStringLiteral("Wren Two"));
    // A refused name is taken back out of the cell, which returns to the last stored one.
    QCOMPARE(grid->index(1, 0).data().toString(), QStringLiteral("Wren Two"));

    // A name typed into the cell is stored when Enter leaves the window.
    s.users->DBGrid1->setCurrentIndex(grid->index(1, 0));
    s.users->DBGrid1->edit(grid->index(1, 0));
    // While a cell is being edited, indexWidget() returns its editor. The check that follows stops
    // the test if none was opened.
    auto *editor = qobject_cast<QLineEdit *>(s.users->DBGrid1->indexWidget(grid->index(1, 0)));
    QVERIFY(editor);
    editor->setText(QStringLiteral("Robin Hood"));
    // One key press must do two things in order: commit the cell's text to the store, then close
    // the window. Closing first would lose the name.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!Forms::userDataIfLoaded());
    QCOMPARE(s.accounts().at(1).first, QStringLiteral("Robin Hood"));
}

// Supplies main() with an application object, which widgets need. The .moc file is included after
// it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(UserAccountsTest)
#include "tst_users_accounts.moc"
