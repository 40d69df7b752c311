// The caller log's writer: the row of a call that ended goes into the chosen caller log, or,
// while that log cannot take it (another program holds it locked, its disk is full, it cannot
// be read now, it is read-only, missing or refuses rows), waits and is written when the log can
// take it again. Calls kept are kept in the console's own file in its folder too, so an exit,
// a crash or a kill leaves them for the next start.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/data/backlogfile.h"
#include "console/data/callerlog.h"
#include "console/data/databaseviewer.h"
#include "console/shell/mymsgbox.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/timerarm.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

namespace {

// How often rows kept for a log are tried again.
constexpr int RetryMs = 2000;
// A turn of a pass over the kept rows writes for this long at most before the window's other
// events get their turn (checked every few rows).
constexpr int TurnMs = 40;
constexpr int RowsPerCheck = 8;

// A call that ends tries its log once, waiting briefly for a lock another program holds.
bool writeRow(const QString &path, const CallerLogEntry &entry, QString *error,
              CallerLog::Failure *failure)
{
    CallerLog log;
    log.setDatabaseName(path);
    return log.AddEntry(entry, error, failure);
}

// The pass's writer: one connection per log, opened at its first row and kept for the pass;
// one that fails is dropped (the log is not tried again in the pass). The retry never waits
// for a lock, the exit's last try waits as a call's own try does.
CallerLogBacklog::Writer passWriter(QHash<QString, std::shared_ptr<CallerLog::Connection>> &logs,
                                    int lockWaitMs)
{
    return [&logs, lockWaitMs](const QString &path, const CallerLogEntry &entry, QString *error,
                               CallerLog::Failure *failure) {
        std::shared_ptr<CallerLog::Connection> log = logs.value(path);
        if (!log) {
            CallerLog chosen;
            chosen.setDatabaseName(path);
            log = chosen.connect(error, failure, lockWaitMs);
            if (!log)
                return false;
            logs.insert(path, log);
        }
        if (log->add(entry, error, failure))
            return true;
        logs.remove(path);
        return false;
    };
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

void Cuebird::MakeCallerLogTimers()
{
    if (CallerLogRetry)
        return;
    CallerLogRetry = new QTimer(this);
    CallerLogRetry->setInterval(RetryMs);
    connect(CallerLogRetry, &QTimer::timeout, this, &Cuebird::CallerLogRetry_Timer);
    CallerLogPass = new QTimer(this);
    CallerLogPass->setSingleShot(true);
    CallerLogPass->setInterval(0);
    connect(CallerLogPass, &QTimer::timeout, this, &Cuebird::CallerLogPass_Turn);
}

bool Cuebird::LogCallerEntry(const QString &path, const CallerLogEntry &entry)
{
    MakeCallerLogTimers();
    // Rows kept for this log come first: this one waits behind them, and the retry writes
    // them in the order the calls ended (one try per pass, never one per call).
    if (m_callerLogBacklog.waiting(path) > 0) {
        m_callerLogBacklog.keepBehind(path, entry);
        SaveBacklogFile();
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
    // Whatever the log did before in this run and whatever it says now (locked, full, read-only,
    // missing, no caller log), the call is kept: the trouble may pass, and only the user gives
    // a call up (by choosing another log).
    m_callerLogBacklog.keep(path, entry, failure, error);
    SaveBacklogFile();
    armTimer(*CallerLogRetry);
    TellCallerLogWaiting();
    return true;
}

void Cuebird::SaveBacklogFile()
{
    // A console kept calls before its start-up took its file (a window made without the
    // start-up): it takes it now, and the calls found come first.
    if (!m_backlogFile.claimed()) {
        TakeUpBacklogFiles();
        return;
    }
    QString error;
    if (m_backlogFile.save(m_callerLogBacklog.rows(), &error)) {
        m_backlogFileFailure.clear();
        return;
    }
    // Traced once while it lasts; the calls stay kept in memory all the same.
    if (m_backlogFileFailure != error)
        TraceError("Cuebird_WriteCallerLogEntry", error);
    m_backlogFileFailure = error;
}

void Cuebird::TakeUpBacklogFiles()
{
    const BacklogFile::TakeUp found = m_backlogFile.claim(m_state.StartDirectory);
    for (const QString &problem : found.problems)
        TraceError("Cuebird_Form_Load", problem);
    // All in one message: each would take the place of the one before in the message window.
    if (!found.problems.isEmpty())
        ShowMessage(found.problems.join(QStringLiteral("\n\n")));
    // Written before any call of this run: a call that ends meanwhile waits behind them.
    m_callerLogBacklog.restore(found.rows, CallerLog::Failure::Locked, QString());
    // The file as the backlog numbers its rows (or gone, when none is kept).
    SaveBacklogFile();
    if (m_callerLogBacklog.isEmpty())
        return;
    MakeCallerLogTimers();
    armTimer(*CallerLogRetry);
    // Behind the window: the pass starts once the start-up has shown it.
    QTimer::singleShot(0, this, [this] {
        if (!m_callerLogBacklog.isEmpty())
            CallerLogRetry_Timer();
    });
}

void Cuebird::CallerLogChosen(const QString &path)
{
    // The user's own choice: calls kept for a log that is gone or refuses them for good go to
    // the one chosen; those of a log that is only busy stay with it.
    if (!m_callerLogBacklog.moveAllTo(path))
        return;
    SaveBacklogFile();
    m_callerLogWaitCauses.clear();
    if (CallerLogRetry)
        armTimer(*CallerLogRetry);
    TellCallerLogWaiting();
}

void Cuebird::CallerLogTookRows()
{
    // The log took a row: its next trouble is a new one, and is told.
    m_callerLogUnreadTold.clear();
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
    if (m_passUnderWay)
        return;
    m_passUnderWay = true;
    m_passWritten = 0;
    CallerLogPass_Turn();
}

void Cuebird::CallerLogPass_Turn()
{
    RunTraced("Cuebird_CallerLogRetry_Timer", [&] {
        if (!m_passUnderWay)
            return;
        QElapsedTimer turn;
        turn.start();
        const CallerLogBacklog::Writer write =
            passWriter(m_passLogs, CallerLog::RetryLockWaitMs);
        // Each row written is marked in the file at once: a crash writes at most the row in
        // hand again.
        const auto written = [this](const CallerLogBacklog::Row &row) {
            m_callerLogsTook.insert(row.path);
            QString error;
            if (!m_backlogFile.markWritten(row.id, &error) && m_backlogFileFailure != error) {
                TraceError("Cuebird_WriteCallerLogEntry", error);
                m_backlogFileFailure = error;
            }
        };
        CallerLogBacklog::Pass pass;
        do {
            pass = m_callerLogBacklog.flush(write, RowsPerCheck, written);
            m_passWritten += pass.written;
        } while (!pass.over && turn.elapsed() < TurnMs);
        if (!pass.over) {
            CallerLogPass->start();
            return;
        }
        m_passUnderWay = false;
        m_passLogs.clear();
        if (m_passWritten > 0) {
            SaveBacklogFile();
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
    if (CallerLogRetry) {
        CallerLogRetry->stop();
        CallerLogPass->stop();
    }
    // The last try, a pass of its own, waits briefly on a lock, as a call's own try does.
    m_passUnderWay = false;
    m_passLogs.clear();
    m_callerLogBacklog.beginPass();
    const auto written = [this](const CallerLogBacklog::Row &row) {
        m_callerLogsTook.insert(row.path);
        m_backlogFile.markWritten(row.id, nullptr);
    };
    m_callerLogBacklog.flush(passWriter(m_passLogs, CallerLog::LockWaitMs), -1, written);
    m_passLogs.clear();
    SaveBacklogFile();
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
    const QString keptIn = m_backlogFile.path();
    const bool one = m_callerLogBacklog.rows().size() == 1;
    const QString fate =
        m_backlogFileFailure.isEmpty()
            ? (one ? QStringLiteral("This call is kept in %1 and written to the caller log at "
                                    "the next start of Cuebird.")
                   : QStringLiteral("These calls are kept in %1 and written to the caller log "
                                    "at the next start of Cuebird."))
                  .arg(keptIn)
            : (one ? QStringLiteral("This call could not be kept (%1) and is not logged.")
                   : QStringLiteral("These calls could not be kept (%1) and are not logged."))
                  .arg(m_backlogFileFailure);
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

void Cuebird::CloseCallerLogs()
{
    m_passUnderWay = false;
    m_passLogs.clear();
    if (m_databaseViewer)
        m_databaseViewer->closeLog();
    // Each log written in this run: what its write-ahead log holds goes into the file (as far
    // as another program's readers allow), and the last connection removes the write-ahead
    // log and its index. A log that cannot be opened now has nothing of ours to write.
    for (const QString &path : std::as_const(m_callerLogsTook)) {
        try {
            Database log = Database::open(path, CallerLog::RetryLockWaitMs,
                                          Database::Journal::AsFound);
            log.closeWhole();
        } catch (const std::exception &) {
        }
    }
}
