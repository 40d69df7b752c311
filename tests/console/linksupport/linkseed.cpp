// linkseed <dir> [--studios <n>] [--hybrid2-off <studio>]... [--rights <name> <group> <rights>]...
// [<name> <password> <profile>]...: makes Security.mdb in <dir> (which holds the server's
// StudioConfig.mdb) with the administrator account and one account per triple, with its rights
// table and, when not empty, its stored profile. --studios keeps only the studios numbered 1 to
// <n> in the configuration; --hybrid2-off switches hybrid 2 of studio <studio> off; --rights
// sets an account's rights row of studio <group> (a number of the configuration) to the 12
// characters <rights>, given in hexadecimal (rights hold any byte).
#include "server/service/securitystore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const auto usage = [&] {
        err << "usage: linkseed <dir> [--studios <n>] [--hybrid2-off <studio>]... "
               "[--rights <name> <group> <rights>]... "
               "[<name> <password> <profile>]...\n";
        return 2;
    };
    if (args.isEmpty())
        return usage();
    int studios = -1;
    QList<int> hybrid2Off;
    struct RightsRow {
        QByteArray name;
        int group;
        QByteArray rights;
    };
    QList<RightsRow> rows;
    while (args.size() > 1 && args.at(1).startsWith(QLatin1String("--"))) {
        if (args.at(1) == QLatin1String("--studios") && args.size() > 2) {
            studios = args.at(2).toInt();
            args.remove(1, 2);
        } else if (args.at(1) == QLatin1String("--hybrid2-off") && args.size() > 2) {
            hybrid2Off.append(args.at(2).toInt());
            args.remove(1, 2);
        } else if (args.at(1) == QLatin1String("--rights") && args.size() > 4) {
            rows.append({args.at(2).toLatin1(), args.at(3).toInt(),
                         QByteArray::fromHex(args.at(4).toLatin1())});
            args.remove(1, 4);
        } else {
            return usage();
        }
    }
    if ((args.size() - 1) % 3 != 0)
        return usage();
    if (!QDir::setCurrent(args.at(0))) {
        err << "linkseed: no directory " << args.at(0) << "\n";
        return 1;
    }
    try {
        if (studios >= 0) {
            Database config = Database::open(StudioConfigPath());
            config.exec(QStringLiteral("DELETE FROM \"StudioDefs\" WHERE \"Studio Number\" > ?"),
                        {studios});
        }
        for (int studio : std::as_const(hybrid2Off)) {
            Database config = Database::open(StudioConfigPath());
            config.exec(QStringLiteral("UPDATE \"StudioDefs\" SET \"Kappa2Enabled\" = 0 WHERE "
                                       "\"Studio Number\" = ?"),
                        {studio});
        }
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
        const QList<StudioDef> defs = ReadStudioDefs();
        Database security = Database::open(SecurityDatabasePath());
        for (const RightsRow &row : std::as_const(rows)) {
            QSqlQuery user = security.exec(
                QStringLiteral("SELECT \"CountID\" FROM \"Passwords\" WHERE \"LoginName\" = ?"),
                {QString::fromLatin1(row.name)});
            qint32 countId = -1;
            for (const StudioDef &def : defs) {
                if (def.studioNumber == row.group)
                    countId = def.countId;
            }
            if (!user.next() || countId < 0) {
                err << "linkseed: no account " << row.name << " or no studio " << row.group << "\n";
                return 1;
            }
            security.exec(QStringLiteral("UPDATE \"%1\" SET \"AccessRights\" = ? WHERE "
                                         "\"StudioGroup\" = ?")
                              .arg(UserTableName(user.value(0).toInt())),
                          {StoredRights(row.rights), countId});
        }
    } catch (const std::exception &failure) {
        err << "linkseed: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
