#pragma once

#include <QString>
#include <QtGlobal>

// What the kernel says about a running process and about this machine.

// CPU time used so far by every thread the process has had, in nanoseconds, from the process's
// CPU-time clock; -1 when the process is gone.
qint64 processCpuNs(qint64 pid);
// Resident memory of the process in bytes (VmRSS); -1 when the process is gone.
qint64 residentBytes(qint64 pid);

struct MachineInfo {
    int cores = 0;
    QString cpuModel;
    qint64 memoryBytes = 0;
    QString kernel;
};
MachineInfo machineInfo();
