/*
 * Fills a new configuration database from a SeedConfig: the tables first, then the lines, Pods and
 * studios, numbered from 1 in list order, and last the standard rows.
 */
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
    for (const SeedPod &pod : config.pods)
        AddPodRow(db, ++podNumber, pod.name, pod.commPort, pod.type, pod.portLines);
    int studioNumber = 0;
    // A studio's podNumber follows the numbering above, which starts at 1: simpleConfig's studio
    // names 1, and config.pods[0] is stored as Pod 1.
    for (const SeedStudio &studio : config.studios)
        AddStudioRow(db, ++studioNumber, studio.name, studio.podNumber, studio.ports, studio.kappa1,
                     studio.kappa2, studio.mitel1, studio.mitel2);
    AddStandardConfigRows(db);
}

SeedConfig simpleConfig(int commPort)
{
    SeedConfig config;
    config.lineCount = 10;
    config.pods = {{QStringLiteral("Pod One"), commPort, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    return config;
}
