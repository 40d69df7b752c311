// The look-ups behind logins and the consoles' questions about users, with their markers and
// their refusing answers, on a real Security.mdb and StudioConfig.mdb.
#include "tests/support/seedconfig.h"

#include "server/service/passworddigest.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "platform/database.h"
#include "platform/scriptedprompter.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The array holds zero bytes, so the length 12 is passed explicitly; without it the constructor
// would stop at the first zero and keep one byte.
const QByteArray CustomRights("\x01\x00\x02\x00\x03\x00\x04\x05\x00\x00\x01\x00", 12);
const QByteArray ChangedDefault("\x81\x00\x90\x00\x01\x00\x00\x00\x00\x00\x10\x00", 12);

} // namespace

// The tests share one pair of databases in dir_, filled by initTestCase, and Qt Test runs the
// slots in the order declared here. Some tests write to them: a row for Carol, the profile of
// account 8, the Administrator's profile. A new test should therefore leave accounts 1 to 8 and
// their rights tables as the data rows expect them.
class SecurityLookupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void sameLoginName_data();
    void sameLoginName();
    void checkPassDatabase_data();
    void checkPassDatabase();
    void getUserID_data();
    void getUserID();
    void aClearPasswordBecomesADigestAtItsFirstLogin();
    void digestsAreSaltedAndChecked();
    void getAccessRights_data();
    void getAccessRights();
    void allowedGroups_data();
    void allowedGroups();
    void getUserRights_data();
    void getUserRights();
    void failedLookUpsRefuse();
    void anotherProgramsLookLeavesEveryLoginAccepted();

private:
    // Opens the named file in dir_ for this one statement, past the store's own code, to create
    // states the store itself might not write. Values in params are bound to the question marks in
    // order.
    void sql(const QString &file, const QString &statement, const QVariantList &params = {});
    QString storedPassword(const QString &login);

    QTemporaryDir dir_;
    QString previousDir_;
    ScriptedPrompter prompter_;
    // Declared after prompter_, to which it is given a pointer, so that it is destroyed first.
    std::unique_ptr<ScopedPrompter> scope_;
};

void SecurityLookupsTest::sql(const QString &file, const QString &statement,
                              const QVariantList &params)
{
    Database db = Database::open(dir_.filePath(file));
    db.exec(statement, params);
}

// The name goes into the query unchanged, without the folding and trimming of SameLoginName, so a
// caller gives it as stored, such as "Carol  " with both blanks. A missing row gives a null
// string.
QString SecurityLookupsTest::storedPassword(const QString &login)
{
    Database db = Database::open(dir_.filePath("Security.mdb"));
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT Password FROM Passwords WHERE LoginName = ?"), {login});
    return query.next() ? query.value(0).toString() : QString();
}

