#pragma once

#include "bench/linehub_load/children.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <utility>

// The studio of the console benchmarks: the load's 30-port Pod simulator at 1200 baud and
// Linehub as child processes, with one studio group of twenty lines on the Pod's ports 1 to 20,
// in `dir`. Once started the Pod only sends what it is told to.
class BenchStation {
public:
    static constexpr int Lines = 20;

    // False with the reason on failure.
    bool start(const QString &dir, QString *error);
    quint16 port() const { return m_port; }
    PodsimChild &pod() { return m_pod; }
    LinehubChild &server() { return m_server; }

private:
    PodsimChild m_pod;
    LinehubChild m_server;
    quint16 m_port = 0;
};

// A directory that can be a runtime directory (XDG_RUNTIME_DIR): the owner's alone.
void makePrivateDir(const QString &path);

// One console process (the benchmark program started again as a console, see consolechild.h)
// and what it said.
class ConsoleProcess : public QObject {
public:
    // `row` is the watched row (0-based).
    ConsoleProcess(const QString &dir, quint16 port, int row);
    ~ConsoleProcess() override;

    // Starts it and waits until it is ready; false with the reason otherwise.
    bool start(QString *error);
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Sends one command line and waits for its last answer line, which starts with `last`;
    // the answer's lines in order (empty when none came in time).
    QList<QByteArray> ask(const QByteArray &command, const QByteArray &last, int timeoutMs);
    // Waits for a later answer line of the last command that starts with `last`; the command's
    // answer lines so far (empty when none came in time).
    QList<QByteArray> awaitAnswer(const QByteArray &last, int timeoutMs);

    qint64 spawnNs = 0;
    qint64 loadNs = 0;
    qint64 greenNs = 0;
    int rows = 0;
    qint64 rssKiB = 0;
    bool ready = false;
    QString failure;
    // The paints of the watched row in a new colour, in order: colour and time.
    QList<std::pair<char, qint64>> paints;
    int otherPaints = 0;

private:
    void read();

    QProcess m_process;
    QStringList m_args;
    QByteArray m_pending;
    QList<QByteArray> m_answers;
};
