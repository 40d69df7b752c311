// Security.mdb: its creation, the upkeep that keeps it in step with the accounts and the
// studios, and the profile store. Every test works on real SQLite files in a temporary
// directory and reads them back with plain SQL.
#include "tests/support/seedconfig.h"

#include "server/admin/userdata.h"
#include "server/service/passworddigest.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of an account's rights table in the column order rows() selects. The defaulted
// comparison works member by member, so QCOMPARE on two lists needs the same rows in the same
// order.
struct RightsRow {
    qint64 group;
    QByteArray rights;
    QString name;
    bool operator==(const RightsRow &) const = default;
};

// QtTest finds this overload by the argument's type and calls it to print both sides of a failed
// QCOMPARE. It frees the result with delete[], which is why the text is handed over through
// qstrdup.
char *toString(const RightsRow &row)
{
    // The rights are raw bytes with zeros among them, so they are shown as hex pairs; CustomRights
    // would begin "01 00 02 00".
    const QByteArray text = '(' + QByteArray::number(row.group) + ", " + row.rights.toHex(' ') +
                            ", " + row.name.toUtf8() + ')';
    return qstrdup(text.constData());
}

SeedConfig threeStudios()
{
    SeedConfig config;
    config.lineCount = 10;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    // The position in a studio's list is the console's button and the value is the line's position
    // on the Pod, with 0 for a button without a line. Studio B thus has its fourth and fifth
    // buttons on positions 4 and 5.
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3}},
                      {QStringLiteral("Studio B"), 1, {0, 0, 0, 4, 5}},
                      {QStringLiteral("Studio C"), 1, {0, 0, 0, 0, 0, 6}}};
    return config;
}

// The length has to be given: the second byte is zero, and without the 12 the array would end
// after its first byte. The value differs from DefaultRights, so a test can tell which of the two
// was copied into a row.
const QByteArray CustomRights("\x01\x00\x02\x00\x03\x00\x04\x05\x00\x00\x01\x00", 12);

} // namespace

// QtTest runs each test slot between init() and cleanup(), once for every row its _data slot adds.
// The tests change the files through sql() behind the store's back, run the store's functions, and
// read the result back through rows() and passwordsRow().
class SecurityStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void creationHoldsTheAdministratorAndItsRightsTable();
    void creationTakesTheAdministratorPasswordFromTheEnvironment();
    void aForeignFileIsNeverReplaced();
    void creationWritesTheDefaultRowBeforeReadingStudios_data();
    void creationWritesTheDefaultRowBeforeReadingStudios();
    void upkeepFollowsStudiosAndAccounts();
    void upkeepRemovesTablesWithoutAccounts();
    void upkeepRepairsIncompleteTables_data();
    void upkeepRepairsIncompleteTables();
    void aTableThatCannotBeCreatedIsAskedForOncePerRun();
    void profilesAreSplitOverTwoFields_data();
    void profilesAreSplitOverTwoFields();
    void anOversizedProfileIsRefusedWhole();

private:
    QString path(const QString &name) const { return dir_->filePath(name); }
    // Without a call to this the directory has no StudioConfig.mdb, which is the "no
    // configuration" case.
    void seed(const SeedConfig &config) { writeSeedConfig(path("StudioConfig.mdb"), config); }
    void loadStore(); // the open step, as the start-up runs it
    QList<RightsRow> rows(const QString &table);
    QVariantList passwordsRow(qint32 id);
    void sql(const QString &file, const QString &statement, const QVariantList &params = {});
    QString traces() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString previousDir_;
    std::unique_ptr<ScriptedPrompter> prompter_;
    // Holds a plain pointer to prompter_, so it has to go first; being declared after it gives
    // that order on destruction as well.
    std::unique_ptr<ScopedPrompter> scope_;
};

void SecurityStoreTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    previousDir_ = QDir::currentPath();
    // Form_Load() and CreateDatabase() are given no path, while the tests look for the files in
    // dir_. Making it the current directory brings the two together and keeps the files of one
    // test away from the next.
    QDir::setCurrent(dir_->path());
    prompter_ = std::make_unique<ScriptedPrompter>();
    scope_ = std::make_unique<ScopedPrompter>(prompter_.get());
    SetDebugWindowPolicy(DebugWindowPolicy::HideOnClose);
    // traces() reads the text of the debug window, so the checks for error lines depend on debug
    // mode being on.
    SetDebugMode(true);
}

