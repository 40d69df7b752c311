/*
 * Checks the password store interface, mostly through an in-memory keyring and at the end through
 * the desktop's own store. Requests come in two forms: one hands its result to a callback from the
 * event loop, the other waits and returns the result. The tests cover the normal round trip,
 * failure, a store that never answers, and a keyring destroyed while a request is pending. The
 * callbacks capture local variables by reference, so those must outlive the keyring or the answer.
 */
#include "platform/memorykeyring.h"
#include "platform/qtkeyring.h"

#include <QTest>

#include <optional>

using Status = KeyringResult::Status;

class TestKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storeReadRemove();
    void answersComeFromTheEventLoop();
    void entriesAreKeyedByUserAndServer();
    void failingStoreSaysWhy();
    void silentStoreEndsWithTheTimeOut();
    void keyringGoneAnswersNothing();
    void desktopStoreAnswersWithinItsTimeOut();
};

void TestKeyring::storeReadRemove()
{
    MemoryKeyring keyring;
    QCOMPARE(keyring.readPasswordAndWait("bob", "host:2001").status, Status::NotFound);
    QVERIFY(keyring.storePasswordAndWait("bob", "host:2001", "s\u00e9cret").ok());
    const KeyringResult read = keyring.readPasswordAndWait("bob", "host:2001");
    QVERIFY(read.ok());
    QCOMPARE(read.password, QStringLiteral("s\u00e9cret"));
    // Storing again under the same user and server replaces the password instead of adding a
    // second entry.
    QVERIFY(keyring.storePasswordAndWait("bob", "host:2001", "other").ok());
    QCOMPARE(keyring.readPasswordAndWait("bob", "host:2001").password, QStringLiteral("other"));
    QVERIFY(keyring.removePasswordAndWait("bob", "host:2001").ok());
    QCOMPARE(keyring.readPasswordAndWait("bob", "host:2001").status, Status::NotFound);
    // Removing an entry that is already gone reports NotFound, not success, so callers can tell
    // the two apart.
    QCOMPARE(keyring.removePasswordAndWait("bob", "host:2001").status, Status::NotFound);
}

void TestKeyring::answersComeFromTheEventLoop()
{
    MemoryKeyring keyring;
    std::optional<KeyringResult> answer;
    keyring.storePassword("bob", "host:2001", "x", [&](const KeyringResult &r) { answer = r; });
    // Not inside the call, even though the store has the answer at once.
    QVERIFY(!answer);
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->ok());
}

void TestKeyring::entriesAreKeyedByUserAndServer()
{
    MemoryKeyring keyring;
    QVERIFY(keyring.storePasswordAndWait("bob", "a:2001", "one").ok());
    QVERIFY(keyring.storePasswordAndWait("bob", "b:2001", "two").ok());
    QVERIFY(keyring.storePasswordAndWait("ann", "a:2001", "three").ok());
    // Two entries share the user and two share the server, so a key made of only one of the parts
    // would give 2 here.
    QCOMPARE(keyring.count(), 3);
    QCOMPARE(keyring.readPasswordAndWait("bob", "a:2001").password, QStringLiteral("one"));
    QCOMPARE(keyring.readPasswordAndWait("bob", "b:2001").password, QStringLiteral("two"));
    QCOMPARE(keyring.readPasswordAndWait("ann", "a:2001").password, QStringLiteral("three"));
    QCOMPARE(Keyring::entryName("bob", "a:2001"), QStringLiteral("bob@a:2001"));
}

void TestKeyring::failingStoreSaysWhy()
{
    MemoryKeyring keyring;
    keyring.setFailure(QStringLiteral("The store is locked."));
    const KeyringResult result = keyring.storePasswordAndWait("bob", "host:2001", "x");
    QCOMPARE(result.status, Status::Failed);
    QCOMPARE(result.error, QStringLiteral("The store is locked."));
    // A failed store must leave no entry behind.
    QCOMPARE(keyring.count(), 0);
}

void TestKeyring::silentStoreEndsWithTheTimeOut()
{
    MemoryKeyring keyring;
    keyring.setSilent(true);
    keyring.setTimeout(100);
    // Counts the callbacks, since a request must be answered once and a repeated answer would not
    // show in the optional.
    int answers = 0;
    std::optional<KeyringResult> answer;
    keyring.readPassword("bob", "host:2001", [&](const KeyringResult &r) {
        ++answers;
        answer = r;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
    QCOMPARE(answer->status, Status::TimedOut);
    QVERIFY(!answer->error.isEmpty());
    // The waiting form is bound by the same time-out, so it returns instead of blocking for good.
    QCOMPARE(keyring.readPasswordAndWait("bob", "host:2001").status, Status::TimedOut);
    // Twice the 100 ms time-out, with the event loop running, so that a late second answer would
    // reach the counter.
    QTest::qWait(200);
    QCOMPARE(answers, 1);
}

void TestKeyring::keyringGoneAnswersNothing()
{
    bool answered = false;
    {
        // The inner scope destroys the keyring before the event loop has had a chance to deliver
        // the answer.
        MemoryKeyring keyring;
        keyring.storePassword("bob", "host:2001", "x",
                              [&](const KeyringResult &) { answered = true; });
    }
    // Runs the event loop; an answer that had outlived its keyring would arrive here and set the
    // flag.
    QTest::qWait(50);
    QVERIFY(!answered);
}

void TestKeyring::desktopStoreAnswersWithinItsTimeOut()
{
    // The tests' private bus has no password store: every request must still come back
    // (failed, or at the latest with the time-out), never hang. Where a store is running the
    // entry is written, read back and removed.
    QtKeyring keyring(QStringLiteral("CuebirdTest"));
    // Each request gets 3 seconds, while the check below allows 30, so a slow machine does not
    // fail the test before the keyring's own time-out ends the request.
    keyring.setTimeout(3000);
    std::optional<KeyringResult> stored;
    keyring.storePassword("tester", "localhost:1", "pw",
                          [&](const KeyringResult &r) { stored = r; });
    QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 30000);
    if (!stored->ok()) {
        QVERIFY(!stored->error.isEmpty());
        // Without a working store a read must not claim success, but which other status comes back
        // depends on the desktop.
        QVERIFY(keyring.readPasswordAndWait("tester", "localhost:1").status != Status::Ok);
        return;
    }
    QCOMPARE(keyring.readPasswordAndWait("tester", "localhost:1").password, QStringLiteral("pw"));
    QVERIFY(keyring.removePasswordAndWait("tester", "localhost:1").ok());
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
