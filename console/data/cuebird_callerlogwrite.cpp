// The caller log's writer: the row of a call that ended goes into the chosen caller log, or,
// while another program holds that log locked, waits and is written when the log is free.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/data/callerlog.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QStringList>
#include <QTimer>

namespace {

// How often rows kept for a locked log are tried again.
constexpr int RetryMs = 2000;

bool writeRow(const QString &path, const CallerLogEntry &entry, QString *error, bool *locked)
{
    CallerLog log;
    log.setDatabaseName(path);
    return log.AddEntry(entry, error, locked);
}

QString lockedText(const QString &path)
{
    return QStringLiteral("The caller log %1 is locked by another program. The calls that end "
                          "meanwhile are kept and written to it once it is free.")
        .arg(path);
}

QString calls(int count)
{
    return count == 1 ? QStringLiteral("1 call") : QStringLiteral("%1 calls").arg(count);
}

} // namespace

bool Cuebird::LogCallerEntry(const QString &path, const CallerLogEntry &entry)
{
    if (!CallerLogRetry) {
        CallerLogRetry = new QTimer(this);
        CallerLogRetry->setInterval(RetryMs);
        connect(CallerLogRetry, &QTimer::timeout, this, &Cuebird::CallerLogRetry_Timer);
    }
    // Rows kept for this log come first: this one waits behind them, and the retry writes
    // them in the order the calls ended (one short wait per pass, never one per call).
    if (m_callerLogBacklog.waiting(path) > 0) {
        m_callerLogBacklog.keep(path, entry);
        return true;
    }
    QString error;
    bool locked = false;
    if (writeRow(path, entry, &error, &locked))
        return true;
    TraceError("Cuebird_WriteCallerLogEntry", error);
    if (!locked) {
        TellCallerLogRefused(path, error);
        return false;
    }
    m_callerLogBacklog.keep(path, entry);
    armTimer(*CallerLogRetry);
    if (!m_callerLogLockTold) {
        m_callerLogLockTold = true;
        ShowMessage(lockedText(path));
    }
    return true;
}

void Cuebird::TellCallerLogRefused(const QString &path, const QString &error)
{
    // Told the first time for this log; every failure is traced.
    if (m_callerLogFailureTold == path)
        return;
    m_callerLogFailureTold = path;
    ShowMessage(QStringLiteral("The caller log %1 cannot be written: %2").arg(path, error));
}

void Cuebird::CallerLogRetry_Timer()
{
    RunTraced("Cuebird_CallerLogRetry_Timer", [&] {
        const QList<QPair<QString, int>> before = m_callerLogBacklog.waitingLogs();
        const CallerLogBacklog::Pass pass = m_callerLogBacklog.flush(writeRow);
        for (const CallerLogBacklog::Refused &refused : pass.refused) {
            TraceError("Cuebird_WriteCallerLogEntry", refused.error);
            TellCallerLogRefused(refused.path, refused.error);
        }
        if (!m_callerLogBacklog.isEmpty())
            return;
        CallerLogRetry->stop();
        m_callerLogLockTold = false;
        // The word that rows wait goes once they are all written.
        for (const auto &log : before)
            WithdrawMessage(lockedText(log.first));
    });
}

void Cuebird::TellUnwrittenCallerLog()
{
    if (m_callerLogBacklog.isEmpty())
        return;
    if (CallerLogRetry)
        CallerLogRetry->stop();
    QStringList lost;
    const CallerLogBacklog::Pass pass = m_callerLogBacklog.flush(writeRow);
    for (const CallerLogBacklog::Refused &refused : pass.refused) {
        TraceError("Cuebird_WriteCallerLogEntry", refused.error);
        lost << QStringLiteral("1 call could not be written to the caller log %1: %2")
                    .arg(refused.path, refused.error);
    }
    for (const auto &log : m_callerLogBacklog.waitingLogs()) {
        const QString text =
            QStringLiteral("%1 could not be written to the caller log %2, which another program "
                           "still holds locked.")
                .arg(calls(log.second), log.first);
        TraceError("Cuebird_Form_Unload", text);
        lost << text;
    }
    if (lost.isEmpty() || m_terminating)
        return;
    Prompter::instance().message(this, lost.join(QLatin1Char('\n')) +
                                           QStringLiteral("\nThese calls are not logged."));
}
