// Linehub: the telephone-line control server.
#include "platform/termination.h"
#include "server/engine/linehub.h"
#include "server/service/dbusservice.h"
#include "server/service/heaptrim.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/descriptorlimit.h"
#include "platform/displaystart.h"
#include "platform/dialogprompter.h"
#include "platform/prompter.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {
// Linehub keeps its files in the directory it starts in. The bus starts it in a directory
// of its own choosing when a console calls for it, so LINEHUB_DIR names the directory
// instead; without it, a copy the bus started works in the user's home directory.
bool enterWorkingDirectory()
{
    const QString named = qEnvironmentVariable("LINEHUB_DIR");
    if (!named.isEmpty()) {
        if (QDir::setCurrent(named))
            return true;
        std::fprintf(stderr, "linehub: cannot work in LINEHUB_DIR %s\n", qPrintable(named));
        return false;
    }
    if (qEnvironmentVariableIsSet("DBUS_STARTER_BUS_TYPE"))
        QDir::setCurrent(QDir::homePath());
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // Qt's own event loop rather than GLib's. Every pass of the loop polls every console's
    // socket, and Qt's loop takes fewer passes for a Pod report (events posted while it works
    // do not each wake it again) and keeps no bookkeeping of its own per descriptor. The
    // application object chooses the loop, so this comes first; a value in the environment
    // is left as it is.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    watchDisplayStart("linehub", "Linehub",
                      "Start it on a desktop, or with QT_QPA_PLATFORM=offscreen to run it "
                      "without a window.");
    QApplication app(argc, argv);
    displayStarted();
    QApplication::setApplicationName(QStringLiteral("Linehub"));
    SetTraceModule(QStringLiteral("Module1"));
    if (!enterWorkingDirectory())
        return 1;

    // One Linehub per login (its lock in the runtime directory) and one per folder (its lock
    // beside Linehub.inf), however many logins share the folder. Both locks go with the
    // program, however it ends.
    SingleInstance login(QStringLiteral("linehub"));
    SingleInstance folder(QStringLiteral("Linehub"), QDir::currentPath());
    const auto end = [&login, &folder](int status) {
        Database::closeAllConnections();
        folder.unlock();
        login.unlock();
        ::_exit(status);
    };
    Linehub::setEndProgram(end);

    // Where no box can be seen (a headless server) and no script answers them, the boxes go
    // to the error output and a question ends Linehub: a service manager then sees it end
    // instead of a Linehub that waits for ever.
    Linehub *window = nullptr;
    DialogPrompter::setUnseenQuestionEnd([&window, end](const QString &) {
        if (window)
            window->EndUnanswered();
        else
            end(1);
    });

    // A copy that may not run (a second one, a lock it cannot take) ends at once and says why,
    // on the error output and in a message box.
    const auto refuse = [](const QString &reason) {
        const QString why = reason + QStringLiteral("  This copy ends.");
        if (!Prompter::instance().writesToErrorOutput())
            std::fprintf(stderr, "linehub: %s\n", qPrintable(why));
        Prompter::instance().message(nullptr, why);
        return 1;
    };
    if (!login.tryLock())
        return refuse(login.refusal());
    if (!folder.tryLock()) {
        if (folder.blocked())
            return refuse(folder.refusal());
        // A folder that takes no new file still serves (its settings are not saved either).
        std::fprintf(stderr, "linehub: %s  A second Linehub in this folder is not refused.\n",
                     qPrintable(folder.refusal()));
    }

    // Every console costs a descriptor: take all the system allows this process.
    QString limitError;
    if (!RaiseDescriptorLimit(&limitError))
        std::fprintf(stderr, "linehub: cannot raise the descriptor limit: %s\n",
                     qPrintable(limitError));

    BusService bus;
    Linehub linehub;
    window = &linehub;
    installTerminationHandler([&linehub] { linehub.TerminateWithoutQuestions(); });
    // The objects are on the bus before the start-up runs: a console's call that started
    // Linehub is answered as soon as the start-up first lets events run.
    // A connection of its own, which the service can replace when it stops reading.
    const QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("linehub-bus"));
    // The bus may be missing, or refuse the connection (the user's limit of connections
    // reached): Linehub tries again until it joins.
    if (!connection.isConnected())
        std::fprintf(stderr,
                     "linehub: cannot join the session bus (%s): consoles on the bus cannot "
                     "reach Linehub until it joins; it tries again every %d s; consoles over TCP "
                     "are served\n",
                     qPrintable(connection.lastError().message()), BusService::JoinRetryMs / 1000);
    bus.start(connection);
    // Memory freed after pressure (a flood, a crowd of peers) goes back to the system.
    HeapTrim heapTrim;
    linehub.Form_Load(QApplication::arguments().mid(1));
    return QApplication::exec();
}
