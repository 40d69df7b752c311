#include "console/shell/runcuebird.h"

#include "console/shell/cuebird.h"

#include <QApplication>

int RunCuebird(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    Cuebird window;
    window.show();
    return app.exec();
}
