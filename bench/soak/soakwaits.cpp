/*
 * Collects where each thread of a process waits, first from /proc and then from a gdb backtrace,
 * writes it all to one file and returns a one-line summary. The /proc pass comes first because gdb
 * stops the threads when it attaches, which would change the state and wait they show. The summary
 * joins the main thread's wchan from the first pass with its innermost frames from the second.
 */
#include "bench/soak/soakwaits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr int GdbWaitMs = 60000;
// Frames of the main thread named in the break line.
constexpr int NamedFrames = 6;

QString procText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(unreadable: %1)").arg(f.errorString());
    const QByteArray bytes = f.readAll();
    // A /proc file may open and still refuse the read, which shows only as no bytes with an error
    // set; an empty file without an error gives an empty string.
    if (bytes.isEmpty() && f.error() != QFile::NoError)
        return QStringLiteral("(unreadable: %1)").arg(f.errorString());
    return QString::fromLocal8Bit(bytes).trimmed();
}

// The name of the function a gdb frame line is in ("#3  0x... in poll () from ..."), without
// its parameters.
QString frameName(const QString &line)
{
    // The address is optional, as gdb leaves it out of some frames: "#3  0x7f12 in poll () from"
    // gives "poll", and "#0  run(int)" is cut at the parenthesis to "run".
    static const QRegularExpression in(QStringLiteral(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+))"));
    const QRegularExpressionMatch m = in.match(line);
    return m.hasMatch() ? m.captured(1).section(QLatin1Char('('), 0, 0) : QString();
}

// The state letter of a stat line: it follows the last ')', as the thread's name may hold any.
QString stateLetter(const QString &stat)
{
    // For "42 (a) b) S 1" the last parenthesis is the one before " S", so the result is "S".
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    return close >= 0 ? stat.mid(close + 1).trimmed().left(1) : QStringLiteral("?");
}

} // namespace

QString recordWaits(qint64 pid, const QString &file)
{
    QString text;
    QString mainWait;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList tids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (tids.isEmpty())
        text += QStringLiteral("no threads under %1: the process has gone\n").arg(tasks.path());
    for (const QString &tid : tids) {
        const QString at = tasks.filePath(tid);
        const QString wchan = procText(at + QStringLiteral("/wchan"));
        // One arg call fills all five places in a single pass, so a thread name that holds "%3" is
        // left as it is.
        text +=
            QStringLiteral("thread %1 (%2)\n  state: %3\n  wchan: %4\n  syscall: %5\n  stack:\n")
                .arg(tid, procText(at + QStringLiteral("/comm")),
                     stateLetter(procText(at + QStringLiteral("/stat"))), wchan,
                     procText(at + QStringLiteral("/syscall")));
        for (const QString &line : procText(at + QStringLiteral("/stack")).split(QLatin1Char('\n')))
            text += QStringLiteral("    %1\n").arg(line);
        // On Linux the main thread's tid equals the pid.
        if (tid == QString::number(pid))
            mainWait = wchan;
    }
    QStringList mainFrames;
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty()) {
        text += QStringLiteral("\nno gdb installed: no backtrace (scripts/install-deps)\n");
    } else {
        QProcess trace;
        trace.setProcessChannelMode(QProcess::MergedChannels);
        trace.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid),
                          QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
        // This blocks the caller for up to GdbWaitMs. After a timeout gdb is killed and waited
        // for, and whatever it had printed by then is still read below.
        if (!trace.waitForFinished(GdbWaitMs)) {
            trace.kill();
            trace.waitForFinished();
        }
        const QString out = QString::fromLocal8Bit(trace.readAll());
        text +=
            QStringLiteral("\ngdb -batch -p %1 -ex 'thread apply all bt':\n%2\n").arg(pid).arg(out);
        // The main thread is the one whose LWP is the pid.
        bool inMain = false;
        // A "Thread " header switches inMain on or off for the frames below it. gdb prints the
        // innermost frame first, so the first NamedFrames lines are the ones nearest the wait.
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Thread ")))
                inMain = line.contains(QStringLiteral("(LWP %1)").arg(pid));
            else if (inMain && line.startsWith(QLatin1Char('#')) && mainFrames.size() < NamedFrames)
                mainFrames << frameName(line);
        }
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text.toLocal8Bit());
    // Reads, for example, "main thread waits in do_poll, at poll < run < main; every thread in"
    // and the file.
    return QStringLiteral("main thread waits in %1%2; every thread in %3")
        .arg(mainWait.isEmpty() ? QStringLiteral("?") : mainWait,
             mainFrames.isEmpty()
                 ? QStringLiteral(", no backtrace")
                 : QStringLiteral(", at ") + mainFrames.join(QStringLiteral(" < ")),
             file);
}