// Accounts: 1 Administrator/Robin, 2 Dave/pw1, 3 Dave/pw2, 4 Dave/pw1, 5 Blocky (Studio A
// blocked), 6 Ghost (only a row of a removed studio and Studio C, no default row), 7 Walled
// (every studio blocked), 8 Custom (own rights for B, changed default row). Studio D is added
// to the configuration after the last upkeep, so no table has a row for it.
void SecurityLookupsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    previousDir_ = QDir::currentPath();
    // The store and the look-ups are given no path and find both databases in the current
    // directory, so this must come before the first of those calls.
    QDir::setCurrent(dir_.path());
    scope_ = std::make_unique<ScopedPrompter>(&prompter_);

    SeedConfig config;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {1, 2, 3, 4, 5, 6}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2}},
                      {QStringLiteral("Studio B"), 1, {0, 0, 3, 4}},
                      {QStringLiteral("Studio C"), 1, {0, 0, 0, 0, 5, 6}}};
    writeSeedConfig(dir_.filePath("StudioConfig.mdb"), config);
    QVERIFY(SecurityStore::CreateDatabase());
    // The order fixes the ids: the Administrator has 1, the three Daves get 2 to 4, Blocky 5 and
    // Custom 8. A name put in between would shift the ids in the data rows and the names of the
    // rights tables changed below.
    for (const char *name : {"Dave", "Dave", "Dave", "Blocky", "Ghost", "Walled", "Custom"})
        SecurityStore::AddUserAccount(name, "pw");
    // Accounts 2 and 4 get the same name and the same password, so that a login matching both
    // shows which one is returned.
    QVERIFY(SecurityStore::SetUserPassword(2, "pw1"));
    QVERIFY(SecurityStore::SetUserPassword(3, "pw2"));
    QVERIFY(SecurityStore::SetUserPassword(4, "pw1"));
    // The UPDATE statements below change only rows already present, and one that matches nothing
    // raises no error. They therefore follow the creation of the accounts and this upkeep.
    SecurityStore::CleanDatabase();

    // A table name cannot be bound as a parameter, so it is filled in as text. The rights tables
    // are named by account id, and a name made of digits must stand in double quotes to be read as
    // an identifier.
    const QString block = QStringLiteral("UPDATE %1 SET AccessRights = ? WHERE StudioGroup = ?");
    sql("Security.mdb", block.arg("\"5\""), {BlockedRights, 1});
    sql("Security.mdb", QStringLiteral("DELETE FROM \"6\""));
    sql("Security.mdb",
        QStringLiteral("INSERT INTO \"6\" (StudioGroup, AccessRights, StudioName) VALUES "
                       "(99, ?, 'Gone'), (3, ?, 'Studio C')"),
        {DefaultRights, DefaultRights});
    // Only the three studio rows are blocked and the default row is not touched, so the "all
    // blocked" answers must hold in spite of it.
    for (int group : {1, 2, 3})
        sql("Security.mdb", block.arg("\"7\""), {BlockedRights, group});
    sql("Security.mdb", block.arg("\"8\""), {CustomRights, 2});
    sql("Security.mdb", block.arg("\"8\""), {ChangedDefault, DefaultGroupID});
    sql("StudioConfig.mdb", QStringLiteral("INSERT INTO StudioDefs (\"Studio Number\", "
                                           "\"Studio ID\", PodNum) VALUES (4, 'Studio D', 1)"));
}

void SecurityLookupsTest::cleanupTestCase()
{
    // The current directory is left before dir_ is destroyed and deletes it, since some systems
    // refuse to delete a directory that a process is using as its current one.
    scope_.reset();
    QDir::setCurrent(previousDir_);
}

// The two arguments are not interchangeable: blanks around the stored name are ignored, while
// those around the given name count.
void SecurityLookupsTest::sameLoginName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("same");
    QTest::newRow("letter case") << QStringLiteral("Wren") << QStringLiteral("wREN") << true;
    // Full case folding turns the sharp s into two letters, so names of six and seven characters
    // are equal here. Comparing character by character would fail.
    QTest::newRow("sharp s and double s")
        << QStringLiteral("Straße") << QStringLiteral("STRASSE") << true;
    QTest::newRow("double s and sharp s")
        << QStringLiteral("strasse") << QStringLiteral("Straße") << true;
    QTest::newRow("accented capital") << QStringLiteral("Zoë") << QStringLiteral("ZOË") << true;
    // The capital of this letter lies outside Latin-1, so folding limited to that range would miss
    // it.
    QTest::newRow("y with diaeresis") << QStringLiteral("ÿves") << QStringLiteral("Ÿves") << true;
    QTest::newRow("stored name trimmed")
        << QStringLiteral("  Wren ") << QStringLiteral("WREN") << true;
    QTest::newRow("given name not trimmed")
        << QStringLiteral("Wren") << QStringLiteral(" Wren") << false;
    QTest::newRow("accent counts") << QStringLiteral("Zoe") << QStringLiteral("Zoë") << false;
}

void SecurityLookupsTest::sameLoginName()
{
    QFETCH(QString, stored);
    QFETCH(QString, given);
    QFETCH(bool, same);
    QCOMPARE(SameLoginName(stored, given), same);
}

void SecurityLookupsTest::checkPassDatabase_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<qint32>("id");
    QTest::newRow("other letter case of the name")
        << QByteArray("aDMINISTRATOR") << QByteArray("Robin") << 1;
    QTest::newRow("typed name with a leading blank")
        << QByteArray(" Administrator") << QByteArray("Robin") << NoUserID;
    QTest::newRow("password in other letter case")
        << QByteArray("Administrator") << QByteArray("robin") << NoUserID;
    QTest::newRow("typed password with a trailing blank")
        << QByteArray("Administrator") << QByteArray("Robin ") << NoUserID;
    QTest::newRow("empty password") << QByteArray("Administrator") << QByteArray() << NoUserID;
    // Accounts 2 and 4 both match, and the first of them is the answer.
    QTest::newRow("same name, first password") << QByteArray("dave") << QByteArray("pw1") << 2;
    // Account 2 has the name but not the password, so the search must go on to account 3 instead
    // of refusing at the first equal name.
    QTest::newRow("same name, second password") << QByteArray("DAVE") << QByteArray("pw2") << 3;
    QTest::newRow("same name, no password matches")
        << QByteArray("Dave") << QByteArray("pw3") << NoUserID;
    QTest::newRow("no such account") << QByteArray("Nobody") << QByteArray("pw") << NoUserID;
}

