// Linehub: the telephone-line control server.
#include "platform/termination.h"
#include "server/engine/linehub.h"
#include "server/service/dbusservice.h"

#include "common/trace.h"
#include "platform/descriptorlimit.h"
#include "platform/prompter.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

#include <cstdio>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Linehub"));
    SetTraceModule(QStringLiteral("Module1"));
    if (!enterWorkingDirectory())
        return 1;

    // A second copy ends at once and says why, on the error output and in a message box.
    SingleInstance instance(QStringLiteral("linehub"));
    if (!instance.tryLock()) {
        const QString why = instance.refusal() + QStringLiteral("  This copy ends.");
        std::fprintf(stderr, "linehub: %s\n", qPrintable(why));
        Prompter::instance().message(nullptr, why);
        return 1;
    }

    // Every console costs a descriptor: take all the system allows this process.
    QString limitError;
    if (!RaiseDescriptorLimit(&limitError))
        std::fprintf(stderr, "linehub: cannot raise the descriptor limit: %s\n",
                     qPrintable(limitError));

    BusService bus;
    Linehub window;
    installTerminationHandler([&window] { window.TerminateWithoutQuestions(); });
    // The objects are on the bus before the start-up runs: a console's call that started
    // Linehub is answered as soon as the start-up first lets events run.
    bus.start(QDBusConnection::sessionBus());
    window.Form_Load(QApplication::arguments().mid(1));
    return QApplication::exec();
}
