/*
 * Checks how the contents of a lock file are read and whether its holder is judged to be alive. A
 * table of raw bytes goes through holderOf and, when a host was found, computerOf. The last test
 * takes a real QLockFile, compares what the judge says with this very process, and then puts an
 * unheld file at the same path. In the samples the lines are process id, program, host and,
 * optionally, machine id.
 */
#include "platform/lockfilejudge.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The judge of lock files that the console's kept-calls lock and the single-instance test share.
class TestLockFileJudge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatALockFileSays_data();
    void whatALockFileSays();
    void aHeldLockIsHeldAndItsProgramRuns();
};

void TestLockFileJudge::whatALockFileSays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("named");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<int>("computer");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    // The enum goes through the table as an int, and the comparison casts the result the same way.
    const int here = int(LockFileJudge::Computer::This);
    QTest::newRow("this computer") << "12\nprog\n" + host + '\n' + machine + "\n"
                                   << true << qint64(12) << here;
    QTest::newRow("another host") << QByteArray("12\nprog\nelsewhere\n") << true << qint64(12)
                                  << int(LockFileJudge::Computer::OtherHost);
    // Where the system gives no machine id there is nothing to differ from, so the row is left
    // out. The id here ends with a line end and so counts as complete, unlike the one in the next
    // row.
    if (!machine.isEmpty())
        QTest::newRow("another machine of this name")
            << "12\nprog\n" + host + "\n0123456789abcdef\n"
            << true << qint64(12) << int(LockFileJudge::Computer::OtherMachine);
    // A machine id cut short says nothing.
    QTest::newRow("a cut machine id")
        << "12\nprog\n" + host + "\n0123" << true << qint64(12) << here;
    // The id is still read as 12, but without a host line the holder does not count as named.
    QTest::newRow("two lines") << QByteArray("12\nprog\n") << false << qint64(12) << here;
    // A first line that is no number gives the id 0.
    QTest::newRow("no number") << QByteArray("x\nprog\nhost\n") << false << qint64(0) << here;
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << here;
}

void TestLockFileJudge::whatALockFileSays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, named);
    QFETCH(qint64, pid);
    QFETCH(int, computer);
    const LockFileJudge::Holder holder = LockFileJudge::holderOf(bytes);
    QCOMPARE(holder.named, named);
    QCOMPARE(holder.pid, pid);
    // The computer column means something only for a named holder; in the other rows it is just a
    // filler.
    if (named)
        QCOMPARE(int(LockFileJudge::computerOf(holder.host, holder.machine)), computer);
}

void TestLockFileJudge::aHeldLockIsHeldAndItsProgramRuns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.lock"));
    {
        QLockFile lock(path);
        QVERIFY(lock.tryLock(0));
        QVERIFY(LockFileJudge::held(path));
        const LockFileJudge::Look look = LockFileJudge::lookAt(path);
        QCOMPARE(look.hold, LockFileJudge::Look::Held);
        const LockFileJudge::Holder holder = LockFileJudge::holderOf(look.bytes);
        QVERIFY(holder.named);
        QCOMPARE(holder.pid, QCoreApplication::applicationPid());
        // The id must be running and must belong to the expected program. Systems reuse process
        // ids, so the same id with another program name has to be refused.
        QVERIFY(LockFileJudge::programRuns(holder.pid,
                                           LockFileJudge::programOf(QStringLiteral("self"))));
        QVERIFY(!LockFileJudge::programRuns(holder.pid, QStringLiteral("another-program")));
        QCOMPARE(LockFileJudge::computerOf(holder.host, holder.machine),
                 LockFileJudge::Computer::This);
    }
    // A copy nobody holds.
    QFile copy(path);
    // The QLockFile went out of scope above, which released the lock and removed its file, so this
    // creates a new one.
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // The id written is that of this live process, so the file can only be judged free because
    // nobody holds the lock, not because its owner is dead.
    copy.write(QByteArray::number(::getpid()) + "\nx\ny\n");
    copy.close();
    QVERIFY(!LockFileJudge::held(path));
    QCOMPARE(LockFileJudge::lookAt(path).hold, LockFileJudge::Look::Free);
}

QTEST_GUILESS_MAIN(TestLockFileJudge)
#include "tst_lockfilejudge.moc"
