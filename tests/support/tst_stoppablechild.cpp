// A child that its starter stops stays stopped when the shell that started the starter in the
// background ends (as a tool's command does when it returns): the kernel sends SIGHUP to the
// stopped members of a process group that this end leaves orphaned, and a stoppable child leads
// a group of its own, which is not orphaned while its starter runs. Out of its starter's group it
// is killed when its starter ends.
#include "tests/support/processsignal.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The starter, run by the shell: starts a stoppable `sleep`, stops it, writes its pid to
// `file` and waits until it is killed (the child with it: its parent's death ends it).
int runStarter(const QString &file)
{
    QProcess child;
    stoppableChild(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!child.waitForStarted(60000) || !signalProcess(child, SIGSTOP))
        return 2;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(child.processId())) <= 0)
        return 2;
    out.close();
    return QCoreApplication::exec();
}

// The state letter of /proc/<pid>/stat and whether SIGHUP waits in its pending sets.
struct Seen {
    char state = '?';
    bool hangupPending = false;
};

Seen look(qint64 pid)
{
    Seen seen;
    seen.state = processState(pid);
    if (seen.state == '?')
        return seen;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
                seen.hangupPending |= (line.mid(7).trimmed().toULongLong(nullptr, 16) & 1) != 0;
        }
    }
    return seen;
}

} // namespace

class StoppableChildTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void staysStoppedWhenItsStartersShellEnds();
};

void StoppableChildTest::staysStoppedWhenItsStartersShellEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    const QString starterFile = dir.filePath(QStringLiteral("starter.pid"));
    // The shell starts the starter as a job of its own (a process group of its own), waits
    // until its child is stopped, and ends.
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("set -m; \"$0\" --starter \"$1\" </dev/null & echo $! >\"$2\"; "
                                "for i in $(seq 1 1200); do [ -s \"$1\" ] && exit 0; sleep 0.05; "
                                "done; exit 1"),
                 QCoreApplication::applicationFilePath(), pidFile, starterFile});
    QVERIFY(shell.waitForFinished(120000));
    QCOMPARE(shell.exitCode(), 0);
    QFile starterPid(starterFile);
    QVERIFY(starterPid.open(QIODevice::ReadOnly));
    const qint64 starter = starterPid.readAll().trimmed().toLongLong();
    const auto endStarter = qScopeGuard([starter] { signalProcess(starter, SIGKILL); });
    QFile childPid(pidFile);
    QVERIFY(childPid.open(QIODevice::ReadOnly));
    const qint64 child = childPid.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // A child left by a failed check goes too.
    const auto endChild = qScopeGuard([child] {
        const char state = look(child).state;
        if (state != '?' && state != 'Z')
            signalProcess(child, SIGKILL);
    });

    // The shell's end left the starter's group orphaned; the kernel acts within that end, so
    // the child's state now tells: still stopped, and no SIGHUP waiting for it.
    const Seen seen = look(child);
    QCOMPARE(seen.state, 'T');
    QVERIFY(!seen.hangupPending);

    // Out of its starter's group nothing else would end it: its starter's end does (gone, or a
    // zombie nobody has reaped yet). It runs again first: a group left orphaned with a stopped
    // member is sent SIGHUP by the kernel, which would end it whatever its starter asked for.
    QVERIFY(signalProcess(child, SIGCONT));
    QTRY_VERIFY_WITH_TIMEOUT(look(child).state != 'T', 60000);
    QVERIFY(signalProcess(starter, SIGKILL));
    QTRY_VERIFY_WITH_TIMEOUT(look(child).state == '?' || look(child).state == 'Z', 60000);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--starter") == 0) {
        QCoreApplication app(argc, argv);
        return runStarter(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    StoppableChildTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stoppablechild.moc"
