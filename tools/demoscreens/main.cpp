// demoscreens: a console of the demo station, for pictures of its screens.
//
//   demoscreens --port P --group G --shot FILE [--all-lines] [--grey] [--artwork DIR]
//
// Starts a Cuebird main window in a temporary folder beside the Artwork folder, linked over TCP
// to Linehub on 127.0.0.1:P for studio group G, waits until the screen is laid out for the
// studio, and saves the window as it is drawn into FILE (PNG). --all-lines shows every line of
// the studio, those without a Pod port too (as ticking their lines-shown boxes would), and
// --grey switches the screen to the grey finish. Exits 1 when the console never got its screen.
#include "console/forms/controls.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"

#include "platform/eventwait.h"
#include "platform/memorykeyring.h"
#include "platform/recordfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    QTextStream err(stderr);
    int port = 0;
    int group = 1;
    QString shot;
    QString artwork = QStringLiteral(ARTWORK_DIR);
    bool allLines = false;
    bool grey = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QStringLiteral("--port"))
            port = next.toInt(), ++i;
        else if (a == QStringLiteral("--group"))
            group = next.toInt(), ++i;
        else if (a == QStringLiteral("--shot"))
            shot = QFileInfo(next).absoluteFilePath(), ++i;
        else if (a == QStringLiteral("--artwork"))
            artwork = next, ++i;
        else if (a == QStringLiteral("--all-lines"))
            allLines = true;
        else if (a == QStringLiteral("--grey"))
            grey = true;
    }
    if (port < 1 || port > 65535 || group < 1 || group > 255 || shot.isEmpty()) {
        err << "usage: demoscreens --port P --group G --shot FILE [--all-lines] [--grey]\n";
        return 2;
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile::link(artwork, dir.filePath(QStringLiteral("Artwork")));
    SettingsRecord r;
    r.LinkChoice = 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = port;
    r.StudioGroup = qint16(group);
    r.Mode = 1;
    r.LineNamesOn = -1;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.FormHeight = 6970;
    r.FormWidth = 9420;
    r.FontName = "Arial";
    r.FontBold = -1;
    r.FontSize = 8;
    r.SchedulePath = "NoName.TXT";
    r.showColumns({{1, 835}, {2, 1500}, {4, 1100}, {7, 1300}, {10, 2200}});
    r.UserFieldTitle = "User";
    writeRecord(dir.filePath(QStringLiteral("Writ.inf")), SettingsRecord::Length, 1,
                encodeSettingsRecord(r));

    MemoryKeyring keyring;
    Cuebird w;
    w.setKeyring(&keyring);
    w.setEndProgram([] {});
    w.Form_Load(QString());
    w.show();
    const bool laidOut =
        waitUntil([&] { return w.state().LastReplyCode == 8 && w.state().LaidOutRows > 0; }, 30000);
    if (!laidOut) {
        err << "demoscreens: the console got no screen for studio group " << group << '\n';
        return 1;
    }
    if (allLines) {
        ConsoleState &s = w.state();
        s.DisplayOptionsLoading = true;
        for (int i = 0; i < s.NumLines; ++i)
            w.displayOptionForm().LineCheck(i)->setValue(1);
        s.DisplayOptionsLoading = false;
        w.RefreshVisibleRows();
        w.RedefineScreen();
    }
    if (grey)
        w.GreyScreenOption_Click();
    // Let the window settle and draw, then take it as it is on the screen.
    waitUntil([] { return false; }, 1500);
    const QPixmap picture = w.grab();
    if (!picture.save(shot, "PNG")) {
        err << "demoscreens: cannot write " << shot << '\n';
        return 1;
    }
    QTextStream(stdout) << "demoscreens: group " << group << ", " << w.state().VisibleRows
                        << " rows shown -> " << shot << '\n';
    return 0;
}