void SecurityLookupsTest::checkPassDatabase()
{
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, password);
    QFETCH(qint32, id);
    QCOMPARE(CheckPassDatabase(login, password), id);
}

void SecurityLookupsTest::getUserID_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<qint32>("id");
    QTest::newRow("administrator") << QByteArray("ADMINISTRATOR") << 1;
    QTest::newRow("first of equal names") << QByteArray("dave") << 2;
    // The number is written out, so this row pins the value itself, while the refusals in
    // checkPassDatabase_data only follow NoUserID.
    QTest::newRow("no such account") << QByteArray("Nobody") << 9999999;
}

void SecurityLookupsTest::getUserID()
{
    QFETCH(QByteArray, login);
    QFETCH(qint32, id);
    QCOMPARE(GetUserID(login), id);
}

void SecurityLookupsTest::aClearPasswordBecomesADigestAtItsFirstLogin()
{
    // A row as an older store kept it: name and password in the clear, with trailing blanks.
    sql("Security.mdb", QStringLiteral("INSERT INTO Passwords (LoginName, Password) VALUES "
                                       "('Carol  ', 'Open Sesame  ')"));
    // The row was inserted without an id, so the id is looked up; the name is found despite its
    // trailing blanks and other letter case.
    const qint32 carol = GetUserID("carol");
    QVERIFY(carol != NoUserID);

    // A refused login must leave the row as it was. Were it rewritten here, a digest of the wrong
    // text could shut the account's owner out.
    QCOMPARE(CheckPassDatabase("CAROL", "open sesame"), NoUserID);
    QCOMPARE(storedPassword("Carol  "), QStringLiteral("Open Sesame  "));

    // The blanks after the stored clear password are ignored, so the typed text without them is
    // accepted, and this success replaces the clear text by a digest.
    QCOMPARE(CheckPassDatabase("CAROL", "Open Sesame"), carol);
    const QString stored = storedPassword("Carol  ");
    QVERIFY2(stored.startsWith("$pbkdf2-sha256$"), qPrintable(stored));
    QVERIFY(!stored.contains("Sesame"));

    // From here on the digest is what is checked. It was made from the password without its
    // trailing blanks, so the same text with two blanks is now refused.
    QCOMPARE(CheckPassDatabase("carol", "Open Sesame"), carol);
    QCOMPARE(CheckPassDatabase("carol", "Open Sesame  "), NoUserID);
}

void SecurityLookupsTest::digestsAreSaltedAndChecked()
{
    const QByteArray first = MakePasswordDigest("Robin");
    const QByteArray second = MakePasswordDigest("Robin");
    // A fresh salt goes into each digest, so equal passwords give different texts. Digests can
    // only be checked with VerifyPasswordDigest, not by comparing them.
    QVERIFY(first != second);
    QVERIFY(VerifyPasswordDigest("Robin", first));
    QVERIFY(VerifyPasswordDigest("Robin", second));
    QVERIFY(!VerifyPasswordDigest("Robin!", first));
    // Malformed digests must give a plain refusal: here the salt is not base64, and in the next
    // check the iteration count is zero.
    QVERIFY(!VerifyPasswordDigest("Robin", "$pbkdf2-sha256$100000$not base64$AAAA"));
    QVERIFY(!VerifyPasswordDigest("Robin", "$pbkdf2-sha256$0$c2FsdA==$" + QByteArray(44, 'A')));
    // Clear text is no digest, even when it equals the password; accepting such rows is left to
    // CheckPassDatabase.
    QVERIFY(!VerifyPasswordDigest("Robin", "Robin"));
}

