/*
 * Keeps one shared trace state and sends entries to two places, the debug window and the log file.
 * WriteTrace and TraceSerial check debug mode, build the entry once and pass it to toWindow, then
 * toLog; the other two writers feed one place each. Either may be absent: toLog does nothing until
 * OpenDebugLog has succeeded, and toWindow makes its window on demand.
 */
#include "common/trace.h"

#include "common/cp1252.h"
#include "common/datetimetext.h"
#include "common/podprotocol.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

#include <memory>

namespace {
struct TraceState {
    QString module = QStringLiteral("Module1");
    bool debugMode = false;
    DebugWindowPolicy policy = DebugWindowPolicy::HideOnClose;
    std::unique_ptr<QFile> log;
    // Becomes null by itself when the form is deleted, so LoadDebugWindow can tell that a new one
    // is needed.
    QPointer<DebugForm> window;
};

TraceState &state()
{
    // Built at the first call, so it exists whichever caller comes first.
    static TraceState s;
    return s;
}

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QByteArray timestamp()
{
    return FormatDateTime(QDateTime::currentDateTime());
}

void toWindow(const QString &line)
{
    if (DebugForm *window = LoadDebugWindow())
        window->append(line);
}

void toLog(const QByteArray &bytes)
{
    QFile *log = state().log.get();
    if (!log || !log->isOpen())
        return;
    // Flushed at once so that the log holds everything up to a crash.
    if (log->write(bytes) == bytes.size())
        log->flush();
}
} // namespace

void SetTraceModule(const QString &moduleName)
{
    state().module = moduleName;
}

QString TraceModule()
{
    return state().module;
}

void SetDebugMode(bool on)
{
    state().debugMode = on;
}

bool DebugMode()
{
    return state().debugMode;
}

bool OpenDebugLog(const QString &path, QString *error)
{
    auto log = std::make_unique<QFile>(path);
    if (!log->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = log->errorString();
        return false;
    }
    // Replaced only after the new file is open: a failed open leaves an earlier log in use. The
    // old QFile closes as it is destroyed.
    state().log = std::move(log);
    return true;
}

void CloseDebugLog()
{
    state().log.reset();
}

void SetDebugWindowPolicy(DebugWindowPolicy policy)
{
    // Handed over when LoadDebugWindow creates the form, so a window that already exists keeps its
    // earlier policy.
    state().policy = policy;
}

DebugForm *DebugWindow()
{
    return state().window.data();
}

DebugForm *LoadDebugWindow()
{
    TraceState &s = state();
    // Widgets need a QApplication; with a plain QCoreApplication, or none, the cast gives null and
    // no form is made.
    if (!s.window && qobject_cast<QApplication *>(QCoreApplication::instance()))
        s.window = new DebugForm(s.policy);
    return s.window.data();
}

void ShowDebugWindow()
{
    if (DebugForm *window = LoadDebugWindow()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void DestroyDebugWindow()
{
    // Deleting null does nothing. A later entry in debug mode would load a new window, so call
    // this after the last trace.
    delete state().window.data();
}

void WriteTrace(const QString &text)
{
    if (!DebugMode())
        return;
    try {
        const QString entry = QString::fromLatin1(timestamp()) + QStringLiteral("  ") + text;
        toWindow(entry);
        // The entry's own line end and then the one that ends the printed line: every entry
        // in the file is followed by an empty line.
        toLog(ToAnsi(entry) + LineEnd + LineEnd);
    } catch (...) {
        // A trace must never become a failure of its own.
    }
}

void TraceError(const char *where, const QString &description)
{
    WriteTrace(QString::fromLatin1(where) + QStringLiteral(" Error - ") + description);
}

void TraceModuleError(const char *procedure, const QString &description)
{
    WriteTrace(TraceModule() + QLatin1Char('_') + QString::fromLatin1(procedure) +
               QStringLiteral(" Error - ") + description);
}

void TraceSerial(int podIndex, const QByteArray &message, bool isRead)
{
    if (!DebugMode())
        return;
    try {
        const QByteArray line = SerialTraceLine(timestamp(), podIndex, message, isRead);
        // The window gets decoded text, the log the bytes as formatted.
        toWindow(FromAnsi(line));
        toLog(line + LineEnd);
    } catch (...) {
    }
}

void AppendDebugWindow(const QString &line)
{
    if (!DebugMode())
        return;
    try {
        toWindow(line);
    } catch (...) {
    }
}

void WriteDebugLog(const QByteArray &bytes)
{
    if (!DebugMode())
        return;
    try {
        // No line end is added here; the caller's bytes must carry their own.
        toLog(bytes);
    } catch (...) {
    }
}
