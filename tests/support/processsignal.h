#pragma once

#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

// Sends `signal` to the process `pid` alone. A pid of 0 or less names no one process (a QProcess
// that has ended, or never started, has pid 0, and a failed look-up gives 0): kill() would take
// 0 for the caller's whole process group, and -1 for every process it may signal, so nothing is
// sent then.
inline bool signalProcess(qint64 pid, int signal)
{
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

// The state letter /proc gives the process `pid` ('R', 'S', 'T' stopped, 'Z' ended and not yet
// reaped, ...), or '?' when there is no such process. The letter follows the last ')' of its
// stat line, as the program's name there may hold any byte.
inline char processState(qint64 pid)
{
    if (pid <= 0)
        return '?';
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

// The same for a child that is still running.
inline bool signalProcess(const QProcess &process, int signal)
{
    return process.state() != QProcess::NotRunning && signalProcess(process.processId(), signal);
}

// Run in the child (a QProcess's child process modifier): a child that its starter may stop
// (SIGSTOP) leads a process group of its own. Left in its starter's group, it is open to the
// kernel's rule for orphaned groups: when the shell that started the starter in the background
// ends while the child is stopped, the kernel sends the stopped child SIGHUP (and SIGCONT), and
// it ends. A group of its own, whose parent runs in another group of the same session, is not
// orphaned while the starter runs.
inline void leadOwnProcessGroup()
{
    ::setpgid(0, 0);
}

// The same for a child started through `process` from now on. Out of its starter's group it no
// longer gets a terminal's Ctrl-C with it, so it is also killed when its starter ends.
inline void stoppableChild(QProcess &process)
{
    process.setChildProcessModifier([] {
        leadOwnProcessGroup();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}
