/*
 * Runs the console program as a child process and turns its standard output into state a test can
 * wait on. Output arrives through readOutput, which cuts it into lines and fills the lists, the
 * bus name and the refusal count; the wait methods poll those while the event loop runs. Commands
 * go the other way, one line each, through standard input.
 */
#include "tests/server/dbusconsole/consoleprocess.h"

#include "tests/support/podsimprocess.h"
#include "tests/support/processsignal.h"

#include "platform/eventwait.h"

#include <csignal>
#include <sys/types.h>

ConsoleProcess::ConsoleProcess(const QProcessEnvironment &environment, QObject *parent)
    : QObject(parent)
{
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &ConsoleProcess::readOutput);
}

ConsoleProcess::~ConsoleProcess()
{
    // A stopped process cannot notice that its input has closed, so it is let go on first;
    // otherwise the wait would run its full five seconds into the kill.
    if (process_.state() != QProcess::NotRunning) {
        thaw();
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

void ConsoleProcess::launch(const QStringList &arguments)
{
    stoppableChild(process_);
    process_.start(buildPath(QStringLiteral("tests/server/dbusconsole")), arguments);
}

bool ConsoleProcess::start(const QStringList &arguments)
{
    launch(arguments);
    if (!process_.waitForStarted(10000))
        return false;
    // The process ending also ends the wait, so a console that exits early fails at once instead
    // of after 15 seconds.
    waitUntil([this] { return !busName_.isEmpty() || process_.state() == QProcess::NotRunning; },
              15000);
    return !busName_.isEmpty();
}

void ConsoleProcess::send(const QByteArray &command)
{
    process_.write(command + '\n');
}

bool ConsoleProcess::waitForLine(const QByteArray &line, int count, int timeoutMs)
{
    return waitUntil([&] { return lines_.count(line) >= count; }, timeoutMs);
}

bool ConsoleProcess::waitForCalls(int count, int timeoutMs)
{
    return waitUntil([&] { return calls_.size() >= count; }, timeoutMs);
}

void ConsoleProcess::clear()
{
    // busName_ and pending_ stay: the name is announced once, and a half-read line must still be
    // completed.
    lines_.clear();
    calls_.clear();
    refused_ = 0;
}

void ConsoleProcess::kill()
{
    process_.kill();
    process_.waitForFinished(5000);
}

void ConsoleProcess::freeze()
{
    signalProcess(process_, SIGSTOP);
}

void ConsoleProcess::thaw()
{
    signalProcess(process_, SIGCONT);
}

void ConsoleProcess::readOutput()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // An unfinished line stays in pending_ for the next read: "READY :1.5\nCA" sets the name to
    // ":1.5" and keeps "CA".
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        lines_.append(line);
        if (line.startsWith("READY "))
            busName_ = line.mid(6);
        else if (line.startsWith("CALL "))
            calls_.append(line.mid(5));
        else if (line.startsWith("REFUSED ")) {
            // A refused call joins the same list as answered ones, so waitForCalls counts both.
            calls_.append(line.mid(8));
            ++refused_;
        }
        Q_EMIT lineRead(line);
    }
}
