// democonfig <dir> <port> [--eighteen-lines] [--accounts]: writes the demo station's
// StudioConfig.mdb and a Linehub.inf that listens on <port> with "&Password Required" off, so
// that consoles log in without a name. With --accounts also a new Security.mdb with an account
// for each role, "Screener" (password "screener") and "Talent" (password "talent"), beside the
// administrator's: Linehub keeps the profile a console leaves on the account of its login name.
//
// Studio "Morning Show" on a 10-line Pod (COM1); studios "Newsroom" and "Late Talk" share a
// 30-line Pod (COM2). Lines 1 and 2 are wired to both Pods, so their states are mirrored.
// With --eighteen-lines the 30-line Pod also carries lines 19 to 36 on its ports 11 to 28, and
// a fourth studio, "Open Lines", has those eighteen lines and two lines without a port: a
// twenty-line studio that shows eighteen rows. The first three studios stay as they are.
#include "server/engine/configdatabase.h"
#include "server/engine/configfields.h"
#include "server/engine/serversettings.h"
#include "server/service/securitystore.h"

#include "platform/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    bool eighteen = false;
    bool accounts = false;
    bool usable = argc >= 3;
    for (int i = 3; i < argc; ++i) {
        if (qstrcmp(argv[i], "--eighteen-lines") == 0)
            eighteen = true;
        else if (qstrcmp(argv[i], "--accounts") == 0)
            accounts = true;
        else
            usable = false;
    }
    if (!usable) {
        err << "usage: democonfig <dir> <port> [--eighteen-lines] [--accounts]\n";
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
    if (!accounts)
        return 0;
    // The accounts, with a rights table for every studio above.
    if (!QDir::setCurrent(dir)) {
        err << "democonfig: no directory " << dir << "\n";
        return 1;
    }
    const QString security = SecurityDatabasePath();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(security + QLatin1String(suffix));
    try {
        if (!SecurityStore::CreateDatabase()) {
            err << "democonfig: Security.mdb could not be made\n";
            return 1;
        }
        const QByteArray roles[][2] = {{"Screener", "screener"}, {"Talent", "talent"}};
        for (const auto &account : roles) {
            if (!SecurityStore::CreateUserTable(
                    SecurityStore::AddUserAccount(account[0], account[1]))) {
                err << "democonfig: no rights table for " << account[0] << "\n";
                return 1;
            }
        }
    } catch (const std::exception &e) {
        err << "democonfig: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
