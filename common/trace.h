#pragma once

#include "common/debugform.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The trace writer and debug log that both programs carry. A program sets these once at
// start, before anything can be traced: its module name, whether it runs in debug mode, the
// debug log (debug mode only) and what closing its debug window does. Outside debug mode
// nothing is recorded anywhere and no window is made.

// "Module1" for the server, "TextWrit" for the console: the name part of the shared
// routines' error texts ("Module1_PassEncode Error - ...").
void SetTraceModule(const QString &moduleName);
QString TraceModule();

void SetDebugMode(bool on);
bool DebugMode();

// Opens (creating when missing) the debug log for appending and keeps it open until
// CloseDebugLog or the end of the program. On failure returns false with the reason in *error;
// the trace writer then just writes no file.
bool OpenDebugLog(const QString &path, QString *error = nullptr);
void CloseDebugLog();

void SetDebugWindowPolicy(DebugWindowPolicy policy);

// The debug window as it is now; null before the first entry (and after the console's was
// closed).
DebugForm *DebugWindow();
// Loads the debug window hidden when there is none. Null when the program has no widgets.
DebugForm *LoadDebugWindow();
// F5 (server) / F3 (console): loads the window when needed and shows it.
void ShowDebugWindow();
// Deletes the window and its text; for the end of the program.
void DestroyDebugWindow();

// Records one failure: the current date and time, two spaces and the text, appended to the
// debug window and written to the debug log followed by an empty line. Debug mode only;
// never fails.
void WriteTrace(const QString &text);

// The error-handler convention: "<where> Error - <description>", where = "Window_Procedure".
void TraceError(const char *where, const QString &description);
// The same for the shared routines: "<module>_<procedure> Error - <description>".
void TraceModuleError(const char *procedure, const QString &description);

// One line of Pod serial traffic (a write, or a read already trimmed) to the debug window and
// as one line to the debug log. Debug mode only.
void TraceSerial(int podIndex, const QByteArray &message, bool isRead);

// Lines that other code formats itself (the console's packet dumps): one line to the window,
// raw bytes to the log. Debug mode only.
void AppendDebugWindow(const QString &line);
void WriteDebugLog(const QByteArray &bytes);

// Runs a procedure the way the error handlers do: a failure it throws is traced as
// "<where> Error - <description>" and the procedure is left. Returns false when it failed.
// Handlers that act on particular errors catch those inside the body first.
template <typename Body> bool RunTraced(const char *where, Body &&body)
{
    try {
        body();
        return true;
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        TraceError(where, QStringLiteral("Unknown error"));
    }
    return false;
}
