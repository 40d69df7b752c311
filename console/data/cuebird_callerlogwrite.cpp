// The caller log's writer: the row of a call that ended goes into the chosen caller log, or,
// while that log is there but cannot take it (another program holds it locked, its disk is
// full, it cannot be read now), waits and is written when the log can take it again.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/data/callerlog.h"
#include "console/shell/mymsgbox.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QStringList>
#include <QTimer>

namespace {

// How often rows kept for a log are tried again.
constexpr int RetryMs = 2000;

// A call that ends tries its log once, waiting briefly for a lock another program holds.
bool writeRow(const QString &path, const CallerLogEntry &entry, QString *error,
              CallerLog::Failure *failure)
{
    CallerLog log;
    log.setDatabaseName(path);
    return log.AddEntry(entry, error, failure);
}

// The retry never waits: a lock answers at once, and the window goes on.
bool retryRow(const QString &path, const CallerLogEntry &entry, QString *error,
              CallerLog::Failure *failure)
{
    CallerLog log;
    log.setDatabaseName(path);
    return log.AddEntry(entry, error, failure, CallerLog::RetryLockWaitMs);
}

QString calls(int count)
{
    return count == 1 ? QStringLiteral("1 call") : QStringLiteral("%1 calls").arg(count);
}

// What the user reads while calls wait for a log.
QString waitingText(const CallerLogBacklog::Waiting &log)
{
    const QString kept = log.count == 1 ? QStringLiteral("1 call is kept")
                                        : QStringLiteral("%1 calls are kept").arg(log.count);
    switch (log.reason) {
    case CallerLog::Failure::DiskFull:
        return QStringLiteral("The caller log %1 cannot be written: its disk is full. %2 and "
                              "written to it once there is room.")
            .arg(log.path, kept);
    case CallerLog::Failure::Missing:
        return QStringLiteral("The caller log %1 cannot be found. %2 and written to it once the "
                              "file is back.")
            .arg(log.path, kept);
    case CallerLog::Failure::Unreadable:
        return QStringLiteral("The caller log %1 cannot be read now. %2 and written to it once "
                              "it can be read.")
            .arg(log.path, kept);
    default:
        return QStringLiteral("The caller log %1 is locked by another program. %2 and written "
                              "to it once it is free.")
            .arg(log.path, kept);
    }
}

// What the exit tells of the calls still waiting for a log.
QString unwrittenText(const CallerLogBacklog::Waiting &log)
{
    switch (log.reason) {
    case CallerLog::Failure::DiskFull:
        return QStringLiteral("%1 could not be written to the caller log %2, whose disk is still "
                              "full.")
            .arg(calls(log.count), log.path);
    case CallerLog::Failure::Missing:
        return QStringLiteral("%1 could not be written to the caller log %2, which cannot be "
                              "found.")
            .arg(calls(log.count), log.path);
    case CallerLog::Failure::Unreadable:
        return QStringLiteral("%1 could not be written to the caller log %2, which still cannot "
                              "be read.")
            .arg(calls(log.count), log.path);
    default:
        return QStringLiteral("%1 could not be written to the caller log %2, which another "
                              "program still holds locked.")
            .arg(calls(log.count), log.path);
    }
}

// What the user reads when the log is there but cannot be used now: no call waits for it yet.
// The reason goes to the trace only.
QString unreadableText(const QString &path, CallerLog::Failure failure)
{
    switch (failure) {
    case CallerLog::Failure::Locked:
        return QStringLiteral("The caller log %1 is locked by another program. Calls that end "
                              "are kept and written to it once it is free.")
            .arg(path);
    case CallerLog::Failure::DiskFull:
        return QStringLiteral("The caller log %1 cannot be written: its disk is full. Calls that "
                              "end are kept and written to it once there is room.")
            .arg(path);
    default:
        return QStringLiteral("The caller log %1 cannot be read now. Calls that end are kept and "
                              "written to it once it can be read.")
            .arg(path);
    }
}

// A log and why its calls wait, as one text.
QString causeOf(const CallerLogBacklog::Waiting &log)
{
    return log.path + QLatin1Char('\n') + QString::number(int(log.reason));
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
    // them in the order the calls ended (one try per pass, never one per call).
    if (m_callerLogBacklog.waiting(path) > 0) {
        m_callerLogBacklog.keepBehind(path, entry);
        TellCallerLogWaiting();
        return true;
    }
    QString error;
    CallerLog::Failure failure = CallerLog::Failure::Refused;
    if (writeRow(path, entry, &error, &failure)) {
        CallerLogTookRows();
        return true;
    }
    // A log that cannot be found when the call ends is refused: only rows already kept wait
    // for a file to come back.
    if (!CallerLogBacklog::waitsFor(failure)) {
        TraceError("Cuebird_WriteCallerLogEntry", error);
        TellCallerLogRefused(path, error);
        return false;
    }
    m_callerLogBacklog.keep(path, entry, failure, error);
    armTimer(*CallerLogRetry);
    TellCallerLogWaiting();
    return true;
}

void Cuebird::CallerLogTookRows()
{
    // The log took a row: its next trouble is a new one, and is told.
    m_callerLogFailureTold.clear();
    m_callerLogUnreadTold.clear();
}

void Cuebird::TellCallerLogRefused(const QString &path, const QString &error)
{
    // Told the first time in a stretch of trouble for this log; every failure is traced.
    if (m_callerLogFailureTold == path)
        return;
    m_callerLogFailureTold = path;
    ShowMessage(QStringLiteral("The caller log %1 cannot be written: %2").arg(path, error));
}

void Cuebird::TellCallerLogUnreadable(const char *context, const QString &path,
                                      CallerLog::Failure failure, const QString &error)
{
    TraceError(context, error);
    const QString cause = path + QLatin1Char('\n') + QString::number(int(failure));
    if (m_callerLogUnreadTold == cause || m_callerLogBacklog.waiting(path) > 0)
        return;
    m_callerLogUnreadTold = cause;
    ShowMessage(unreadableText(path, failure));
}

void Cuebird::TellCallerLogWaiting()
{
    const QList<CallerLogBacklog::Waiting> logs = m_callerLogBacklog.waitingLogs();
    if (logs.isEmpty()) {
        // The word that calls wait goes once they are all written; a later wait is told anew.
        if (!m_callerLogWaitTold.isEmpty())
            WithdrawMessage(m_callerLogWaitTold);
        m_callerLogWaitTold.clear();
        m_callerLogWaitCauses.clear();
        return;
    }
    QStringList lines;
    QStringList causes;
    bool newCause = false;
    for (const CallerLogBacklog::Waiting &log : logs) {
        lines << waitingText(log);
        causes << causeOf(log);
        // Each new cause (a log that starts to keep calls, or keeps them for another reason)
        // is traced and told.
        if (!m_callerLogWaitCauses.contains(causes.constLast())) {
            newCause = true;
            TraceError("Cuebird_WriteCallerLogEntry", log.error);
        }
    }
    m_callerLogWaitCauses = causes;
    const QString text = lines.join(QLatin1Char('\n'));
    // Otherwise the count is brought up to date while the user still has the word open; a
    // word closed stays closed.
    const bool open = m_state.MessageBoxUp && m_messageBox &&
                      m_messageBox->Label1->caption() == m_callerLogWaitTold;
    if (newCause || (open && text != m_callerLogWaitTold)) {
        ShowMessage(text);
        m_callerLogWaitTold = text;
    }
}

void Cuebird::CallerLogRetry_Timer()
{
    RunTraced("Cuebird_CallerLogRetry_Timer", [&] {
        const CallerLogBacklog::Pass pass = m_callerLogBacklog.flush(retryRow);
        if (pass.written > 0)
            CallerLogTookRows();
        for (const CallerLogBacklog::Refused &refused : pass.refused) {
            TraceError("Cuebird_WriteCallerLogEntry", refused.error);
            TellCallerLogRefused(refused.path, refused.error);
        }
        if (m_callerLogBacklog.isEmpty())
            CallerLogRetry->stop();
        TellCallerLogWaiting();
    });
}

bool Cuebird::TellUnwrittenCallerLog()
{
    if (m_callerLogBacklog.isEmpty())
        return false;
    if (CallerLogRetry)
        CallerLogRetry->stop();
    QStringList lost;
    // The last try waits briefly on a lock, as a call's own try does.
    const CallerLogBacklog::Pass pass = m_callerLogBacklog.flush(writeRow);
    for (const CallerLogBacklog::Refused &refused : pass.refused) {
        TraceError("Cuebird_WriteCallerLogEntry", refused.error);
        lost << QStringLiteral("1 call could not be written to the caller log %1: %2")
                    .arg(refused.path, refused.error);
    }
    for (const CallerLogBacklog::Waiting &log : m_callerLogBacklog.waitingLogs()) {
        const QString text = unwrittenText(log);
        TraceError("Cuebird_Form_Unload", text);
        lost << text;
    }
    if (lost.isEmpty())
        return false;
    if (!m_terminating)
        Prompter::instance().message(this, lost.join(QLatin1Char('\n')) +
                                               QStringLiteral("\nThese calls are not logged."));
    return true;
}
