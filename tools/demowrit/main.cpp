// demowrit <dir> <port>: writes the Writ.inf of the demo's console into <dir>: the TCP link to
// Linehub on 127.0.0.1:<port>, studio group 1 (the Morning Show), the producer's mode with
// automatic data entry, line names, both clocks and the time synchronisation on, the design's
// window size and the default columns.
#include "console/layout/cuebirddesign.h"
#include "console/shell/settingsrecord.h"

#include "platform/recordfile.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QWidget>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: demowrit <dir> <port>\n";
        return 2;
    }
    bool portOk = false;
    const int port = QString::fromLocal8Bit(argv[2]).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535) {
        err << "demowrit: the port must be a number from 1 to 65535\n";
        return 2;
    }
    SettingsRecord r;
    r.LinkChoice = 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = port;
    r.StudioGroup = 1;
    r.Mode = 2;
    r.AutoEntryOn = -1;
    r.LineNamesOn = -1;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.SyncTimeOn = 0;
    r.ScreenerPhone = 1;
    r.UserName = "Demo";
    // The show schedule beside it, made empty at the first start.
    r.SchedulePath = QDir(QString::fromLocal8Bit(argv[1]))
                         .absoluteFilePath(QStringLiteral("NoName.txt"))
                         .toLocal8Bit();
    r.FormHeight = formHeightValue(CuebirdDesignHeight, true);
    r.FormWidth = formWidthValue(CuebirdDesignWidth);
    r.FontName = "Arial";
    r.FontBold = -1;
    r.FontSize = 8;
    // Line time, caller name, city, phone number and comments.
    r.showColumns({{1, 835}, {2, 1500}, {4, 1100}, {7, 1300}, {10, 2200}});
    try {
        writeRecord(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Writ.inf"),
                    SettingsRecord::Length, 1, encodeSettingsRecord(r));
    } catch (const std::exception &e) {
        err << "demowrit: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
