// demowrit <dir> [<port>] [--host H] [--dbus] [--group G] [--mode producer|talent]
//          [--caller-log] [--user NAME]
//
// Writes the Writ.inf of one of the demo's consoles into <dir>. By default (and with only the
// port given, as the demo first called it): the TCP link to Linehub on 127.0.0.1:<port>, studio
// group 1 (the Morning Show), the producer's mode on screener phone 1 with automatic data entry,
// line names, both clocks and the time synchronisation on, the design's window size and the
// default columns. A talent's console has no automatic data entry: the caller-data window is the
// screener's.
//
//   --host H        Linehub's address for the TCP link
//   --dbus          the bus link instead of TCP (the session bus of the environment)
//   --group G       the studio group the console starts on
//   --mode M        "producer" (the screener) or "talent"
//   --caller-log    a new caller log "CallerLog.mdb" beside Writ.inf, chosen as the console's
//                   log, and the caller-data window offering name, city, phone and comments
//   --user NAME     the console's login name (1 to 20 characters; "Demo" by default): Linehub
//                   keeps the profile of each login apart
#include "console/data/callerlog.h"
#include "console/layout/cuebirddesign.h"
#include "console/shell/settingsrecord.h"

#include "platform/recordfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QWidget>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("The console's folder."));
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("Linehub's TCP port."));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Linehub's address."),
                                        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption busOption(QStringLiteral("dbus"), QStringLiteral("The bus link."));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Studio group."),
                                         QStringLiteral("group"), QStringLiteral("1"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("producer or talent."),
                                        QStringLiteral("mode"), QStringLiteral("producer"));
    const QCommandLineOption logOption(QStringLiteral("caller-log"),
                                       QStringLiteral("A new caller log beside Writ.inf."));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Login name."),
                                        QStringLiteral("name"), QStringLiteral("Demo"));
    parser.addOptions({hostOption, busOption, groupOption, modeOption, logOption, userOption});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const bool bus = parser.isSet(busOption);
    if (args.isEmpty() || args.size() > 2 || (!bus && args.size() != 2)) {
        err << "usage: demowrit <dir> <port> [--host H] [--group G] [--mode producer|talent] "
               "[--caller-log] [--user NAME]\n"
               "       demowrit <dir> --dbus [--group G] [--mode producer|talent] "
               "[--caller-log] [--user NAME]\n";
        return 2;
    }
    const QString dir = args.at(0);
    int port = 2001;
    if (args.size() == 2) {
        bool portOk = false;
        port = args.at(1).toInt(&portOk);
        if (!portOk || port < 1 || port > 65535) {
            err << "demowrit: the port must be a number from 1 to 65535\n";
            return 2;
        }
    }
    bool groupOk = false;
    const int group = parser.value(groupOption).toInt(&groupOk);
    if (!groupOk || group < 1 || group > 99) {
        err << "demowrit: the studio group must be a number from 1 to 99\n";
        return 2;
    }
    const QString mode = parser.value(modeOption);
    if (mode != QStringLiteral("producer") && mode != QStringLiteral("talent")) {
        err << "demowrit: the mode is producer or talent\n";
        return 2;
    }
    const QByteArray host = parser.value(hostOption).toLatin1();
    if (host.isEmpty() || host.size() > 20) {
        err << "demowrit: the host takes 1 to 20 characters\n";
        return 2;
    }
    const QByteArray user = parser.value(userOption).trimmed().toLatin1();
    if (user.isEmpty() || user.size() > 20) {
        err << "demowrit: the login name takes 1 to 20 characters\n";
        return 2;
    }

    SettingsRecord r;
    r.LinkChoice = bus ? 99 : 100;
    r.ServerHost = host;
    r.ServerPort = port;
    r.StudioGroup = qint16(group);
    r.Mode = mode == QStringLiteral("talent") ? 1 : 2;
    r.AutoEntryOn = r.Mode == 2 ? -1 : 0;
    r.LineNamesOn = -1;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.SyncTimeOn = 0;
    r.ScreenerPhone = 1;
    r.UserName = user;
    // The show schedule beside it, made empty at the first start.
    r.SchedulePath = QDir(dir).absoluteFilePath(QStringLiteral("NoName.txt")).toLocal8Bit();
    // The design's size is the window's with the menu bar hidden, as the console starts.
    r.FormHeight = formHeightValue(CuebirdDesignHeight, false);
    r.FormWidth = formWidthValue(CuebirdDesignWidth);
    r.FontName = "Arial";
    r.FontBold = -1;
    r.FontSize = 8;
    // Line time, caller name, city, phone number and comments.
    r.showColumns({{1, 835}, {2, 1500}, {4, 1100}, {7, 1300}, {10, 2200}});
    if (parser.isSet(logOption)) {
        const QString log = QDir(dir).absoluteFilePath(QStringLiteral("CallerLog.mdb"));
        QFile::remove(log);
        QString why;
        if (!CallerLog::CreateDatabase(log, QStringLiteral("User"), &why)) {
            err << "demowrit: " << why << '\n';
            return 1;
        }
        r.LogDatabasePath = log.toLocal8Bit();
        // Caller name, city, phone number and comments in the caller-data window.
        r.LogFields = {-1, 0, -1, 0, 0, -1, 0, 0, -1, 0};
    }
    try {
        writeRecord(dir + QStringLiteral("/Writ.inf"), SettingsRecord::Length, 1,
                    encodeSettingsRecord(r));
    } catch (const std::exception &e) {
        err << "demowrit: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
