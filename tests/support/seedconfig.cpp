#include "tests/support/seedconfig.h"

#include "server/engine/configdatabase.h"

#include "platform/database.h"

void writeSeedConfig(const QString &path, const SeedConfig &config)
{
    Database db = Database::create(path);
    CreateConfigTables(db);
    for (int i = 1; i <= config.lineCount; ++i)
        db.exec(QStringLiteral("INSERT INTO Lines (\"Line Number\", \"Line ID\") VALUES (?, ?)"),
                {i, QStringLiteral("Line %1").arg(i)});
    int podNumber = 0;
    for (const SeedPod &pod : config.pods) {
        QString sql = QStringLiteral(
            "INSERT INTO Pods (\"Pod Number\", \"Pod ID\", \"Comm Port\", \"Pod Type\"");
        QString values = QStringLiteral("?, ?, ?, ?");
        QVariantList params{++podNumber, pod.name, pod.commPort, pod.type};
        for (int k = 1; k <= 30; ++k) {
            sql += QStringLiteral(", \"PodLine %1\"").arg(k);
            values += QStringLiteral(", ?");
            params << (k <= pod.portLines.size() ? pod.portLines.at(k - 1) : 0);
        }
        db.exec(sql + QStringLiteral(") VALUES (") + values + QLatin1Char(')'), params);
    }
    int studioNumber = 0;
    for (const SeedStudio &studio : config.studios) {
        QString sql = QStringLiteral(
            "INSERT INTO StudioDefs (\"Studio Number\", \"Studio ID\", PodNum, Kappa1Enabled, "
            "Kappa2Enabled, Mitel1Enabled, Mitel2Enabled");
        QString values = QStringLiteral("?, ?, ?, ?, ?, ?, ?");
        QVariantList params{++studioNumber, studio.name, studio.podNumber, studio.kappa1,
                            studio.kappa2, studio.mitel1, studio.mitel2};
        for (int j = 1; j <= 20; ++j) {
            sql += QStringLiteral(", LineEnabled%1").arg(j);
            values += QStringLiteral(", ?");
            params << (j <= studio.ports.size() ? studio.ports.at(j - 1) : 0);
        }
        db.exec(sql + QStringLiteral(") VALUES (") + values + QLatin1Char(')'), params);
    }
    for (int port = 0; port <= 99; ++port)
        db.exec(QStringLiteral("INSERT INTO Ports (CommPortNumber) VALUES (?)"), {port});
    const char *types[] = {"POD - Port Operating Device", "K7 Module", "R9 Module"};
    for (int t = 1; t <= 3; ++t)
        db.exec(QStringLiteral("INSERT INTO \"Pod Types\" (TypeNumber, TypeName) VALUES (?, ?)"),
                {t, QString::fromLatin1(types[t - 1])});
}

SeedConfig simpleConfig(int commPort)
{
    SeedConfig config;
    config.lineCount = 10;
    config.pods = {{QStringLiteral("Pod One"), commPort, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    return config;
}
