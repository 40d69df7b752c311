/*
 * Builds a station's lines, Pod and studios in memory and writes them, with the server settings,
 * as two files into one directory.
 */
#include "bench/linehub_load/station.h"

#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include <QDir>

void Station::write(const QString &dir, quint16 port)
{
    write(dir, port, Studios, LinesPerStudio);
}

void Station::write(const QString &dir, quint16 port, int studios, int linesPerStudio)
{
    SeedConfig config;
    // The Pod keeps 20 lines whatever the arguments, so studios * linesPerStudio must not exceed
    // 20.
    config.lineCount = Ports;
    QList<int> podLines;
    for (int k = 1; k <= Ports; ++k)
        podLines << k;
    config.pods = {{QStringLiteral("Shared Pod"), CommPort, 2, podLines}};
    for (int s = 1; s <= studios; ++s) {
        QList<int> ports;
        // Blocks follow on without gaps: at five lines each, studio 3 gets ports 11 to 15.
        // studioOfPort() matches only blocks of five.
        for (int j = 1; j <= linesPerStudio; ++j)
            ports << (s - 1) * linesPerStudio + j;
        config.studios.append({QStringLiteral("Studio %1").arg(s), 1, ports});
    }
    writeSeedConfig(QDir(dir).filePath(QStringLiteral("StudioConfig.mdb")), config);

    ServerSettingsRecord settings;
    settings.ListenPort = port;
    settings.PasswordRequired = false;
    writeServerSettings(QDir(dir).filePath(QStringLiteral("Linehub.inf")), settings);
}