void SecurityStoreTest::cleanup()
{
    SetDebugMode(false);
    // The window takes its text with it. A line left from an earlier test would upset those that
    // count error lines or expect none.
    DestroyDebugWindow();
    scope_.reset();
    prompter_.reset();
    // The process leaves the directory before the QTemporaryDir is reset, because that removes the
    // directory from the disk.
    QDir::setCurrent(previousDir_);
    dir_.reset();
}

void SecurityStoreTest::loadStore()
{
    // The window lives only for this call, so a test that goes on to open Security.mdb does so
    // after the window has been destroyed.
    UserData window;
    window.Form_Load();
    QVERIFY(window.passwordsView());
}

// Reads a rights table in the order its rows were inserted. The expected lists rely on that order:
// a default row that was added later comes last, although nothing else about it differs.
QList<RightsRow> SecurityStoreTest::rows(const QString &table)
{
    Database db = Database::open(path("Security.mdb"));
    // The table is named after the account's number. Unquoted, a name such as 1 would be read as a
    // number and the statement would not parse.
    QSqlQuery query = db.exec(QStringLiteral("SELECT StudioGroup, AccessRights, StudioName FROM %1 "
                                             "ORDER BY rowid")
                                  .arg(Database::quoteIdentifier(table)));
    QList<RightsRow> result;
    while (query.next())
        result.append(
            {query.value(0).toLongLong(), query.value(1).toByteArray(), query.value(2).toString()});
    return result;
}

// Gives login name, password, first and second profile field at positions 0 to 3. Without such an
// account the list is empty, and value() on it then yields an invalid QVariant instead of reading
// past the end.
QVariantList SecurityStoreTest::passwordsRow(qint32 id)
{
    Database db = Database::open(path("Security.mdb"));
    QSqlQuery query = db.exec(QStringLiteral("SELECT LoginName, Password, UserData, UserData2 "
                                             "FROM Passwords WHERE CountID = ?"),
                              {id});
    if (!query.next())
        return {};
    return {query.value(0), query.value(1), query.value(2), query.value(3)};
}

void SecurityStoreTest::sql(const QString &file, const QString &statement,
                            const QVariantList &params)
{
    Database db = Database::open(path(file));
    db.exec(statement, params);
}

// Without a debug window the text is empty, so a check that an error is absent passes and one that
// it is present fails.
QString SecurityStoreTest::traces() const
{
    return DebugWindow() ? DebugWindow()->Text1->toPlainText() : QString();
}

void SecurityStoreTest::creationHoldsTheAdministratorAndItsRightsTable()
{
    seed(threeStudios());
    loadStore();

    Database db = Database::open(path("Security.mdb"));
    // The table "1" belongs to the account with CountID 1, the Administrator.
    QCOMPARE(db.tableNames(), QStringList({"Passwords", "1"}));
    QSqlQuery count = db.exec(QStringLiteral("SELECT count(*) FROM Passwords"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);

    const QVariantList admin = passwordsRow(1);
    QCOMPARE(admin.value(0).toString(), QStringLiteral("Administrator"));
    const QByteArray stored = admin.value(1).toString().toLatin1();
    // The prefix shows that a digest is stored; the two checks after it show that the clear
    // password is not part of it and that it still verifies.
    QVERIFY2(stored.startsWith("$pbkdf2-sha256$"), stored.constData());
    QVERIFY(!stored.contains("Robin"));
    QVERIFY(VerifyPasswordDigest("Robin", stored));
    // A digest with its salt needs more room than the 40 characters a clear password had.
    const QList<Column> columns = db.columns(QStringLiteral("Passwords"));
    QCOMPARE(columns.at(1).name, QStringLiteral("Password"));
    QCOMPARE(columns.at(1).maxChars, 255);

    // Rights and group number are spelled out here instead of taken from DefaultRights and
    // DefaultGroupID, so a changed constant fails this test. Other tests use the constants.
    const QByteArray defaultRights = QByteArray::fromHex("FF00FF007F00CFFF00000F00");
    QCOMPARE(rows("1"), (QList<RightsRow>{{2147483647, defaultRights, "None-Default"},
                                          {1, defaultRights, "Studio A"},
                                          {2, defaultRights, "Studio B"},
                                          {3, defaultRights, "Studio C"}}));
    // A successful login gives the account's CountID, a refused one NoUserID.
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), 1);
    QVERIFY(prompter_->questions().isEmpty());
}

