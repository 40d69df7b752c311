// linkseed <dir> [<name> <password> <profile>]...: makes Security.mdb in <dir> (which holds the
// server's StudioConfig.mdb) with the administrator account and one account per triple, with
// its rights table and, when not empty, its stored profile.
#include "server/service/securitystore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args.size() - 1) % 3 != 0) {
        err << "usage: linkseed <dir> [<name> <password> <profile>]...\n";
        return 2;
    }
    if (!QDir::setCurrent(args.at(0))) {
        err << "linkseed: no directory " << args.at(0) << "\n";
        return 1;
    }
    try {
        if (!QFile::exists(SecurityDatabasePath()) && !SecurityStore::CreateDatabase()) {
            err << "linkseed: Security.mdb could not be made\n";
            return 1;
        }
        for (qsizetype i = 1; i + 2 < args.size(); i += 3) {
            const QByteArray name = args.at(i).toLatin1();
            // The administrator's account is there already; only its profile is seeded.
            if (name != AdministratorLoginName) {
                const qint32 id = SecurityStore::AddUserAccount(name, args.at(i + 1).toLatin1());
                if (!SecurityStore::CreateUserTable(id)) {
                    err << "linkseed: no rights table for " << args.at(i) << "\n";
                    return 1;
                }
            }
            const QByteArray profile = args.at(i + 2).toLatin1();
            if (!profile.isEmpty() && !SecurityStore::SaveUserProfile(name, profile)) {
                err << "linkseed: no profile for " << args.at(i) << "\n";
                return 1;
            }
        }
    } catch (const std::exception &failure) {
        err << "linkseed: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
