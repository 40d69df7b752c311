// The consoles' password checks off the event loop: the answers they give, that they come back
// as events while the loop keeps turning, and the turn they are taken in across connections.
#include "tests/support/seedconfig.h"

#include "server/service/credentialchecks.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "platform/database.h"
#include "platform/scriptedprompter.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Milliseconds, and only an upper bound: a wait ends as soon as its condition holds.
constexpr int Timeout = 30000;
} // namespace

// One temporary directory with its databases serves the whole run, and Qt Test calls the slots in
// the order they are declared, so an account one test adds is still there for the next. The checks
// and their owners are made anew in each test.
class CredentialChecksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void answersAsTheLoginCheck_data();
    void answersAsTheLoginCheck();
    void theEventLoopTurnsWhileADigestIsChecked();
    void aClearPasswordBecomesADigest();
    void ownersAreTakenInTurn();
    void anOwnerThatIsGoneGetsNoAnswer();

private:
    QString storedPassword(qint32 id);

    QTemporaryDir dir_;
    // The working directory belongs to the whole process, so the old one is kept to be put back.
    QString previousDir_;
    ScriptedPrompter prompter_;
    // Holds a pointer to prompter_ and is declared after it, so that it is destroyed first even if
    // cleanupTestCase() has not reset it.
    std::unique_ptr<ScopedPrompter> scope_;
};

// Reads the column straight from the file, past the code under test. An account that does not
// exist gives an empty string, just as an empty password does.
QString CredentialChecksTest::storedPassword(qint32 id)
{
    Database db = Database::open(dir_.filePath("Security.mdb"));
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT Password FROM Passwords WHERE CountID = ?"), {id});
    return query.next() ? query.value(0).toString() : QString();
}

// Accounts: 1 Administrator/Robin, 2 Straße/Nest, 3 STRASSE/Seed (made past the editor, as an
// older editor let it be).
void CredentialChecksTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    previousDir_ = QDir::currentPath();
    // Must come before the databases are made: CreateDatabase() is given no path, and
    // storedPassword() looks for Security.mdb in this directory.
    QDir::setCurrent(dir_.path());
    scope_ = std::make_unique<ScopedPrompter>(&prompter_);
    writeSeedConfig(dir_.filePath("StudioConfig.mdb"), simpleConfig(91));
    QVERIFY(SecurityStore::CreateDatabase());
    // The literal is cut after \xdf because a hex escape takes in every hex digit that follows,
    // and "e" is one.
    QCOMPARE(SecurityStore::AddUserAccount("Stra\xdf"
                                           "e",
                                           "Nest"),
             2);
    QCOMPARE(SecurityStore::AddUserAccount("STRASSE", "Seed"), 3);
}

void CredentialChecksTest::cleanupTestCase()
{
    scope_.reset();
    // Leaves the temporary directory before dir_ removes it.
    QDir::setCurrent(previousDir_);
}

void CredentialChecksTest::answersAsTheLoginCheck_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<qint32>("id");
    QTest::newRow("administrator") << QByteArray("administrator") << QByteArray("Robin") << 1;
    // The name is found in either case, as the row above shows, but the password is not: "robin"
    // is not "Robin".
    QTest::newRow("wrong password")
        << QByteArray("Administrator") << QByteArray("robin") << NoUserID;
    QTest::newRow("no such account") << QByteArray("Nobody") << QByteArray("Robin") << NoUserID;
    // One name in two spellings: each password opens its own account.
    QTest::newRow("sharp s, first account") << QByteArray("strasse") << QByteArray("Nest") << 2;
    QTest::newRow("sharp s, second account") << QByteArray("Stra\xdf"
                                                           "e")
                                             << QByteArray("Seed") << 3;
}

void CredentialChecksTest::answersAsTheLoginCheck()
{
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, password);
    QFETCH(qint32, id);
    CredentialChecks checks;
    QObject owner;
    // Empty until the callback has run, which keeps "no answer yet" apart from the answer
    // NoUserID.
    std::optional<qint32> answer;
    checks.check(&owner, login, password, [&](qint32 userId) { answer = userId; });
    // Never inside the call itself.
    QVERIFY(!answer);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Timeout);
    QCOMPARE(*answer, id);
    // The same question put directly must give the same id, so a row fails if the two ways ever
    // part.
    QCOMPARE(CheckPassDatabase(login, password), id);
    QCOMPARE(checks.running(), 0);
}