// The rows pin the order of the search: the studio must be in the configuration, then its row in
// the user's table counts, then the default row. Each way of failing has its own marker of twelve
// equal letters, except that a missing table and missing rows share one.
void SecurityLookupsTest::getAccessRights_data()
{
    QTest::addColumn<qint32>("user");
    QTest::addColumn<int>("studio");
    QTest::addColumn<QByteArray>("rights");
    QTest::newRow("studio row") << 1 << 2 << DefaultRights;
    QTest::newRow("own rights") << 8 << 2 << CustomRights;
    // Studio 4 is configured but has no row in table 8, so the answer comes from the default row.
    QTest::newRow("studio without a row: default row") << 8 << 4 << ChangedDefault;
    QTest::newRow("blocked") << 5 << 1 << QByteArray("ZZZZZZZZZZZZ");
    // Table 6 has rows only for groups 99 and 3, so studio 1 finds neither its own row nor a
    // default.
    QTest::newRow("no studio row, no default row") << 6 << 1 << QByteArray("FFFFFFFFFFFF");
    QTest::newRow("no such studio") << 1 << 9 << QByteArray("AAAAAAAAAAAA");
    // Both the studio and the table are missing, and the marker for the studio wins, which shows
    // that the studio is checked first.
    QTest::newRow("no such studio, no table") << 77 << 9 << QByteArray("AAAAAAAAAAAA");
    QTest::newRow("no table") << 77 << 1 << QByteArray("FFFFFFFFFFFF");
}

void SecurityLookupsTest::getAccessRights()
{
    QFETCH(qint32, user);
    QFETCH(int, studio);
    QFETCH(QByteArray, rights);
    QCOMPARE(GetAccessRights(user, studio).toHex(' '), rights.toHex(' '));
}

void SecurityLookupsTest::allowedGroups_data()
{
    QTest::addColumn<qint32>("user");
    QTest::addColumn<qint16>("first");
    QTest::addColumn<QByteArray>("groups");
    // For -1 the names come from the configuration, so Studio D is listed. An account's list comes
    // from its own table, which is why account 1 in the next row lacks it.
    QTest::newRow("every studio, no account")
        << -1 << qint16(-1) << QByteArray("Studio A\3Studio B\3Studio C\3Studio D\3");
    QTest::newRow("all allowed") << 1 << qint16(1) << QByteArray("Studio A\3Studio B\3Studio C\3");
    QTest::newRow("first studio blocked") << 5 << qint16(2) << QByteArray("Studio B\3Studio C\3");
    // The two look-ups treat group 99 differently: as the first available group it is skipped in
    // favour of 3, but the list still shows its stored name.
    QTest::newRow("removed studio passed over") << 6 << qint16(3) << QByteArray("Gone\3Studio C\3");
    QTest::newRow("all blocked") << 7 << qint16(-1) << QByteArray();
    QTest::newRow("no table") << 77 << qint16(-1) << QByteArray();
}

void SecurityLookupsTest::allowedGroups()
{
    QFETCH(qint32, user);
    QFETCH(qint16, first);
    QFETCH(QByteArray, groups);
    // The id -1 stands for no account and is meaningful only to GetAllowedGroups, so the value in
    // its "first" column is a filler and is not compared.
    if (user != -1)
        QCOMPARE(FindFirstAvailGroupID(user), first);
    QCOMPARE(GetAllowedGroups(user), groups);
}

void SecurityLookupsTest::getUserRights_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QByteArray>("profile");
    // A profile of ten characters is too short and reads as empty; the next row, with eleven, is
    // returned. The null second part is stored as NULL, so that case is covered too.
    QTest::newRow("ten characters") << QStringLiteral("0123456789") << QString() << QByteArray();
    QTest::newRow("eleven characters")
        << QStringLiteral("0123456789") << QStringLiteral("A") << QByteArray("0123456789A");
    // Blanks at the end of the first part and the start of the second are dropped before joining:
    // 6 and 5 characters remain, 11 in all, just enough. The literals are split because a hex
    // escape would swallow the digits or letters a to f that follow it.
    QTest::newRow("blanks between the parts") << QStringLiteral("bob\x03"
                                                                "10  ")
                                              << QStringLiteral("  ab\x03"
                                                                "cd")
                                              << QByteArray("bob\x03"
                                                            "10ab\x03"
                                                            "cd");
}

void SecurityLookupsTest::getUserRights()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QByteArray, profile);
    sql("Security.mdb",
        QStringLiteral("UPDATE Passwords SET UserData = ?, UserData2 = ? WHERE CountID = 8"),
        {first, second.isNull() ? QVariant() : QVariant(second)});
    QCOMPARE(GetUserRights(8), profile);
    QCOMPARE(GetUserRights(77), QByteArray());
}

