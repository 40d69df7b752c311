// dbusconsole: a console's callback object on the session bus, for the tests of Linehub's bus
// service. It exports Cuebird.CBClientClass, can register it with Linehub, prints every call
// it receives as one line on standard output and takes commands on standard input.
//
//   dbusconsole [--path PATH] [--group N] [--hold]
//
//   --path PATH  where the callback object lives (default /Console)
//   --group N    register with Linehub for studio group N at start
//   --hold       start as "hold on" does
//
// Output lines (bytes outside "!".."~" and the backslash written as \xHH, an empty text as ""):
//   READY <unique bus name>
//   CALL ReturnCallerData <data> <line> <group>     (REFUSED instead of CALL while refusing)
//   CALL ReturnCommand <text> <group>
//   CALL ReturnMessageData <text> <group> <back colour> <fore colour>
//   CALL ReturnNextCall <next call> <group>
//   SIGNAL RegistrationDropped                      (Linehub gave its registrations up)
//   ADD true|false, DROP true|false, HAS true|false, DONE, NAMES <text>, PODTYPE <n>, ERROR <name> (a failed
//   request)
//
// Commands, one a line (texts may use \xHH escapes):
//   add G | drop G            register / unregister the object for studio group G
//   line G TEXT               InputSerialPort put: a line command for group G's Pod
//   data L G TEXT             CallerDataServer put for studio line L of group G
//   message G BACK FORE TEXT  MessageGroupData put
//   next N G                  SetNextCall
//   has G                     HasObjectReference for studio group G
//   names | podtype G         GetStudioNames / GetPodType
//   refuse on|off             answer every callback with an error (an unreachable console)
//   hold on|off               keep the answers to callbacks back until "hold off"
//   delay MS                  answer each callback MS milliseconds after it came (0: at once)
//   answer N                  answer one callback in N and never the others (1: every one)
//   own FLAGS | release       RequestName / ReleaseName of Linehub.Server (prints OWN <code> /
//                             RELEASED <code>, the bus daemon's answer)
//   exit                      end the program
#include "tests/server/dbusconsole/consoleobject.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pathOption(QStringLiteral("path"), QStringLiteral("Object path"),
                                        QStringLiteral("path"), QStringLiteral("/Console"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Studio group"),
                                         QStringLiteral("n"));
    const QCommandLineOption holdOption(QStringLiteral("hold"), QStringLiteral("Hold answers"));
    parser.addOptions({pathOption, groupOption, holdOption});
    parser.process(app);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "dbusconsole: no session bus\n");
        return 2;
    }
    TestConsole console(bus, parser.value(pathOption));
    if (!console.exportObject()) {
        std::fprintf(stderr, "dbusconsole: cannot export %s\n",
                     qPrintable(parser.value(pathOption)));
        return 2;
    }
    console.startReadingCommands();
    if (parser.isSet(holdOption))
        console.command("hold on");
    if (parser.isSet(groupOption))
        console.command("add " + parser.value(groupOption).toLatin1());
    return QCoreApplication::exec();
}