void SecurityStoreTest::creationTakesTheAdministratorPasswordFromTheEnvironment()
{
    seed(threeStudios());
    qputenv("LINEHUB_ADMIN_PASSWORD", "Wren 7");
    loadStore();
    // The variable belongs to the whole test process. It is removed before the checks, so a
    // failing check cannot leave it set for the stores that later tests create.
    qunsetenv("LINEHUB_ADMIN_PASSWORD");
    QCOMPARE(CheckPassDatabase("Administrator", "Wren 7"), 1);
    // The password from the environment takes the place of the built-in one; it is not accepted
    // beside it.
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), NoUserID);
}

void SecurityStoreTest::aForeignFileIsNeverReplaced()
{
    seed(threeStudios());
    const QByteArray foreign("accounts kept elsewhere\n");
    {
        // The inner block closes the file, so the whole text is on the disk before Form_Load()
        // looks at it.
        QFile file(path("Security.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    UserData window;
    QVERIFY_THROWS_EXCEPTION(std::exception, window.Form_Load());
    QFile file(path("Security.mdb"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), foreign);
    QVERIFY(traces().contains("UserData_CreateDatabase Error - "));
    // A file that is no database makes the login lookup answer NoUserID; no exception comes out of
    // it.
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), NoUserID);
}

void SecurityStoreTest::creationWritesTheDefaultRowBeforeReadingStudios_data()
{
    QTest::addColumn<bool>("configurationExists");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no studios") << true << QStringList();
    // With no StudioConfig.mdb at all a single message is shown, yet the store is expected to come
    // out the same as for a configuration with no studios.
    QTest::newRow("no configuration")
        << false << QStringList{QStringLiteral("Error Accessing StudioConfig Database")};
}

void SecurityStoreTest::creationWritesTheDefaultRowBeforeReadingStudios()
{
    QFETCH(bool, configurationExists);
    QFETCH(QStringList, messages);
    if (configurationExists) {
        SeedConfig empty = threeStudios();
        empty.studios.clear();
        seed(empty);
    }
    // Called directly, without the window, so the return value can be checked: a configuration
    // that cannot be read does not make the creation fail.
    QVERIFY(SecurityStore::CreateDatabase());

    QStringList shown;
    for (const PromptQuestion &question : prompter_->questions())
        shown << question.text;
    QCOMPARE(shown, messages);
    QCOMPARE(rows("1"),
             (QList<RightsRow>{{DefaultGroupID, DefaultRights, QStringLiteral("None-Default")}}));
    QCOMPARE(CheckPassDatabase("Administrator", "Robin"), 1);
}

void SecurityStoreTest::upkeepFollowsStudiosAndAccounts()
{
    seed(threeStudios());
    loadStore();
    // The administrator's default row no longer holds the default rights.
    sql("Security.mdb", QStringLiteral("UPDATE \"1\" SET AccessRights = ? WHERE StudioGroup = ?"),
        {CustomRights, DefaultGroupID});
    // An account made without its table.
    QCOMPARE(SecurityStore::AddUserAccount(" Bob ", " hush "), 2);
    // Studio B goes (C moves up to number 2), A is renamed in letter case only, D comes.
    sql("StudioConfig.mdb", QStringLiteral("DELETE FROM StudioDefs WHERE CountID = 2"));
    sql("StudioConfig.mdb",
        QStringLiteral("UPDATE StudioDefs SET \"Studio Number\" = 2 WHERE CountID = 3"));
    sql("StudioConfig.mdb",
        QStringLiteral("UPDATE StudioDefs SET \"Studio ID\" = 'STUDIO A' WHERE CountID = 1"));
    // The new row gets CountID 4, since 3 is the highest left. The rights tables are keyed by
    // CountID and not by "Studio Number": Studio C keeps key 3 although its number is now 2, and
    // Studio D comes in as 4.
    sql("StudioConfig.mdb",
        QStringLiteral("INSERT INTO StudioDefs (\"Studio Number\", \"Studio ID\", "
                       "PodNum) VALUES (3, 'Studio D', 1)"));

    // For an account with a default row, GetMasterInfo() gives the rights of that row.
    QCOMPARE(SecurityStore::GetMasterInfo(1), CustomRights);
    SecurityStore::CleanDatabase();

    // Studios that stay keep their rights and only have the name refreshed. A new studio takes the
    // rights of the account's own default row, so Studio D gets CustomRights here and
    // DefaultRights in Bob's table.
    QCOMPARE(rows("1"), (QList<RightsRow>{{DefaultGroupID, CustomRights, "None-Default"},
                                          {1, DefaultRights, "STUDIO A"},
                                          {3, DefaultRights, "Studio C"},
                                          {4, CustomRights, "Studio D"}}));
    QCOMPARE(rows("2"), (QList<RightsRow>{{DefaultGroupID, DefaultRights, "None-Default"},
                                          {1, DefaultRights, "STUDIO A"},
                                          {3, DefaultRights, "Studio C"},
                                          {4, DefaultRights, "Studio D"}}));
    QCOMPARE(passwordsRow(2).value(0).toString(), QStringLiteral("Bob"));
    QCOMPARE(CheckPassDatabase("BOB", "hush"), 2);
    QVERIFY2(!traces().contains("Error"), qPrintable(traces()));
}

void SecurityStoreTest::upkeepRemovesTablesWithoutAccounts()
{
    seed(threeStudios());
    loadStore();
    QCOMPARE(SecurityStore::AddUserAccount("Bob", "hush"), 2);
    // This first run makes Bob's table "2"; without it there would be no table to remove after his
    // account is deleted.
    SecurityStore::CleanDatabase();
    sql("Security.mdb", QStringLiteral("DELETE FROM Passwords WHERE CountID = 2"));
    sql("Security.mdb", QStringLiteral("CREATE TABLE \"7\" (StudioGroup INTEGER)"));
    sql("Security.mdb", QStringLiteral("CREATE TABLE \"Notes\" (Body TEXT)"));

    SecurityStore::CleanDatabase();

    Database db = Database::open(path("Security.mdb"));
    // Tables "2" and "7" are named by numbers without an account and are dropped. "Notes" is no
    // account number, so it stays.
    QCOMPARE(db.tableNames(), QStringList({"Passwords", "1", "Notes"}));
    QCOMPARE(rows("1").size(), 4);
}

void SecurityStoreTest::upkeepRepairsIncompleteTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QList<RightsRow>>("repaired");
    QTest::newRow("empty table") << QStringLiteral("DELETE FROM \"1\"")
                                 << QList<RightsRow>{
                                        {DefaultGroupID, DefaultRights, "None-Default"},
                                        {1, DefaultRights, "Studio A"},
                                        {2, DefaultRights, "Studio B"},
                                        {3, DefaultRights, "Studio C"}};
    // Only the missing row is added, after the studios' rows, while the emptied table of the first
    // case is filled again with the default row in front.
    QTest::newRow("no default row")
        << QStringLiteral("DELETE FROM \"1\" WHERE StudioGroup = 2147483647")
        << QList<RightsRow>{{1, DefaultRights, "Studio A"},
                            {2, DefaultRights, "Studio B"},
                            {3, DefaultRights, "Studio C"},
                            {DefaultGroupID, DefaultRights, "None-Default"}};
}

