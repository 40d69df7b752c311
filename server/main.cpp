// Linehub: the telephone-line control server.
#include "server/engine/linehub.h"
#include "server/engine/signals.h"

#include "common/trace.h"
#include "platform/singleinstance.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Linehub"));
    SetTraceModule(QStringLiteral("Module1"));

    // A second copy ends at once, showing nothing.
    SingleInstance instance(QStringLiteral("linehub"));
    if (!instance.tryLock())
        return 0;

    Linehub window;
    installTerminationHandler([&window] { window.TerminateWithoutQuestions(); });
    window.Form_Load(QApplication::arguments().mid(1));
    return QApplication::exec();
}
