#pragma once

#include "bench/soak/soakplan.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The soak's child processes. Every one ends with the soak, however that ends.

// A private session bus: dbus-daemon run for the soak alone.
class BusDaemon {
public:
    ~BusDaemon();
    // Listens on the socket `socketPath` (the address stays the same across restarts), or on
    // an address of its own choosing when it is empty.
    bool start(QString *error, const QString &socketPath = QString());
    // Ended and started again on the same address, as a restarted session bus is: every
    // connection to it is lost.
    bool restart(QString *error);
    QString address() const { return m_address; }
    // The daemon stalled (SIGSTOP) and going on again (SIGCONT).
    void stall();
    void resume();
    bool stalled() const { return m_stalled; }
    // Whether a program owns `name` on it now (asked on a connection of the soak's own).
    bool owned(const QString &name);

private:
    QProcess m_process;
    QString m_address;
    QString m_socketPath;
    bool m_stalled = false;
    int m_watchers = 0; // the soak's own connections made so far, one per daemon
};

// Cuts the TCP link of the process `pid` to the loopback port `serverPort` as a network fault
// does: the kernel aborts the socket (`ss -K`), so the process's end fails at once and the
// other end reads a reset. False, with the reason, when it has no such link or it could not be
// cut.
bool cutTcpLink(qint64 pid, quint16 serverPort, QString *error);

// The Pod simulator on a pseudo-terminal reached through a stable link, so Linehub's port keeps
// its name.
class PodProcess : public QObject {
public:
    PodProcess(QString program, int type, QString link);
    ~PodProcess() override;
    bool start(QString *error);
    void command(const QByteArray &line);
    bool running() const { return m_process.state() == QProcess::Running; }
    QString link() const { return m_link; }
    // How many times the host has asked port `port` (1-based) for its state since the start:
    // a moment can wait for the host's pass to reach a port.
    int asked(int port) const { return m_asked.value(port); }

private:
    void takeLine(const QByteArray &line);

    QHash<int, int> m_asked;
    QProcess m_process;
    QString m_program;
    int m_type;
    QString m_link;
    bool m_ready = false;
    QByteArray m_pending;
};

// The process is killed when the soak ends, however it ends (even while stopped), may write a
// core where the system lets it (its limit for cores raised to the most it may have), and leads
// a process group of its own, so a stop the soak sends cannot expose it to the kernel's SIGHUP
// for orphaned groups (leadOwnProcessGroup).
void endWithParent(QProcess &process);

// Whether the process `pid` is stopped (SIGSTOP or a tracer), as /proc says.
bool processStopped(qint64 pid);

// How one of the soak's programs ended, for the report: its exit status or the signal, its
// last lines of output, and a core with its backtrace kept in its folder when the system let it
// write one (the core's name from /proc/sys/kernel/core_pattern; a pattern that hands cores to
// another program keeps none here, and the report says so).
class EndRecord {
public:
    // Watches `process`, the program `program` that runs in `dir` and writes its standard
    // error to `errFile`.
    void watch(QProcess &process, const QString &program, const QString &dir,
               const QString &errFile);
    // A line the soak read from its standard output.
    void output(const QByteArray &line);
    // The soak ends it now: that end is not told.
    void expect() { m_expected = true; }
    // How it ended, with its last output and its core's backtrace ("" while it runs, or when
    // the soak ended it). The first call looks for the core and runs gdb on it.
    QString how();

private:
    QString m_program;
    QString m_dir;
    QString m_errFile;
    qint64 m_pid = 0;
    qint64 m_startedAt = 0; // the time it started, ms since the epoch
    bool m_expected = false;
    bool m_ended = false;
    bool m_crashed = false;
    int m_code = 0;
    QStringList m_lastOut;
    QString m_how;
};

// Linehub, without a display, in its own directory, on the soak's bus, with both Pods: the
// Linehub window the soak program runs when started again (see soaklinehub.h).
class LinehubProcess : public QObject {
public:
    LinehubProcess(QString dir, QString bus, QStringList ports);
    ~LinehubProcess() override;
    bool start(QString *error);
    void stop();
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Its window's events ran within `timeoutMs`.
    bool answers(int timeoutMs);
    // Applies StudioConfig.mdb at the window; true once the editor has closed.
    bool apply(int timeoutMs);
    // The caller data Linehub holds, by its line number (a Pod 1 port is its line, a Pod 2
    // port is line 10 + port): nothing when its window did not answer within `timeoutMs`.
    std::optional<QMap<int, QByteArray>> callerData(int timeoutMs);
    // How it ended when it ended by itself ("" while it runs).
    QString how() { return m_end.how(); }

private:
    void read();
    bool ask(const QByteArray &line, const QByteArray &answer, int timeoutMs);

    QByteArray m_lastData; // the last "DATA ..." line
    EndRecord m_end; // before the process, which may still end as it goes
    QProcess m_process;
    QString m_dir;
    QString m_bus;
    QStringList m_ports;
    QByteArray m_pending;
    QByteArray m_answer;
    int m_asked = 0;
};

// One console process (the soak program started again, see soakchild.h).
class SoakConsoleProcess : public QObject {
public:
    SoakConsoleProcess(const SoakConsoleSetup &setup, const QString &dir, quint16 port,
                       const QString &bus, const QString &artwork);
    ~SoakConsoleProcess() override;
    bool start(QString *error);
    void end();
    // The answer to a look ("LOOK ..." without its number), or nothing within `timeoutMs`.
    std::optional<QByteArray> look(int timeoutMs);
    // The line it answers `line` with, one that starts with `prefix`, or nothing within
    // `timeoutMs`.
    std::optional<QByteArray> ask(const QByteArray &line, const QByteArray &prefix, int timeoutMs);
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop();
    void resume();
    // Presses "&Reconnect" of the link's question, answering nothing.
    void reconnect() { command("reconnect"); }
    void command(const QByteArray &line) { m_process.write(line + '\n'); }
    // Every line it answers (but "READY") is also given to `handler`, as it comes: for looks
    // asked with `command` by a caller that does not wait for them.
    void onLine(std::function<void(const QByteArray &)> handler) { m_onLine = std::move(handler); }
    // Stopped by the soak (a console-stop event).
    bool stopped() const { return m_stopped; }
    // Stopped by anyone (the soak or a SIGSTOP from outside it).
    bool stoppedNow() const { return m_stopped || (running() && processStopped(pid())); }
    // How it ended when it ended by itself ("" while it runs).
    QString how() { return m_end.how(); }
    const SoakConsoleSetup &setup() const { return m_setup; }
    // Its user changed its studio group.
    void setStudio(int studio) { m_setup.studio = studio; }

private:
    void read();

    SoakConsoleSetup m_setup;
    EndRecord m_end; // before the process, which may still end as it goes
    QProcess m_process;
    QStringList m_args;
    QByteArray m_pending;
    bool m_ready = false;
    bool m_stopped = false;
    int m_asked = 0;
    QByteArray m_answer;
    std::function<void(const QByteArray &)> m_onLine;
};
