/*
 * Runs each complete line of standard input through a callback, and quits the application when a
 * read returns end of input or an error.
 */
#include "bench/console_link/stdinlines.h"

#include <QCoreApplication>

#include <unistd.h>

StdinLines::StdinLines(std::function<void(const QByteArray &)> run)
    : m_run(std::move(run)), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readInput(); });
}

void StdinLines::readInput()
{
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_notifier.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, n);
    // The callback may run the event loop; with the notifier off, readInput() cannot re-enter and
    // disturb m_pending.
    m_notifier.setEnabled(false);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        m_run(line);
    }
    m_notifier.setEnabled(true);
}