void SecurityStoreTest::upkeepRepairsIncompleteTables()
{
    QFETCH(QString, damage);
    QFETCH(QList<RightsRow>, repaired);
    seed(threeStudios());
    loadStore();
    sql("Security.mdb", damage);
    // Until the upkeep mends it, a table without a default row gives the default rights.
    QCOMPARE(SecurityStore::GetMasterInfo(1), DefaultRights);
    // No account 42 exists, and that gives an empty array, not the default rights.
    QCOMPARE(SecurityStore::GetMasterInfo(42), QByteArray());
    SecurityStore::CleanDatabase();
    QCOMPARE(rows("1"), repaired);
    QCOMPARE(GetAccessRights(1, 2), DefaultRights);
    QVERIFY2(!traces().contains("UserData_CleanDatabase Error"), qPrintable(traces()));
}

void SecurityStoreTest::aTableThatCannotBeCreatedIsAskedForOncePerRun()
{
    seed(threeStudios());
    loadStore();
    QCOMPARE(SecurityStore::AddUserAccount("Bob", "hush"), 2);
    // A view already holds the name Bob's table needs, so creating it fails every time.
    sql("Security.mdb", QStringLiteral("CREATE VIEW \"2\" AS SELECT 1 AS StudioGroup"));
    // A second fault in a table that can be mended, to show that the failure over Bob's table does
    // not stop the rest of the run.
    sql("Security.mdb", QStringLiteral("DELETE FROM \"1\" WHERE StudioGroup = 2147483647"));

    SecurityStore::CleanDatabase();

    QCOMPARE(traces().count(QStringLiteral("UserData_CreateUserTable Error - ")), 1);
    // The passes after it still ran.
    QCOMPARE(rows("1").last(), (RightsRow{DefaultGroupID, DefaultRights, "None-Default"}));
}