void CredentialChecksTest::theEventLoopTurnsWhileADigestIsChecked()
{
    // A timer that fires every millisecond counts the turns of the loop while the check runs.
    CredentialChecks checks;
    QObject owner;
    std::optional<qint32> answer;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    // Started before the check, so that the timer is already due while the check runs.
    ticker.start(1);
    checks.check(&owner, "Administrator", "Robin", [&](qint32 userId) {
        answer = userId;
        // Stopped with the answer: only turns of the loop before it are counted, and later ones
        // cannot make the test pass.
        ticker.stop();
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Timeout);
    QCOMPARE(*answer, 1);
    QVERIFY2(ticks > 0, "the event loop stood still while the digest was checked");
}

void CredentialChecksTest::aClearPasswordBecomesADigest()
{
    {
        // The inner block lets go of this database before the checks open the same file. The
        // password is stored in clear with two spaces behind it, and "Open Sesame" without them
        // has to open the account.
        Database db = Database::open(dir_.filePath("Security.mdb"));
        db.exec(QStringLiteral("INSERT INTO Passwords (LoginName, Password) VALUES "
                               "('Carol', 'Open Sesame  ')"));
    }
    const qint32 carol = GetUserID("Carol");
    QVERIFY(carol != NoUserID);
    CredentialChecks checks;
    QObject owner;
    QList<qint32> answers;
    // The wrong case goes first: a refused attempt must neither open the account nor spoil the
    // right one that follows.
    checks.check(&owner, "carol", "open sesame", [&](qint32 id) { answers << id; });
    checks.check(&owner, "carol", "Open Sesame", [&](qint32 id) { answers << id; });
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, Timeout);
    QCOMPARE(answers, (QList<qint32>{NoUserID, carol}));
    const QString stored = storedPassword(carol);
    QVERIFY2(stored.startsWith("$pbkdf2-sha256$"), qPrintable(stored));
    // The digest now in the table has to accept the same password the clear text did.
    QCOMPARE(CheckPassDatabase("Carol", "Open Sesame"), carol);
}

void CredentialChecksTest::ownersAreTakenInTurn()
{
    // Names without an account need no digest, so their answers come in the order the checks
    // were started: what this shows is the turn. The first owner asks four times before the
    // others ask once each; they do not wait behind its backlog.
    CredentialChecks checks;
    QObject first, second, third;
    QStringList answered;
    // The label is captured by value because the callback runs long after ask() has returned; the
    // list is captured by reference and outlives the waits below.
    const auto ask = [&](QObject &owner, const QString &label) {
        checks.check(&owner, "Nobody", "x", [&answered, label](qint32 id) {
            QCOMPARE(id, NoUserID);
            answered << label;
        });
    };
    for (int k = 1; k <= 4; ++k)
        ask(first, QStringLiteral("A%1").arg(k));
    ask(second, QStringLiteral("B1"));
    ask(third, QStringLiteral("C1"));
    QVERIFY(checks.running() <= CredentialChecks::MaxRunning);
    // No event has been handled yet, so none of the 4 + 1 + 1 checks can have been answered, and
    // each one is either running or waiting.
    QCOMPARE(checks.running() + checks.waiting(), 6);
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 6, Timeout);
    // One from each owner first, A1, B1, C1; after that only the first owner has any left, so A2
    // to A4 follow.
    QCOMPARE(answered, (QStringList{"A1", "B1", "C1", "A2", "A3", "A4"}));
    QCOMPARE(checks.running(), 0);
    QCOMPARE(checks.waiting(), 0);
}

void CredentialChecksTest::anOwnerThatIsGoneGetsNoAnswer()
{
    CredentialChecks checks;
    auto gone = std::make_unique<QObject>();
    QObject stays;
    int goneAnswers = 0;
    std::optional<qint32> answer;
    checks.check(gone.get(), "Administrator", "Robin", [&](qint32) { ++goneAnswers; });
    checks.check(gone.get(), "Administrator", "Robin", [&](qint32) { ++goneAnswers; });
    checks.check(&stays, "Administrator", "Robin", [&](qint32 id) { answer = id; });
    // The owner goes before the event loop has turned, so neither of its two checks can have been
    // answered by then.
    gone.reset();
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), Timeout);
    QCOMPARE(*answer, 1);
    // A check begun for the lost owner may end after the one that was answered. Only when none
    // runs any more does a count of 0 show that no answer came.
    QTRY_COMPARE_WITH_TIMEOUT(checks.running(), 0, Timeout);
    QCOMPARE(goneAnswers, 0);
    QCOMPARE(checks.waiting(), 0);
}

QTEST_MAIN(CredentialChecksTest)
#include "tst_credentialchecks.moc"