void SecurityLookupsTest::failedLookUpsRefuse()
{
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    // Studio 1 is configured here, so the refusal from GetAccessRights below comes from the
    // missing accounts and not from an unknown studio.
    writeSeedConfig(empty.filePath("StudioConfig.mdb"), {10, {}, {{"Studio A", 1, {1}}}});
    // No Security.mdb: nothing can be read, and no answer is a success.
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), NoUserID);
    QCOMPARE(GetUserID("Administrator"), NoUserID);
    QCOMPARE(GetAccessRights(1, 1), NoRights);
    QCOMPARE(GetUserRights(1), QByteArray());
    QCOMPARE(FindFirstAvailGroupID(1), qint16(-1));
    QCOMPARE(GetAllowedGroups(1), QByteArray());
    // SQLite by default creates a missing file when it is opened for writing, so this checks that
    // a mere look-up leaves none behind.
    QVERIFY(!QFile::exists(empty.filePath("Security.mdb")));
    // The login was refused because the accounts could not be read, and that is known.
    QVERIFY(!AccountsUnreadable().isEmpty());
    QDir::setCurrent(dir_.path());
    // The successful login must come before the next check, as it is what clears the remembered
    // read failure.
    QVERIFY(CheckPassDatabase("Administrator", "Robin") != NoUserID);
    QVERIFY(AccountsUnreadable().isEmpty());
}

// Linehub holds Security.mdb (the user editor's connection) while logins open it again and
// another program (the ordinary SQLite tool) reads it, twice, with a profile written between:
// every login is accepted, the profile is in the file for every program, and the write-ahead
// log is never removed under the connection that holds the file.
void SecurityLookupsTest::anotherProgramsLookLeavesEveryLoginAccepted()
{
    const QString file = dir_.filePath("Security.mdb");
    // Runs the command-line tool as a separate process. A failed start, a timeout of 60 seconds or
    // an error exit comes back as "failed: " and the error output, so the comparison that uses the
    // result fails and can show the reason.
    const auto tool = [&](const QString &sql) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {file, sql});
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0)
            return QStringLiteral("failed: ") +
                   QString::fromLocal8Bit(sqlite.readAllStandardError());
        return QString::fromLocal8Bit(sqlite.readAllStandardOutput()).trimmed();
    };
    // Both stay in scope to the end of the test, so the connection is open during every login and
    // every run of the tool.
    std::optional<Database> held;
    std::unique_ptr<Recordset> view;
    SecurityStore::OpenStep(held, view);
    QVERIFY(held);
    const qint32 admin = CheckPassDatabase("Administrator", "Robin");
    QVERIFY(admin != NoUserID);

    QVERIFY(tool(QStringLiteral(".tables")).contains(QStringLiteral("Passwords")));
    // SQLite removes the write-ahead log when the last connection to a database closes. The tool
    // has just closed its own, so the log survives only if the held connection is still counted.
    QVERIFY(QFile::exists(file + QStringLiteral("-wal")));
    const QByteArray profile = QByteArray("Profile after the look ").repeated(3);
    QVERIFY(SecurityStore::SaveUserProfile(QByteArray("Administrator"), profile));
    QVERIFY(tool(QStringLiteral("SELECT LoginName FROM Passwords"))
                .contains(QStringLiteral("Administrator")));
    // Checked again because the profile was written in between, and a removal now would take the
    // log from under an open connection.
    QVERIFY2(QFile::exists(file + QStringLiteral("-wal")),
             "another program removed the write-ahead log under Linehub's connection");

    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), admin);
    QCOMPARE(CheckPassDatabase("Dave", "pw2"), 3);
    // The repeated text is 3 times 23 characters and ends in a blank, which is lost on reading, so
    // 68 of the 69 are expected.
    QCOMPARE(GetUserRights(admin), profile.trimmed());
    // The profile is spread over two columns, so the query joins them to show that the other
    // process sees the whole text.
    QCOMPARE(tool(QStringLiteral("SELECT trim(UserData) || trim(UserData2) FROM Passwords "
                                 "WHERE CountID = %1")
                      .arg(admin)),
             QString::fromLatin1(profile.trimmed()));
    QCOMPARE(tool(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QVERIFY(SecurityStore::SaveUserProfile(QByteArray("Administrator"), QByteArray()));
}

QTEST_MAIN(SecurityLookupsTest)
#include "tst_security_lookups.moc"
