#pragma once

#include <QProcess>

#include <signal.h>
#include <sys/types.h>

// Sends `signal` to the process `pid` alone. A pid of 0 or less names no one process (a QProcess
// that has ended, or never started, has pid 0, and a failed look-up gives 0): kill() would take
// 0 for the caller's whole process group, and -1 for every process it may signal, so nothing is
// sent then.
inline bool signalProcess(qint64 pid, int signal)
{
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

// The same for a child that is still running.
inline bool signalProcess(const QProcess &process, int signal)
{
    return process.state() != QProcess::NotRunning && signalProcess(process.processId(), signal);
}
