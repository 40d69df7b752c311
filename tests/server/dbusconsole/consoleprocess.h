#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

// One running test console (dbusconsole). Every wait lets the event loop run, so a Linehub in
// the test process keeps serving the bus meanwhile.
class ConsoleProcess : public QObject {
    Q_OBJECT
public:
    explicit ConsoleProcess(const QProcessEnvironment &environment, QObject *parent = nullptr);
    ~ConsoleProcess() override;

    // Starts the console and waits until its object is on the bus.
    bool start(const QStringList &arguments = {});
    // Starts the console without waiting for anything.
    void launch(const QStringList &arguments = {});
    QByteArray busName() const { return busName_; }
    qint64 processId() const { return process_.processId(); }

    void send(const QByteArray &command);
    // Waits until an output line equal to `line` has come `count` times in all.
    bool waitForLine(const QByteArray &line, int count = 1, int timeoutMs = 10000);
    // Waits until `count` callback lines (answered or refused) have come since the last clear.
    bool waitForCalls(int count, int timeoutMs = 10000);
    // The callback lines since the last clear, "CALL " or "REFUSED " taken off.
    QList<QByteArray> calls() const { return calls_; }
    int refusedCount() const { return refused_; }
    QList<QByteArray> lines() const { return lines_; }
    void clear();

    // Ends the process at once, as a console that crashed.
    void kill();
    // Stops the process where it is, as a console that hangs: it reads nothing from the bus
    // and answers nothing until it is let go on.
    void freeze();
    void thaw();

Q_SIGNALS:
    // Each output line as it comes.
    void lineRead(const QByteArray &line);

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    QByteArray busName_;
    QList<QByteArray> lines_;
    QList<QByteArray> calls_;
    int refused_ = 0;
};
