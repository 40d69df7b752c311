// Cuebird: the console of the telephone-line control system.
#include "console/shell/runcuebird.h"
#include "platform/displaystart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    watchDisplayStart("cuebird", "Cuebird", "Start it on a desktop.");
    QApplication app(argc, argv);
    displayStarted();
    return RunCuebird(app);
}
