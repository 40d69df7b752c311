// Cuebird: the console of the telephone-line control system.
#include "console/shell/runcuebird.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return RunCuebird(app);
}