void SecurityStoreTest::profilesAreSplitOverTwoFields_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<int>("secondLength");
    QTest::newRow("254 whole") << QByteArray("administrator") << 254 << true << 254 << 0;
    QTest::newRow("255 split") << QByteArray("ADMINISTRATOR") << 255 << true << 254 << 1;
    // The first field takes 254 characters and the second 255, so 509 is the longest profile that
    // fits. The logins differ in letter case to show that the account is found regardless of it.
    QTest::newRow("509 fills both") << QByteArray("Administrator") << 509 << true << 254 << 255;
    QTest::newRow("no such account") << QByteArray("Nobody") << 100 << false << 0 << 0;
}

void SecurityStoreTest::profilesAreSplitOverTwoFields()
{
    QFETCH(QByteArray, login);
    QFETCH(int, length);
    QFETCH(bool, stored);
    QFETCH(int, firstLength);
    QFETCH(int, secondLength);
    seed(threeStudios());
    loadStore();
    QByteArray profile;
    // Every third byte is the control byte 3 and the others are letters: 3, b, c, 3, e, f and so
    // on. The profile must come back with these bytes unchanged, and a piece lost or doubled at
    // the split would show.
    for (int i = 0; i < length; ++i)
        profile += char(i % 3 == 0 ? 3 : 'a' + i % 26);

    QCOMPARE(SecurityStore::SaveUserProfile(login, profile), stored);
    // Account 1 is read for the unknown login too, where both of its fields must still be empty.
    const QVariantList row = passwordsRow(1);
    QCOMPARE(row.value(2).toString().size(), firstLength);
    QCOMPARE(row.value(3).toString().size(), secondLength);
    if (stored)
        QCOMPARE(GetUserRights(1), profile);
}

void SecurityStoreTest::anOversizedProfileIsRefusedWhole()
{
    seed(threeStudios());
    loadStore();
    // 300 characters fill the first field with 254 and the second with 46, so overwriting either
    // one would show in the comparison at the end.
    const QByteArray before(300, 'p');
    QVERIFY(SecurityStore::SaveUserProfile("Administrator", before));
    // 510 is one character more than both fields hold together. It is refused with an exception,
    // unlike an unknown login, which only returns false.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             SecurityStore::SaveUserProfile("Administrator", QByteArray(510, 'q')));
    QCOMPARE(GetUserRights(1), before);
}

// The window class UserData is created in this process, so the full application object is needed.
QTEST_MAIN(SecurityStoreTest)
#include "tst_security_store.moc"
