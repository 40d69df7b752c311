/*
 * Runs the simulator as a child process and sorts its output lines into the device path and the
 * messages received. start() and waitForReceived() wait on state that readOutput() fills in as the
 * event loop runs.
 */
#include "tests/support/podsimprocess.h"

#include "platform/eventwait.h"

PodsimProcess::PodsimProcess(QObject *parent) : QObject(parent)
{
    connect(&process_, &QProcess::readyReadStandardOutput, this, &PodsimProcess::readOutput);
}

PodsimProcess::~PodsimProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
}

QString buildPath(const QString &relative)
{
    return qEnvironmentVariable("LH_BUILD_DIR") + QLatin1Char('/') + relative;
}

QString PodsimProcess::start(const QStringList &arguments)
{
    process_.start(buildPath(QStringLiteral("tools/podsim/podsim")), arguments);
    if (!process_.waitForStarted(10000))
        return {};
    // An early exit ends the wait too, and the path returned is then empty.
    waitUntil([this] { return !path_.isEmpty() || process_.state() == QProcess::NotRunning; },
              15000);
    return path_;
}

void PodsimProcess::command(const QByteArray &line)
{
    process_.write(line + '\n');
}

void PodsimProcess::readOutput()
{
    const QByteArray chunk = process_.readAllStandardOutput();
    output_ += chunk;
    // A chunk may end in the middle of a line, so the rest stays in pending_ until its newline
    // arrives. "RX N" followed by "04\n" gives one message, "N04".
    pending_ += chunk;
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("PTY "))
            path_ = QString::fromLocal8Bit(line.mid(4));
        else if (line.startsWith("RX "))
            rx_.append(line.mid(3));
    }
}

int PodsimProcess::receivedCount(const QByteArray &message) const
{
    return int(rx_.count(message));
}

bool PodsimProcess::waitForReceived(const QByteArray &message, int count, int timeoutMs)
{
    // Counts from the last clearReceived(), so messages that came before the call count too.
    return waitUntil([&] { return receivedCount(message) >= count; }, timeoutMs);
}
