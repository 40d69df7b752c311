#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A configuration to seed StudioConfig.mdb with, for tests and the demo.
struct SeedPod {
    QString name;
    int commPort = 1;
    int type = 1;
    QList<int> portLines; // line number wired to port k (index k-1); missing ports hold 0
};

struct SeedStudio {
    QString name;
    int podNumber = 1;
    QList<int> ports; // Pod port serving studio line j (index j-1); missing lines hold 0
    bool kappa1 = true, kappa2 = true, mitel1 = true, mitel2 = true;
};

struct SeedConfig {
    int lineCount = 10;
    QList<SeedPod> pods;
    QList<SeedStudio> studios;
};

// Writes a new StudioConfig.mdb at `path` holding exactly this configuration.
void writeSeedConfig(const QString &path, const SeedConfig &config);

// One type-1 Pod on `commPort` with lines 1..10 on ports 1..10 and one studio using them all.
// The default port names no device here, so no test ever opens a real serial line by accident.
SeedConfig simpleConfig(int commPort = 90);
