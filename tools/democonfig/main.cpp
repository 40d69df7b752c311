// democonfig <dir> <port> [--eighteen-lines]: writes the demo station's StudioConfig.mdb and a
// Linehub.inf that listens on <port> with "&Password Required" off, so that consoles log in
// without a name.
//
// Studio "Morning Show" on a 10-line Pod (COM1); studios "Newsroom" and "Late Talk" share a
// 30-line Pod (COM2). Lines 1 and 2 are wired to both Pods, so their states are mirrored.
// With --eighteen-lines the 30-line Pod also carries lines 19 to 36 on its ports 11 to 28, and
// a fourth studio, "Open Lines", has those eighteen lines and two lines without a port: a
// twenty-line studio that shows eighteen rows. The first three studios stay as they are.
#include "server/engine/configdatabase.h"
#include "server/engine/configfields.h"
#include "server/engine/serversettings.h"

#include "platform/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const bool eighteen = argc == 4 && qstrcmp(argv[3], "--eighteen-lines") == 0;
    if (argc != 3 && !eighteen) {
        err << "usage: democonfig <dir> <port> [--eighteen-lines]\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString path = dir + QStringLiteral("/StudioConfig.mdb");
    QFile::remove(path);
    try {
        ServerSettingsRecord settings;
        settings.ListenPort = QString::fromLocal8Bit(argv[2]).toInt();
        settings.PasswordRequired = false;
        writeServerSettings(dir + QStringLiteral("/Linehub.inf"), settings);
        Database db = Database::create(path);
        CreateConfigTables(db);
        Database::Transaction transaction(db);
        const char *names[] = {"Hotline",    "Listener 1", "Listener 2", "Listener 3", "Listener 4",
                               "Listener 5", "Listener 6", "Listener 7", "Listener 8", "Listener 9",
                               "News 1",     "News 2",     "News 3",     "News 4",     "Talk 1",
                               "Talk 2",     "Talk 3",     "Talk 4"};
        for (int i = 1; i <= 18; ++i)
            db.exec(
                QStringLiteral("INSERT INTO Lines (\"Line Number\", \"Line ID\") VALUES (?, ?)"),
                {i, QString::fromLatin1(names[i - 1])});
        QList<int> sharedPorts{11, 12, 13, 14, 15, 16, 17, 18, 1, 2};
        QList<int> openPorts;
        if (eighteen) {
            for (int i = 1; i <= 18; ++i) {
                db.exec(QStringLiteral(
                            "INSERT INTO Lines (\"Line Number\", \"Line ID\") VALUES (?, ?)"),
                        {18 + i, QStringLiteral("Open %1").arg(i)});
                sharedPorts << 18 + i;
                openPorts << 10 + i;
            }
            openPorts << 0 << 0;
        }
        AddPodRow(db, 1, QStringLiteral("Morning Pod"), 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // The 30-line Pod carries lines 11..18 and, on its ports 9 and 10, lines 1 and 2.
        AddPodRow(db, 2, QStringLiteral("Shared K7"), 2, 2, sharedPorts);
        AddStudioRow(db, 1, QStringLiteral("Morning Show"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        AddStudioRow(db, 2, QStringLiteral("Newsroom"), 2, {1, 2, 3, 4, 9});
        AddStudioRow(db, 3, QStringLiteral("Late Talk"), 2, {5, 6, 7, 8, 10});
        if (eighteen)
            AddStudioRow(db, 4, QStringLiteral("Open Lines"), 2, openPorts);
        AddStandardConfigRows(db);
        transaction.commit();
    } catch (const std::exception &e) {
        err << "democonfig: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
