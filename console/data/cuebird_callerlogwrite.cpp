// The caller log's writer: the row of a call that ended goes into the chosen caller log, or,
// while that log is there but cannot take it (another program holds it locked, its disk is
// full, it cannot be read now) or a log that took rows refuses them now, waits and is written
// when the log can take it again. Calls kept are kept in the console's folder too, so an exit,
// a crash or a kill leaves them for the next start.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/data/callerlog.h"
#include "console/data/keptcallsfile.h"
#include "console/shell/mymsgbox.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QFile>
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
    case CallerLog::Failure::ReadOnly:
        return QStringLiteral("The caller log %1 cannot be written now: it is read-only. %2 and "
                              "written to it once it can be written.")
            .arg(log.path, kept);
    case CallerLog::Failure::Refused:
        return QStringLiteral("The caller log %1 does not take calls now. %2 and written to it "
                              "once it takes them.")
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
    case CallerLog::Failure::ReadOnly:
        return QStringLiteral("%1 could not be written to the caller log %2, which is still "
                              "read-only.")
            .arg(calls(log.count), log.path);
    case CallerLog::Failure::Refused:
        return QStringLiteral("%1 could not be written to the caller log %2, which still does "
                              "not take them.")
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
        SaveKeptCalls();
        TellCallerLogWaiting();
        return true;
    }
    QString error;
    CallerLog::Failure failure = CallerLog::Failure::Refused;
    if (writeRow(path, entry, &error, &failure)) {
        m_callerLogsTook.insert(path);
        CallerLogTookRows();
        return true;
    }
    // A log that took rows in this run and refuses them now, for whatever reason (it turned
    // read-only, an I/O error, its file gone), keeps the call: the trouble may pass. A log
    // that never took a row and cannot be found, or refuses it, refuses the call.
    if (!CallerLogBacklog::waitsFor(failure) && !m_callerLogsTook.contains(path)) {
        TraceError("Cuebird_WriteCallerLogEntry", error);
        TellCallerLogRefused(path, error);
        return false;
    }
    m_callerLogBacklog.keep(path, entry, failure, error);
    SaveKeptCalls();
    armTimer(*CallerLogRetry);
    TellCallerLogWaiting();
    return true;
}

void Cuebird::SaveKeptCalls()
{
    QString error;
    if (KeptCallsFile::save(KeptCallsFile::pathIn(m_state.StartDirectory), m_callerLogBacklog.rows(),
                        &error)) {
        m_keptCallsFailure.clear();
        return;
    }
    // Traced once while it lasts; the calls stay kept in memory all the same.
    if (m_keptCallsFailure != error)
        TraceError("Cuebird_WriteCallerLogEntry", error);
    m_keptCallsFailure = error;
}

void Cuebird::RestoreKeptCalls()
{
    const QString path = KeptCallsFile::pathIn(m_state.StartDirectory);
    QList<CallerLogBacklog::Row> rows;
    QString error;
    if (!KeptCallsFile::load(path, &rows, &error)) {
        // Never written over: the file goes aside, whole, for the user to look at.
        const QString aside = path + QStringLiteral(".unreadable");
        QFile::remove(aside);
        const bool moved = QFile::rename(path, aside);
        TraceError("Cuebird_Form_Load", error);
        ShowMessage(moved ? QStringLiteral("The calls kept at the last exit cannot be read (%1). "
                                           "The file is kept as %2.")
                                .arg(error, aside)
                          : QStringLiteral("The calls kept at the last exit cannot be read (%1).")
                                .arg(error));
        return;
    }
    if (rows.isEmpty())
        return;
    // Written before any call of this run: a call that ends meanwhile waits behind them.
    m_callerLogBacklog.restore(rows, CallerLog::Failure::Locked, QString());
    if (!CallerLogRetry) {
        CallerLogRetry = new QTimer(this);
        CallerLogRetry->setInterval(RetryMs);
        connect(CallerLogRetry, &QTimer::timeout, this, &Cuebird::CallerLogRetry_Timer);
    }
    armTimer(*CallerLogRetry);
    QTimer::singleShot(0, this, [this] {
        if (!m_callerLogBacklog.isEmpty())
            CallerLogRetry_Timer();
    });
}

void Cuebird::CallerLogChosen(const QString &path)
{
    // The user's own choice: calls kept for another log go to the one chosen.
    if (!m_callerLogBacklog.moveAllTo(path))
        return;
    SaveKeptCalls();
    m_callerLogWaitCauses.clear();
    if (CallerLogRetry)
        armTimer(*CallerLogRetry);
    TellCallerLogWaiting();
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
        if (pass.written > 0) {
            for (const QString &path : pass.took)
                m_callerLogsTook.insert(path);
            SaveKeptCalls();
            CallerLogTookRows();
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
    // The last try waits briefly on a lock, as a call's own try does.
    const CallerLogBacklog::Pass pass = m_callerLogBacklog.flush(writeRow);
    SaveKeptCalls();
    if (m_callerLogBacklog.isEmpty())
        return false;
    // Whatever ends the program from here on (a signal while the box below shows), calls are
    // left unwritten.
    m_exitStatus = 1;
    QStringList lost;
    for (const CallerLogBacklog::Waiting &log : m_callerLogBacklog.waitingLogs()) {
        const QString text = unwrittenText(log);
        TraceError("Cuebird_Form_Unload", text);
        lost << text;
    }
    const QString keptIn = KeptCallsFile::pathIn(m_state.StartDirectory);
    const bool one = m_callerLogBacklog.rows().size() == 1;
    const QString fate =
        m_keptCallsFailure.isEmpty()
            ? (one ? QStringLiteral("This call is kept in %1 and written to the caller log at "
                                    "the next start of Cuebird.")
                   : QStringLiteral("These calls are kept in %1 and written to the caller log "
                                    "at the next start of Cuebird."))
                  .arg(keptIn)
            : (one ? QStringLiteral("This call could not be kept (%1) and is not logged.")
                   : QStringLiteral("These calls could not be kept (%1) and are not logged."))
                  .arg(m_keptCallsFailure);
    TraceError("Cuebird_Form_Unload", fate);
    if (!m_terminating) {
        // The box says it all and must be read: the message window, which stays on top of the
        // main window, goes first.
        if (m_state.MessageBoxUp && m_messageBox)
            m_messageBox->OKButton_Click();
        Prompter::instance().message(this, lost.join(QLatin1Char('\n')) + QLatin1Char('\n') + fate);
    }
    return true;
}
