#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLockFailsWhileTheFirstIsHeld();
    void lockOfADeadProcessIsTakenOver();
    void fileItsMakerHoldsIsLeftAlone();
    void defaultsToTheProgramName();
};

void TestSingleInstance::secondLockFailsWhileTheFirstIsHeld()
{
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(QStringLiteral("Linehub"), dir.path());
    QVERIFY(first->tryLock());
    QVERIFY(first->tryLock());

    SingleInstance second(QStringLiteral("Linehub"), dir.path());
    QCOMPARE(second.refusal(), QString());
    QVERIFY(!second.tryLock());
    // The operator learns which running copy holds it.
    QCOMPARE(second.refusal(), QStringLiteral("%1 is already running (process %2).")
                                   .arg(QCoreApplication::applicationName())
                                   .arg(QCoreApplication::applicationPid()));
    SingleInstance other(QStringLiteral("Cuebird"), dir.path());
    QVERIFY(other.tryLock());

    first.reset();
    QVERIFY(second.tryLock());
}

void TestSingleInstance::lockOfADeadProcessIsTakenOver()
{
    QTemporaryDir dir;
    // The pid of a process that has ended.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(shell.waitForFinished(10000));
    const QByteArray deadPid = shell.readAllStandardOutput().trimmed();
    QVERIFY(!deadPid.isEmpty());

    // A real lock file, its owner replaced by the dead process.
    const QString model = dir.filePath(QStringLiteral("model.lock"));
    QByteArray content;
    {
        QLockFile lock(model);
        QVERIFY(lock.tryLock(0));
        QFile file(model);
        QVERIFY(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }
    content = deadPid + content.mid(content.indexOf('\n'));

    SingleInstance instance(QStringLiteral("Linehub"), dir.path());
    {
        QFile stale(instance.lockFilePath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(content);
    }
    QVERIFY(instance.tryLock());
}

void TestSingleInstance::fileItsMakerHoldsIsLeftAlone()
{
    // Another copy has just made its lock file and not yet written it: the file names no
    // process, but its maker holds the file's own lock.
    QTemporaryDir dir;
    SingleInstance instance(QStringLiteral("Linehub"), dir.path());
    QFile making(instance.lockFilePath());
    QVERIFY(making.open(QIODevice::WriteOnly));
    QCOMPARE(::flock(making.handle(), LOCK_EX | LOCK_NB), 0);
    QVERIFY(!instance.tryLock());
    QVERIFY(instance.blocked());
    QCOMPARE(instance.refusal(), QStringLiteral("Another running process holds the lock file %1.")
                                     .arg(instance.lockFilePath()));
    QVERIFY(QFile::exists(instance.lockFilePath()));

    // Its maker went without writing it: a leftover, taken over.
    making.close();
    QVERIFY(instance.tryLock());
    QVERIFY(instance.refusal().isEmpty());
}

void TestSingleInstance::defaultsToTheProgramName()
{
    QCoreApplication::setApplicationName(QStringLiteral("LinehubTest"));
    SingleInstance instance;
    QVERIFY(instance.lockFilePath().endsWith(QStringLiteral("/LinehubTest.lock")));
    QVERIFY(instance.tryLock());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
