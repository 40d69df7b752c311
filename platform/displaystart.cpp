/*
 * Turns a fatal Qt message during display start into one plain line on the error output and exit
 * status 1. The handler is in place from watchDisplayStart() to displayStarted(), and any fatal
 * message between them is reported as a display failure.
 */
#include "platform/displaystart.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;
// Only the pointers are kept, so the strings must live until displayStarted().
const char *watchedCommand = "";
const char *watchedProgram = "";
const char *watchedAdvice = "";

QByteArray reason()
{
    // The platforms of a window system (the default among them) need a display named.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A value such as "xcb;wayland" goes on to the display checks below; "offscreen" is reported
    // here.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return "the platform \"" + platform + "\" did not start";
    const QByteArray display = qgetenv("DISPLAY");
    if (!display.isEmpty())
        return "the display \"" + display + "\" does not answer";
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return "the display \"" + wayland + "\" does not answer";
    return "DISPLAY is not set";
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    // Nothing of the program runs yet (no lock, no file written): ending here loses nothing.
    std::fprintf(stderr, "%s: %s needs a display and cannot open one (%s). %s\n",
                 watchedCommand, watchedProgram, reason().constData(), watchedAdvice);
    // _exit() flushes no streams and runs no exit handlers.
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace

void watchDisplayStart(const char *command, const char *program, const char *advice)
{
    watchedCommand = command;
    watchedProgram = program;
    watchedAdvice = advice;
    previousHandler = qInstallMessageHandler(onMessage);
}

void displayStarted()
{
    // A null handler here puts Qt's default one back.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
