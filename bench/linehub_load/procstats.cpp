#include "bench/linehub_load/procstats.h"

#include <QFile>
#include <QSysInfo>

#include <time.h>
#include <unistd.h>

namespace {
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // Files under /proc report a size of 0; read until the end instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of "Key:   1234 kB" in a /proc status-style file, in bytes; -1 when missing.
qint64 kilobyteField(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> words = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 kb = words.value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}
} // namespace

qint64 processCpuNs(qint64 pid)
{
    // The process's own CPU clock counts every thread it ever had, ended ones included.
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return qint64(used.tv_sec) * 1'000'000'000LL + used.tv_nsec;
}

qint64 residentBytes(qint64 pid)
{
    return kilobyteField(readProcFile(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS");
}

MachineInfo machineInfo()
{
    MachineInfo info;
    info.cores = int(sysconf(_SC_NPROCESSORS_ONLN));
    for (const QByteArray &line : readProcFile(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        if (line.startsWith("model name")) {
            info.cpuModel = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
            break;
        }
    }
    info.memoryBytes = kilobyteField(readProcFile(QStringLiteral("/proc/meminfo")), "MemTotal");
    info.kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return info;
}
